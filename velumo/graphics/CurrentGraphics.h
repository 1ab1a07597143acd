#pragma once
// `g`, the current main graphics object that the global drawing functions
// forward to; null before start-up and after shutdown.
//
// `g` is read from any thread (an image destroyed on a worker thread hands
// its texture to g's deletion queue), so it is an atomic pointer behind a
// small wrapper that still reads like a plain pointer: `g->fill(...)`,
// `if (g)`, `g = nullptr`. It lives with the drawing layer so that images and
// graphics reach it without depending on the runtime that sets it.
#include <atomic>

namespace velumo {

class PGraphics;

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

extern GraphicsPointer g;

} // namespace velumo
