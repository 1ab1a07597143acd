// RenderState: see the header.
#include "velumo/graphics/RenderState.h"

#include "velumo/graphics/PGraphics.h"

namespace velumo {

// Copies eight settings out of a canvas, and apply_to writes the same eight back. A new field
// needs a line in both functions: left out of this one, it would keep its default in each
// snapshot, and comparing two snapshots would miss its change.
RenderState RenderState::of(const PGraphics& canvas) {
    RenderState state;
    state.depth_test            = canvas.depth_test_enabled;
    state.depth_sort            = canvas.depth_sort_enabled;
    state.blend_mode            = canvas.blend_mode;
    state.stroke_render_mode    = canvas.stroke_render_mode;
    state.point_render_mode     = canvas.point_render_mode;
    state.polygon_triangulation = canvas.polygon_triangulation;
    state.shape_render_order    = canvas.shape_render_order;
    state.smooth_lines          = canvas.line_smoothing_enabled;
    return state;
}

// Overwrites without keeping the old values; a caller that wants them back must take a snapshot
// with of first.
void RenderState::apply_to(PGraphics& canvas) const {
    canvas.depth_test_enabled    = depth_test;
    canvas.depth_sort_enabled    = depth_sort;
    canvas.blend_mode            = blend_mode;
    canvas.stroke_render_mode    = stroke_render_mode;
    canvas.point_render_mode     = point_render_mode;
    canvas.polygon_triangulation = polygon_triangulation;
    canvas.shape_render_order    = shape_render_order;
    canvas.line_smoothing_enabled = smooth_lines;
}

} // namespace velumo
