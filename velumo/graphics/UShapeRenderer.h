#pragma once
// The back end behind a PGraphics: it receives finished shape records one at
// a time and draws, records or exports them at each flush with the view and
// projection matrices it is handed then.
//
// The order of the virtual operations is shared with every implementation
// (OpenGL, SDL 2D, OBJ export); keep it. Everything runs on the drawing
// thread. An implementation keeps a non-owning pointer to its graphics and
// may read its members (light_states, hints, render order and modes).
#include <cstdint>

#include "velumo/graphics/Matrix4.h"

namespace velumo {

class PGraphics;
class PShader;
struct UShape;

// Per-frame counters of a renderer; all zero means "no statistics kept".
struct FrameStats {
    float    frame_rate      = 0.0f;
    uint64_t shapes          = 0;
    uint64_t vertices        = 0;
    uint64_t draw_calls      = 0;
    uint64_t flushes         = 0;
    uint64_t instanced       = 0;

    bool all_zero() const {
        return frame_rate == 0.0f && shapes == 0 && vertices == 0 && draw_calls == 0 && flushes == 0 &&
               instanced == 0;
    }
};

class UShapeRenderer {
public:
    virtual void flush(const Mat4& view_matrix, const Mat4& projection_matrix) = 0;
    virtual ~UShapeRenderer() = default;
    // binds the renderer to its graphics; implementations add their own set-up overloads
    virtual void init(PGraphics* graphics) = 0;
    // takes one finished record; it may move out of it, the caller drops it afterwards
    virtual void submit_shape(UShape* shape) = 0;
    virtual void set_shader_program(int role, PShader* shader) = 0;
    virtual void collect_frame_stats() {}
    virtual FrameStats get_frame_stats() const { return {}; }
    virtual bool supports_instancing() const { return false; }
};

} // namespace velumo
