#pragma once
// The process-wide values every sketch sees: the main graphics `g`, the main
// audio device `a`, the sketch size and the sketch pixel array.
//
// `g` is read from any thread (an image destroyed on a worker thread hands
// its texture to g's deletion queue), so it is an atomic pointer behind a
// small wrapper that still reads like a plain pointer: `g->fill(...)`,
// `if (g)`, `g = nullptr`. Everything else here is plain main-thread data.
#include <atomic>
#include <cstddef>

#include "velumo/runtime/Color.h"

namespace velumo {

class PGraphics;
class PAudio;

class GraphicsPointer {
public:
    GraphicsPointer() = default;
    GraphicsPointer(const GraphicsPointer&)            = delete;
    GraphicsPointer& operator=(const GraphicsPointer&) = delete;

    GraphicsPointer& operator=(PGraphics* graphics) {
        pointer_.store(graphics, std::memory_order_release);
        return *this;
    }
    PGraphics* get() const { return pointer_.load(std::memory_order_acquire); }
    PGraphics* operator->() const { return get(); }
    PGraphics& operator*() const { return *get(); }
    operator PGraphics*() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::atomic<PGraphics*> pointer_{nullptr};
};

extern GraphicsPointer g; // the current main graphics object; null before start-up and after shutdown
extern PAudio*         a; // the main audio device; null when audio is off

extern float width;  // sketch size in logical pixels
extern float height;

extern PackedColor* pixels;          // the sketch pixel array (see allocate_pixel_buffer)
extern size_t       pixels_count;    // its length in words
extern bool         pixels_owned;    // true when the runtime allocated it (pixel density 2 or more)

} // namespace velumo
