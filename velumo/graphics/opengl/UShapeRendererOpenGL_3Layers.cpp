// UShapeRendererOpenGL_3's item boxes and layers: each draw item's box on
// the canvas (CanvasBox; a converted stroke brings its own), and the sorting
// of a part's items into layers of items whose boxes cannot meet
// (OverlapLayers), each layer grouped by how its items are drawn, so that
// shapes apart share draw calls and shapes that meet keep their order. An
// item the renderer cannot bound covers the whole canvas: a layer of its
// own.
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

#include <glad/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/opengl/CanvasBox.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3Kinds.h"

namespace velumo {

namespace {

// how an item is drawn, as far as sharing a draw call goes
auto drawn_alike_key(const UShapeRendererOpenGL_3::DrawItem& item) {
    return std::make_tuple(item.builtin, static_cast<uint32_t>(item.kind), item.texture,
                           static_cast<uint32_t>(item.light_index), item.primitive, item.transparent,
                           item.stroke_once);
}

using DrawnAlike = decltype(drawn_alike_key(UShapeRendererOpenGL_3::DrawItem{}));

} // namespace

uint32_t UShapeRendererOpenGL_3::sort_by_layer(size_t begin, size_t end) {
    const uint32_t layers = overlap_layers.layers();
    // a stable counting sort
    std::vector<uint32_t>& starts = stroke_layer_starts;
    starts.assign(static_cast<size_t>(layers) + 2, 0);
    for (const uint32_t l : item_layers) ++starts[l + 1];
    for (size_t l = 1; l < starts.size(); ++l) starts[l] += starts[l - 1];
    layered_items.resize(end - begin);
    for (size_t i = begin; i < end; ++i) {
        DrawItem& placed    = layered_items[starts[item_layers[i - begin]]++];
        placed              = items[i];
        placed.stroke_group = next_stroke_group + item_layers[i - begin];
    }
    next_stroke_group += layers;
    return layers;
}

bool UShapeRendererOpenGL_3::item_box(const DrawItem& item, float box[4]) const {
    const UShape& shape = *item.shape;
    if (is_canvas_box(shape.canvas_box)) {
        std::copy(shape.canvas_box, shape.canvas_box + 4, box);
        return true;
    }
    if (!item.builtin) return false;
    const float width = graphics->width, height = graphics->height;
    box[0] = box[1] = std::numeric_limits<float>::infinity();
    box[2] = box[3] = -std::numeric_limits<float>::infinity();
    Mat4 m{};
    switch (item.kind) {
        case DRAW_KIND_INSTANCED_COLOR:
        case DRAW_KIND_INSTANCED_TEXTURE: {
            // the unit circle spans -1 to 1, the unit quad (rects, glyphs) 0 to 1
            const float low = shape.instance_kind == INSTANCE_UNIT_ELLIPSE ? -1.0f : 0.0f;
            const float lo[3] = {low, low, 0.0f}, hi[3] = {1.0f, 1.0f, 0.0f};
            multiply_mat4(m, flush_view_projection, shape.instance_transform);
            if (!add_projected_box(m, lo, hi, width, height, box)) return false;
            return pad_box(box);
        }
        case DRAW_KIND_LINE:
        case DRAW_KIND_LINE_BARYCENTRIC:
        case DRAW_KIND_POINT: return offset_item_box(item, box);
        case DRAW_KIND_COLOR:
        case DRAW_KIND_TEXTURE:
        case DRAW_KIND_COLOR_LIGHTS:
        case DRAW_KIND_TEXTURE_LIGHTS: break;
        default: return false; // drawn by programs that make their own vertices
    }
    if (item.first_in_shape + item.vertex_count > shape.vertices.size()) return false;
    multiply_mat4(m, flush_view_projection, shape.model_matrix);
    float lo[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()};
    float hi[3] = {-lo[0], -lo[1], -lo[2]};
    const Vertex* v   = shape.vertices.data() + item.first_in_shape;
    const Vertex* end = v + item.vertex_count;
    for (; v != end; ++v) {
        if (v->position[3] != 1.0f) {
            // a point of its own weight: projected one by one
            if (!add_projected_point(m, v->position[0], v->position[1], v->position[2], v->position[3], width,
                                     height, box))
                return false;
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v->position[a]);
            hi[a] = std::max(hi[a], v->position[a]);
        }
    }
    if (lo[0] <= hi[0]) {
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(lo[a]) || !std::isfinite(hi[a])) return false;
        }
        if (!add_projected_box(m, lo, hi, width, height, box)) return false;
    }
    return pad_box(box);
}

