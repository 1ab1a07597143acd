// The 2D primitives (point, line, triangle, quad, rect, square, ellipse,
// circle, arc, image), their drawing modes and details.
//
// Every primitive reaches the shape pipeline through the graphics' own
// virtual beginShape / vertex / endShape, so a renderer that overrides one
// of them sees every primitive through it. An opaque filled rect or 36-step
// ellipse on a renderer that supports instancing, in the sorted render
// order, becomes one vertex-less record placing a unit shape instead.
// Primitives that build a fill and an outline submit the fill first and
// leave the fill and stroke switches as they found them.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/graphics/DetailLimits.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

// the four-vertex QUADS shape of an ordinary rectangle
void rect_quad(PGraphics& graphics, bool flip_v, float x1, float y1, float x2, float y2) {
    // Only the v coordinates swap when flip_v is set; the corners stay put. The y1 edge then takes
    // v = 1 and the y2 edge v = 0.
    const float v_top    = flip_v ? 1.0f : 0.0f;
    const float v_bottom = flip_v ? 0.0f : 1.0f;
    graphics.beginShape(QUADS);
    // The corners go round the rectangle in order. Swapping two of them would make the outline
    // cross itself.
    graphics.vertex(x1, y1, 0.0f, 0.0f, v_top);
    graphics.vertex(x2, y1, 0.0f, 1.0f, v_top);
    graphics.vertex(x2, y2, 0.0f, 1.0f, v_bottom);
    graphics.vertex(x1, y2, 0.0f, 0.0f, v_bottom);
    graphics.endShape(false);
}

} // namespace

// ---- simple shapes ---------------------------------------------------------------

void PGraphics::point(float x, float y, float z) {
    // No stroke test is needed: POINTS collects no fill vertices, so with the stroke off both
    // lists stay empty and endShape submits nothing.
    beginShape(POINTS);
    vertex(x, y, z);
    endShape(false);
}

void PGraphics::line(float x1, float y1, float z1, float x2, float y2, float z2) {
    if (!stroke_enabled) return;
    // beginShape empties the vertex lists, so a primitive drawn between a sketch's own beginShape
    // and endShape discards the vertices gathered so far.
    beginShape(LINES);
    vertex(x1, y1, z1);
    vertex(x2, y2, z2);
    endShape(false);
}

void PGraphics::line(float x1, float y1, float x2, float y2) { line(x1, y1, 0.0f, x2, y2, 0.0f); }

void PGraphics::triangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3) {
    // One pass serves fill and outline: vertex() adds to the list of each enabled switch, and
    // endShape makes a record from each list that is not empty.
    beginShape(TRIANGLES);
    vertex(x1, y1, z1);
    vertex(x2, y2, z2);
    vertex(x3, y3, z3);
    endShape(false);
}

void PGraphics::triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    triangle(x1, y1, 0.0f, x2, y2, 0.0f, x3, y3, 0.0f);
}

void PGraphics::quad(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                     float x4, float y4, float z4) {
    beginShape(QUADS);
    vertex(x1, y1, z1, 1.0f, 1.0f);
    vertex(x2, y2, z2, 0.0f, 1.0f);
    vertex(x3, y3, z3, 0.0f, 0.0f);
    vertex(x4, y4, z4, 1.0f, 0.0f);
    endShape(false);
}

// ---- rectangles ------------------------------------------------------------------

void PGraphics::rect(float x, float y, float w, float h) { rect_core(false, x, y, w, h); }

void PGraphics::square(float x, float y, float extent) { rect(x, y, extent, extent); }

