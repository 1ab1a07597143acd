#pragma once
// RenderState: every setting of a canvas that a batching renderer reads when
// it flushes rather than when a shape is drawn: the depth test and depth
// sort, the blend mode, the stroke, point and polygon conversions, the
// render order and line smoothing.
//
// A batch is drawn long after its shapes were: a setting read at the flush
// would reach back over every shape still waiting. So a batching renderer
// keeps the state its waiting shapes were drawn under, draws them when a
// shape comes under another state, and draws a batch under its own state,
// whatever the canvas says by then. That is the one way a change of these
// settings reaches the shapes that wait (the OpenGL canvas's blendMode and
// the hints only set them, so a change that changes nothing draws nothing),
// and a field left out here would reach back over them. Whatever else a
// flush reads of its canvas (the camera, textures) draws what waits itself
// when it changes.
#include <cstdint>

namespace velumo {

class PGraphics;

struct RenderState {
    bool    depth_test            = false;
    bool    depth_sort            = false;
    int32_t blend_mode            = 0;
    int32_t stroke_render_mode    = 0;
    int32_t point_render_mode     = 0;
    int32_t polygon_triangulation = 0;
    int32_t shape_render_order    = 0;
    bool    smooth_lines          = false;

    bool operator==(const RenderState&) const = default;

    // the canvas's settings as they are now
    static RenderState of(const PGraphics& canvas);
    // sets the canvas's settings to these
    void apply_to(PGraphics& canvas) const;
};

} // namespace velumo