bool UShapeRendererOpenGL_3::offset_item_box(const DrawItem& item, float box[4]) const {
    const UShape& shape = *item.shape;
    if (item.first_in_shape + item.vertex_count > shape.vertices.size()) return false;
    // a replaced line or point program may put its vertices anywhere
    const int role = role_of_kind(item.kind);
    if (role < 0 || (replaced_roles & (1u << static_cast<unsigned>(role))) != 0) return false;
    // The built-in programs project each vertex's point (a line's with its view-space coordinates scaled by
    // 0.99, as they do) and move it in screen space by at most its offset in pixels: the normal's w for a
    // line, its x and y for a point. A pixel of the framebuffer is no larger than one of the canvas.
    const bool line = item.kind != DRAW_KIND_POINT;
    Mat4       model_view{}, m{};
    multiply_mat4(model_view, flush_view, shape.model_matrix);
    if (line) {
        Mat4 scale = mat4_identity();
        scale[0] = scale[5] = scale[10] = 0.99f;
        Mat4 scaled{};
        multiply_mat4(scaled, scale, model_view);
        model_view = scaled;
    }
    multiply_mat4(m, flush_projection, model_view);
    const float width = graphics->width, height = graphics->height;
    float       reach = 0.0f;
    const Vertex* v   = shape.vertices.data() + item.first_in_shape;
    const Vertex* end = v + item.vertex_count;
    for (; v != end; ++v) {
        if (!add_projected_point(m, v->position[0], v->position[1], v->position[2], v->position[3], width, height,
                                 box))
            return false;
        reach = std::max(reach, line ? std::fabs(v->normal[3]) : std::max(std::fabs(v->normal[0]),
                                                                            std::fabs(v->normal[1])));
    }
    if (!std::isfinite(reach)) return false;
    box[0] -= reach;
    box[1] -= reach;
    box[2] += reach;
    box[3] += reach;
    return pad_box(box);
}

bool UShapeRendererOpenGL_3::items_box(size_t begin, size_t end, bool converted_only, float box[4]) const {
    for (size_t k = begin; k < end; ++k) {
        float one[4];
        if (converted_only && items[k].pending != PENDING_NONE) return false;
        if (!item_box(items[k], one)) return false;
        if (k == begin) {
            std::copy(one, one + 4, box);
            continue;
        }
        grow_box(box, one[0], one[1]);
        grow_box(box, one[2], one[3]);
    }
    return end > begin;
}

void UShapeRendererOpenGL_3::layer_submission_items() {
    overlap_layers.begin_run(graphics->width, graphics->height);
    item_layers.resize(items.size());
    for (size_t i = 0; i < items.size();) {
        // a shape's items (a stroke split into parts) follow each other and take the layer of all of them
        size_t end = i + 1;
        while (end < items.size() && items[end].shape == items[i].shape) ++end;
        float          box[4];
        const bool     bounded = items_box(i, end, false, box);
        const uint32_t layer   = bounded ? overlap_layers.place(box) : overlap_layers.place_everywhere();
        for (; i < end; ++i) item_layers[i] = layer;
    }
    for (size_t i = 0; i < items.size(); ++i) items[i].order = static_cast<uint32_t>(i);
    const uint32_t layers = sort_by_layer(0, items.size());
    // only strokes drawn once per sample keep to their layer's group; other items may share a call across layers
    for (DrawItem& item : layered_items) {
        if (!item.stroke_once) item.stroke_group = 0;
    }
    const std::vector<uint32_t>& starts = stroke_layer_starts;
    // within a layer, items drawn alike next to each other, and first those drawn like the last item below, so
    // that a call may go on across layers; starts[l] is now where layer l + 1 begins
    size_t begin = 0;
    for (uint32_t l = 1; l <= layers; ++l) {
        const size_t end = starts[l];
        if (end - begin > 1) {
            const bool has_last = begin > 0;
            DrawnAlike last{};
            if (has_last) last = drawn_alike_key(layered_items[begin - 1]);
            std::sort(layered_items.begin() + static_cast<std::ptrdiff_t>(begin),
                      layered_items.begin() + static_cast<std::ptrdiff_t>(end),
                      [&](const DrawItem& a, const DrawItem& b) {
                          const auto ka = drawn_alike_key(a), kb = drawn_alike_key(b);
                          const bool a_goes_on = has_last && ka == last, b_goes_on = has_last && kb == last;
                          if (a_goes_on != b_goes_on) return a_goes_on;
                          if (ka != kb) return ka < kb;
                          return a.order < b.order;
                      });
        }
        begin = end;
    }
    items.swap(layered_items);
}

void UShapeRendererOpenGL_3::layer_sorted_items() {
    item_layers.assign(items.size(), 0);
    for (uint8_t bucket = 0; bucket < 3; ++bucket) {
        overlap_layers.begin_run(graphics->width, graphics->height);
        for (size_t i = 0; i < items.size();) {
            if (items[i].bucket != bucket) {
                ++i;
                continue;
            }
            // a shape's items follow each other and take the layer of all of them; a stroke not yet converted
            // has no box to go by
            size_t end = i + 1;
            while (end < items.size() && items[end].shape == items[i].shape && items[end].bucket == bucket) ++end;
            float          box[4];
            const bool     bounded = items_box(i, end, true, box);
            const uint32_t layer   = bounded ? overlap_layers.place(box) : overlap_layers.place_everywhere();
            for (; i < end; ++i) item_layers[i] = layer;
        }
    }
}

} // namespace velumo