// Turns the four numbers into two corners by rect_mode, then either submits a unit-rectangle
// instance or builds a quad. image() also comes through here, with flip_v taken from the image.
void PGraphics::rect_core(bool flip_v, float a, float b, float c, float d) {
    if (!stroke_enabled && !fill_enabled) return;
    float x1 = a, y1 = b, x2 = a + c, y2 = b + d; // CORNER and unknown modes
    // For the numbers 50, 40, 20, 10, CENTER spans x 40 to 60 and y 35 to 45, RADIUS spans x 30 to
    // 70 and y 30 to 50, and CORNERS takes 20, 10 as the second corner itself.
    if (rect_mode == CORNERS) {
        x2 = c;
        y2 = d;
    } else if (rect_mode == CENTER) {
        x1 = a - c * 0.5f;
        x2 = a + c * 0.5f;
        y1 = b - d * 0.5f;
        y2 = b + d * 0.5f;
    } else if (rect_mode == RADIUS) {
        x1 = a - c;
        x2 = a + c;
        y1 = b - d;
        y2 = b + d;
    }

    // The instance record below sets no light, shader or texture and is not marked transparent, so
    // any of these sends the rectangle down the ordinary path. The stroke is not tested because
    // the outline is built separately.
    const bool instanced = shape_renderer != nullptr && shape_renderer->supports_instancing() &&
                           shape_render_order == SHAPE_RENDER_ORDER_SORTED && fill_enabled && !lights_enabled &&
                           custom_shader == nullptr && !force_transparent && current_texture == nullptr &&
                           fill_color[3] >= 1.0f;
    if (!instanced) {
        // With both switches on, this one quad yields the fill record and the stroke record.
        rect_quad(*this, flip_v, x1, y1, x2, y2);
        return;
    }
    UShape shape;
    shape.instance_kind      = INSTANCE_UNIT_RECT;
    shape.model_matrix       = model_matrix;
    shape.texture_id         = 0;
    // Placement takes the first corner and the size, not two corners: x 40 to 60 and y 35 to 45
    // pass as 40, 35, 20, 10.
    shape.instance_transform = mat4_instance_placement(model_matrix, x1, y1, x2 - x1, y2 - y1);
    for (int i = 0; i < 4; ++i) shape.instance_color[i] = fill_color[i];
    // Matches rect_quad, where a flipped rectangle has v = 1 at the top and 0 at the bottom.
    if (flip_v) {
        shape.instance_uv_rect[1] = 1.0f;
        shape.instance_uv_rect[3] = 0.0f;
    }
    submit_shape(&shape);
    if (stroke_enabled) {
        // With the fill off, the quad collects stroke vertices only, so the fill is not drawn a
        // second time. Setting it back to true is right because the instanced path requires the
        // fill to be on.
        fill_enabled = false;
        rect_quad(*this, flip_v, x1, y1, x2, y2);
        fill_enabled = true;
    }
}

void PGraphics::rectMode(int mode) { rect_mode = mode; }

// ---- ellipses ----------------------------------------------------------------------

