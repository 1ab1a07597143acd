// UShapeRendererOpenGL_3's stroke groups: a stroke whose triangles overlap
// where covering a place twice would show (RENDER_MODE_STROKE_ONCE) is drawn
// under a stencil value of its group (StrokeStencil), so each sample is
// written once. Where items keep their order (the depth sort), each run of
// such strokes that could share a draw call is sorted into layers of strokes
// that never meet, one group a layer; in submission order the layers of
// UShapeRendererOpenGL_3Layers.cpp give the groups.
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

#include <algorithm>

#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

// whether b may join a's run of stroke_once items: both still without a group, drawn by the same call
bool shares_stroke_run(const UShapeRendererOpenGL_3::DrawItem& a, const UShapeRendererOpenGL_3::DrawItem& b) {
    return b.stroke_once && b.stroke_group == 0 && b.builtin && a.bucket == b.bucket && a.kind == b.kind &&
           a.texture == b.texture && a.light_index == b.light_index && a.primitive == b.primitive &&
           a.transparent == b.transparent;
}

} // namespace

void UShapeRendererOpenGL_3::assign_stroke_groups() {
    for (size_t i = 0; i < items.size();) {
        const DrawItem& first = items[i];
        if (!first.stroke_once || first.stroke_group != 0) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        if (first.builtin) {
            while (end < items.size() && shares_stroke_run(first, items[end])) ++end;
        }
        layer_run(i, end);
        i = end;
    }
}

void UShapeRendererOpenGL_3::layer_run(size_t begin, size_t end) {
    // a stroke's items follow each other (a stroke split into parts): they take its layer
    overlap_layers.begin_run(graphics->width, graphics->height);
    item_layers.resize(end - begin);
    const UShape* previous = nullptr;
    uint32_t      layer    = 0;
    for (size_t i = begin; i < end; ++i) {
        const UShape* shape = items[i].shape;
        if (shape != previous) {
            layer    = overlap_layers.place(shape->canvas_box);
            previous = shape;
        }
        item_layers[i - begin] = layer;
    }
    sort_by_layer(begin, end);
    std::copy(layered_items.begin(), layered_items.end(), items.begin() + static_cast<std::ptrdiff_t>(begin));
}

} // namespace velumo
