// Drawing a PShape: one fill record and one record per outline, built here
// and handed to the graphics with submit_shape, under the graphics' model
// matrix times the shape's (see PShape.h).
//
// The graphics' immediate vertex calls are not used, so any renderer that
// takes shape records draws shapes without support of its own. Polygon fills,
// and any fill with contours, are tessellated here (odd winding, so holes stay
// open); other modes go to the renderer in their own mode. Outlines always
// keep the shape's mode and the renderer strokes them.
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/UShape.h"
#include "velumo/graphics/tessellation/Tessellator.h"
#include "velumo/shapes/PShape.h"

namespace velumo {

namespace {

// What a draw takes its fill and stroke from: the shape, or (style disabled) the graphics.
struct DrawStyle {
    ColorRGBA fill_color{};
    bool      fill_enabled = false;
    ColorRGBA stroke_color{};
    bool      stroke_enabled = false;
    float     stroke_weight  = 1.0f;
};

bool has_translucent_vertex(const std::vector<Vertex>& list) {
    for (const Vertex& v : list) {
        if (v.color[3] < 1.0f) return true;
    }
    return false;
}

bool fills_area(int mode) { return mode != POINTS && mode != LINES && mode != LINE_STRIP; }

} // namespace

void PShape::draw(PGraphics* graphics) {
    if (graphics == nullptr) return;
    draw(graphics, graphics->model_matrix);
}

void PShape::draw(PGraphics* graphics, const Mat4& parent_matrix) {
    if (graphics == nullptr || !visible) return;
    draw_children(graphics, parent_matrix);
}

void PShape::draw_children(PGraphics* graphics, const Mat4& parent_matrix) {
    // Depth first in list order with a stack of its own, so that no depth
    // of nesting can exhaust the call stack.
    struct Pending {
        PShape* shape;
        Mat4    parent;
    };
    std::vector<Pending> stack{{this, parent_matrix}};
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        Mat4 model{};
        multiply_mat4(model, next.parent, next.shape->matrix);
        if (next.shape->kind != GROUP) {
            next.shape->draw_geometry(graphics, model);
            continue;
        }
        const auto& children = next.shape->children_;
        for (size_t i = children.size(); i > 0; --i) {
            PShape* child = children[i - 1].get();
            if (child != nullptr && child->visible) stack.push_back({child, model});
        }
    }
}

void PShape::draw_geometry(PGraphics* graphics, const Mat4& model) {
    if (graphics == nullptr || vertices.empty()) return;

    DrawStyle style;
    if (own_style) {
        style = {fill_color, fill_enabled, stroke_color, stroke_enabled, stroke_weight};
    } else {
        style = {graphics->fill_color, graphics->fill_enabled, graphics->stroke_color, graphics->stroke_enabled,
                 graphics->stroke_weight};
    }
    const bool tint_applies       = own_style && tint_enabled && texture_image != nullptr;
    const bool per_vertex_strokes = own_style && vertex_stroke_colors.size() == vertices.size();

    // ---- fill
    // The retained fill carries no texture, so a textured shape is drawn the
    // immediate way even when it asked for a vertex buffer.
    const bool buffer_route =
        own_style && use_vertex_buffer && texture_image == nullptr && graphics->is_opengl_renderer();
    if (style.fill_enabled && fills_area(mode) && !(buffer_route && submit_fill_from_vertex_buffer(graphics, model))) {
        std::vector<Vertex> copy = vertices;
        if (!own_style) {
            for (Vertex& v : copy) {
                for (int k = 0; k < 4; ++k) v.color[k] = style.fill_color[static_cast<size_t>(k)];
            }
        }
        if (tint_applies) {
            const bool per_vertex_tint = vertex_tints.size() == copy.size();
            for (size_t i = 0; i < copy.size(); ++i) {
                const ColorRGBA& t = per_vertex_tint ? vertex_tints[i] : tint_color;
                for (int k = 0; k < 4; ++k) copy[i].color[k] *= t[static_cast<size_t>(k)];
            }
        }
        UShape fill;
        bool   submit = true;
        if (mode == POLYGON || !contour_ranges.empty()) {
            fill.kind     = TRIANGLES;
            fill.vertices = tessellate_contours(TessellatorUse::Drawing, copy, contour_ranges, WINDING_ODD);
            fill.closed   = false;
            submit        = !fill.vertices.empty();
        } else {
            fill.kind     = mode;
            fill.vertices = std::move(copy);
            fill.closed   = closed;
        }
        if (submit) {
            fill.filled       = true;
            fill.model_matrix = model;
            // a translucent vertex (per-vertex fill or tint) counts too, as it
            // does in the vertex-buffer route, so both draw alike
            fill.transparent = style.fill_color[3] < 1.0f || (tint_applies && tint_color[3] < 1.0f) ||
                               has_translucent_vertex(fill.vertices);
            fill.texture_id = own_style && texture_image != nullptr ? graphics->texture_update_and_bind(texture_image)
                                                                    : 0;
            graphics->submit_shape(&fill);
        }
    }

    // ---- outlines
    if (!style.stroke_enabled) return;
    std::vector<ContourRange> outlines;
    std::vector<bool>         outline_closed;
    if (contour_ranges.empty()) {
        outlines.push_back({0, static_cast<int32_t>(vertices.size())});
        outline_closed.push_back(closed);
    } else {
        for (size_t r = 0; r < contour_ranges.size(); ++r) {
            if (!contour_range_fits(contour_ranges[r], vertices.size())) continue;
            outlines.push_back(contour_ranges[r]);
            outline_closed.push_back(r < contour_range_closed.size() && contour_range_closed[r]);
        }
    }
    for (size_t r = 0; r < outlines.size(); ++r) {
        const auto first = static_cast<size_t>(outlines[r].first);
        const auto count = static_cast<size_t>(outlines[r].count);
        UShape     outline;
        outline.kind = mode;
        outline.vertices.assign(vertices.begin() + static_cast<std::ptrdiff_t>(first),
                                vertices.begin() + static_cast<std::ptrdiff_t>(first + count));
        for (size_t i = 0; i < count; ++i) {
            const ColorRGBA& c = per_vertex_strokes ? vertex_stroke_colors[first + i] : style.stroke_color;
            for (int k = 0; k < 4; ++k) outline.vertices[i].color[k] = c[static_cast<size_t>(k)];
        }
        outline.closed        = outline_closed[r];
        outline.stroke_weight = style.stroke_weight;
        outline.stroke_join   = stroke_join;
        outline.stroke_cap    = stroke_cap;
        outline.filled        = false;
        outline.model_matrix  = model;
        outline.transparent   = style.stroke_color[3] < 1.0f || has_translucent_vertex(outline.vertices);
        outline.texture_id    = 0;
        graphics->submit_shape(&outline);
    }
}

} // namespace velumo