void PGraphics::ellipse(float a, float b, float c, float d) {
    if (!fill_enabled && !stroke_enabled) return;
    // c and d are diameters here: 50, 40, 20, 10 gives centre (50, 40) and radii 10 and 5. With
    // the same numbers CORNER moves the centre to (60, 45), and RADIUS doubles the radii to 20 and
    // 10.
    float cx = a, cy = b, rx = c * 0.5f, ry = d * 0.5f; // CENTER and unknown modes
    if (ellipse_mode == CORNER) {
        cx = a + rx;
        cy = b + ry;
    } else if (ellipse_mode == CORNERS) {
        cx = (a + c) * 0.5f;
        cy = (b + d) * 0.5f;
        // The absolute value lets the two corners come in either order; the midpoint is the same
        // both ways.
        rx = std::fabs(c - a) * 0.5f;
        ry = std::fabs(d - b) * 0.5f;
    } else if (ellipse_mode == RADIUS) {
        rx = (c + c) * 0.5f;
        ry = (d + d) * 0.5f;
    }

    // the perimeter: table entries 0..n - 1 (entry n repeats the first)
    const int n = std::min(ellipse_detail, static_cast<int>(ellipse_circle_table.size()) - 1);
    // n is limited by the table as well as the detail. An empty table makes n equal to -1, and the
    // loop then adds no vertices.
    auto perimeter = [&]() {
        for (int i = 0; i < n; ++i) {
            const auto& [cosine, sine] = ellipse_circle_table[static_cast<size_t>(i)];
            vertex(rx * cosine + cx, ry * sine + cy, 0.0f);
        }
    };
    // The perimeter leaves out the repeated last point, so endShape(true) has to close the ring.
    // The fill is off meanwhile because a POLYGON would collect fill vertices too.
    auto outline = [&]() {
        const bool fill_was = fill_enabled;
        fill_enabled        = false;
        beginShape(POLYGON);
        perimeter();
        endShape(true);
        fill_enabled = fill_was;
    };

    // The same conditions as in rect_core, plus a detail of exactly 36; any other detail builds
    // its own fan from the table.
    const bool instanced = shape_renderer != nullptr && shape_renderer->supports_instancing() &&
                           shape_render_order == SHAPE_RENDER_ORDER_SORTED && fill_enabled && !lights_enabled &&
                           custom_shader == nullptr && !force_transparent && current_texture == nullptr &&
                           fill_color[3] >= 1.0f && ellipse_detail == 36;
    if (instanced) {
        UShape shape;
        shape.instance_kind      = INSTANCE_UNIT_ELLIPSE;
        shape.model_matrix       = model_matrix;
        shape.texture_id         = 0;
        // Here placement takes the centre and the radii, where the rectangle passes a corner and a
        // size.
        shape.instance_transform = mat4_instance_placement(model_matrix, cx, cy, rx, ry);
        for (int i = 0; i < 4; ++i) shape.instance_color[i] = fill_color[i];
        submit_shape(&shape);
        if (stroke_enabled) outline();
        return;
    }
    if (fill_enabled) {
        // The stroke is off while the fan is built, or its vertices would also go out as a stroke
        // record of kind TRIANGLE_FAN beside the real outline.
        const bool stroke_was = stroke_enabled;
        stroke_enabled        = false;
        beginShape(TRIANGLE_FAN); // no centre vertex: the first perimeter point is the hub
        perimeter();
        endShape(false);
        stroke_enabled = stroke_was;
    }
    if (stroke_enabled) outline();
}

void PGraphics::circle(float x, float y, float diameter) { ellipse(x, y, diameter, diameter); }

void PGraphics::ellipseMode(int mode) { ellipse_mode = mode; }

void PGraphics::ellipseDetail(int detail) {
    detail = capped_detail("ellipseDetail", detail, MAX_SEGMENT_DETAIL);
    // Details of 2 or less are ignored and the old one stays, since a ring needs at least three
    // points. The comparison uses the capped value, so repeating an oversized request does not
    // rebuild the table.
    if (detail == ellipse_detail || detail <= 2) return;
    ellipse_detail = detail;
    build_ellipse_circle_table();
}

// ---- arcs ----------------------------------------------------------------------------

void PGraphics::arc(int mode, float x, float y, float w, float h, float start, float stop) {
    // n + 1 points from start to stop; a detail below 1 has none (0 would
    // divide by zero and give one point that is not a number)
    const int n = arc_detail;
    // The points are computed once and replayed for both fill and outline, so the two edges
    // coincide.
    std::vector<std::pair<float, float>> points;
    if (n >= 1) {
        // From 0 to 1 with n = 4 the step is 0.25, giving five points at 0, 0.25, 0.5, 0.75 and 1.
        const float step = (stop - start) / static_cast<float>(n);
        points.reserve(static_cast<size_t>(n) + 1);
        for (int i = 0; i <= n; ++i) {
            const float angle = static_cast<float>(i) * step + start;
            const double px   = (static_cast<double>(w) * 0.5) * std::cos(static_cast<double>(angle)) + x;
            const double py   = (static_cast<double>(h) * 0.5) * std::sin(static_cast<double>(angle)) + y;
            points.emplace_back(static_cast<float>(px), static_cast<float>(py));
        }
    }
    // Repeating the first point draws the straight edge that CHORD needs, as the outline below is
    // ended without closing.
    auto add_points = [&](bool repeat_first) {
        for (const auto& [px, py] : points) vertex(px, py, 0.0f);
        if (repeat_first && !points.empty()) vertex(points.front().first, points.front().second, 0.0f);
    };

    if (fill_enabled) {
        pushStyle();
        stroke_enabled = false;
        if (mode == PIE) {
            // PIE fans out from the centre, unlike the ellipse fill, whose hub lies on the
            // perimeter.
            beginShape(TRIANGLE_FAN);
            vertex(x, y, 0.0f);
            add_points(false);
            endShape(true);
        } else if (mode == OPEN || mode == CHORD) {
            beginShape(POLYGON);
            add_points(mode == CHORD);
            endShape(true);
        }
        popStyle();
    }
    // This must read the switch after popStyle has undone the change made for the fill.
    if (stroke_enabled) {
        pushStyle();
        fill_enabled = false;
        beginShape(POLYGON);
        // PIE and OPEN outlines follow the arc alone. An unknown mode adds no vertices, so nothing
        // is submitted.
        if (mode == PIE || mode == OPEN || mode == CHORD) add_points(mode == CHORD);
        endShape(false);
        popStyle();
    }
}

void PGraphics::arcDetail(int detail) { arc_detail = capped_detail("arcDetail", detail, MAX_SEGMENT_DETAIL); }

// ---- images ----------------------------------------------------------------------------

void PGraphics::image(PImage* img, float a, float b, float c, float d) {
    if (img == nullptr) {
        error("'", "image", "' :: ", "image is null");
        return;
    }
    // CORNERS turns the second corner into a size before a negative size
    // stands for the image's own
    if (image_mode == CORNERS) {
        c = c - a;
        d = d - b;
    }
    if (c < 0.0f) c = img->width;
    if (d < 0.0f) d = img->height;
    // Centring comes after the size is settled: a 40 by 20 image drawn at (100, 100) with size -1,
    // -1 starts at (80, 90).
    if (image_mode == CENTER) {
        a = a - c * 0.5f;
        b = b - d * 0.5f;
    }

    const bool      saved_fill_enabled   = fill_enabled;
    const ColorRGBA saved_fill_color     = fill_color;
    const bool      saved_stroke_enabled = stroke_enabled;
    const int32_t   saved_rect_mode      = rect_mode;

    noStroke();
    if (tint_enabled) {
        fill_f(tint_color[0], tint_color[1], tint_color[2], tint_color[3]);
    } else {
        fill_f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // a, b, c and d are already a top-left corner and a size, so the sketch's own rect_mode must
    // not be applied to them again.
    rect_mode = CORNER;

    if (texture_pushed) {
        warning("unbalanced texture id *push*/pop");
    } else {
        pushed_texture = current_texture;
        texture_pushed = true;
    }
    saved_force_transparent = force_transparent;
    // Marks the record transparent when endShape finishes it, and also keeps rect_core off the
    // instanced path, whose record carries no texture.
    force_transparent       = true;

    // Has to come before rect_core, because endShape reads the texture id from current_texture.
    texture(img);
    rect_core(img->flip_y, a, b, c, d);

    if (texture_pushed) {
        current_texture = pushed_texture;
        pushed_texture  = nullptr;
        texture_pushed  = false;
    } else {
        warning("unbalanced texture id push/*pop*");
    }

    // Restoring is possible here because rect_core has already ended and submitted the shape.
    force_transparent = saved_force_transparent;
    rect_mode         = saved_rect_mode;
    stroke_enabled    = saved_stroke_enabled;
    fill_color        = saved_fill_color;
    fill_enabled      = saved_fill_enabled;
}

void PGraphics::image(PImage* img, float x, float y) {
    if (img == nullptr) return;
    image(img, x, y, img->width, img->height);
}

void PGraphics::imageMode(int mode) { image_mode = mode; }

void PGraphics::shapeMode(int mode) { shape_mode = mode; }

} // namespace velumo
