/*
 * Turns recorded shapes into shapes ready to draw, following the stroke and point render modes set
 * in `graphics`. One entry point sorts the results into point, line and other lists; the second
 * uses a single list and so keeps the order of submission. Fills become triangles, while strokes
 * and points go to a converter chosen by mode, with a fallback where the needed shader is
 * unavailable. Strokes can also be put into the list unconverted, marked as pending, and finished
 * later by convert_pending_stroke. Input shapes may be moved from, so a caller must not read them
 * afterwards.
 */
#include "velumo/graphics/opengl/RenderModeConverter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "velumo/core/Logging.h"
#include "velumo/graphics/FillConversion.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/ShapeToLines.h"
#include "velumo/graphics/StrokeConversion.h"
#include "velumo/graphics/TubeStroke.h"
#include "velumo/graphics/opengl/CanvasBox.h"
#include "velumo/graphics/opengl/LineShaderGeometry.h"
#include "velumo/graphics/tessellation/PolylineStroker.h"

namespace velumo {

namespace {

// a function-tagged warning printed once per process per flag
void warn_once(bool& flag, const char* function, const char* message) {
    if (flag) return;
    flag = true;
    warning("'", function, "' :: ", message);
}

// Each message has a flag of its own, so one fallback does not silence another. The flags are
// shared by all converters in the process.
bool warned_native_texture         = false;
bool warned_point_shader_missing   = false;
bool warned_point_geometry_missing = false;
bool warned_point_geometry_none    = false;
bool warned_barycentric_missing    = false;
bool warned_line_geometry_missing  = false;
bool warned_tube                   = false;
bool warned_native_points          = false;
bool warned_submission_mode        = false;
bool warned_singular               = false;

// Leaves `shape` moved from, so whatever still needs its vertices, such as an export callback, has
// to run first.
void move_into(std::vector<UShape>& list, UShape& shape) { list.push_back(std::move(shape)); }

// Whether a place drawn twice in the blend mode looks different from one drawn
// once: not in the replacing modes, the lightest and darkest ones, nor in
// alpha blending with opaque colours.
bool covering_twice_shows(int blend_mode, const std::vector<Vertex>& vertices) {
    if (blend_mode >= REPLACE && blend_mode <= BURN) return false;
    if (blend_mode == LIGHTEST || blend_mode == DARKEST) return false;
    if (blend_mode >= ADD && blend_mode <= MULTIPLY_ALPHA) return true;
    for (const Vertex& v : vertices) {
        // Written as a negated comparison so that a NaN alpha counts as translucent. A single
        // vertex below 1 is enough to answer true.
        if (!(v.color[3] >= 1.0f)) return true;
    }
    return false;
}

// A box (x0, y0, x1, y1) of normalised device x and y, grown point by point;
// all of the plane once a point is not finite.
struct NdcBox {
    // Starts inside out, minimum at plus infinity and maximum at minus infinity, so the first
    // point added sets all four sides.
    float bounds[4] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    void add(float x, float y) {
        // A division by a clip w of zero ends up here. The box then covers everything and later
        // points cannot shrink it, so a shape of unknown extent is not taken to be apart from
        // others.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            bounds[0] = bounds[1] = -std::numeric_limits<float>::infinity();
            bounds[2] = bounds[3] = std::numeric_limits<float>::infinity();
            finite = false;
        }
        if (!finite) return;
        bounds[0] = std::min(bounds[0], x);
        bounds[1] = std::min(bounds[1], y);
        bounds[2] = std::max(bounds[2], x);
        bounds[3] = std::max(bounds[3], y);
    }
    bool finite = true;
};

// A converted stroke keeps in canvas_box the box it covers on the canvas in
// pixels (x0, y0, x1, y1, y down), grown by `reach` and a pixel, so that the
// renderer can draw shapes whose boxes are apart in one go.
void set_canvas_box(UShape& shape, const NdcBox& box, float width, float height, float reach) {
    canvas_box_of_ndc(box.bounds, width, height, reach, shape.canvas_box);
}

} // namespace

// ---- distribution ---------------------------------------------------------------------

void RenderModeConverter::process_shapes_sorted(std::vector<UShape>& shapes, std::vector<UShape>& point_list,
                                                std::vector<UShape>& line_list, std::vector<UShape>& other_list) {
    if (shapes.empty() || graphics == nullptr) return;
    for (UShape& shape : shapes) {
        // Tested before `filled`, because a shape that is already an instance passes through
        // without any conversion.
        if (shape.instance_kind != INSTANCE_NONE) {
            move_into(other_list, shape);
        } else if (shape.filled) {
            convert_fill_shape_to_triangles(graphics, shape);
            shape.kind = TRIANGLES;
            // The export sees the finished triangles, so it comes after the conversion, and before
            // the move that empties the shape.
            if (graphics->emit_fill_callback != nullptr) graphics->emit_shape_fill_triangles(&shape);
            move_into(other_list, shape);
        } else if (shape.kind == POINTS) {
            process_point_shape(other_list, point_list, shape);
        } else {
            // Strokes that become triangles go in with the fills, and only the line-based modes
            // use line_list.
            process_stroke_shape(other_list, line_list, shape);
        }
    }
}

void RenderModeConverter::process_shapes_submission_order(std::vector<UShape>& shapes, std::vector<UShape>& list) {
    if (shapes.empty() || graphics == nullptr) return;
    for (UShape& shape : shapes) {
        if (shape.instance_kind != INSTANCE_NONE) {
            move_into(list, shape);
        } else if (shape.filled) {
            convert_fill_shape_to_triangles(graphics, shape);
            if (shape.vertex_buffer == nullptr && shape.kind != TRIANGLES) {
                warn_once(warned_submission_mode, "process_shapes_submission_order",
                          "shape mode should be of type TRIANGLES. this should never happen ...");
            }
            if (graphics->emit_fill_callback != nullptr) graphics->emit_shape_fill_triangles(&shape);
            move_into(list, shape);
        } else if (shape.kind == POINTS) {
            // The same list is given for both destinations, so whichever one the mode picks, the
            // shape lands in its submitted place.
            process_point_shape(list, list, shape);
        } else {
            process_stroke_shape(list, list, shape);
        }
    }
}

// ---- strokes ----------------------------------------------------------------------------

namespace {

bool line_list_mode(int mode) {
    return mode == STROKE_RENDER_MODE_LINE_SHADER || mode == STROKE_RENDER_MODE_BARYCENTRIC_SHADER ||
           mode == STROKE_RENDER_MODE_GEOMETRY_SHADER;
}

// the modes whose conversion runs through convert_stroke_shape_for_triangulate_2d
bool triangulate_2d_mode(int mode) {
    // Defined by exclusion, so an unknown mode value counts too, in step with the default branch
    // of convert_stroke_in_mode.
    return !line_list_mode(mode) && mode != STROKE_RENDER_MODE_TUBE_3D && mode != STROKE_RENDER_MODE_NATIVE;
}

} // namespace

void RenderModeConverter::process_stroke_shape(std::vector<UShape>& triangle_list, std::vector<UShape>& line_list,
                                               UShape& shape) {
    if (graphics == nullptr) return;
    const int mode = graphics->stroke_render_mode;
    // Export comes first, because every path below either moves the shape away or replaces its
    // vertices.
    emit_stroke_shape_for_export(shape, mode);
    if (defer_strokes && triangulate_2d_mode(mode)) {
        // Tried even when deferring: it needs no triangulation, so there is nothing worth
        // postponing, and a shape that qualifies is complete at once.
        if (convert_stroke_to_instanced_outline(shape)) {
            move_into(triangle_list, shape);
            return;
        }
        // Opaque strokes may always wait. Transparent ones wait only when
        // defer_transparent_triangles allows it, and are otherwise converted at the end of this
        // method.
        if (!shape.transparent || defer_transparent_triangles) {
            shape.shader_role = RENDER_MODE_STROKE_PENDING;
            move_into(triangle_list, shape);
            return;
        }
    } else if (defer_strokes && line_list_mode(mode)) {
        // The line modes are deferred whether the stroke is transparent or not. Tube and native
        // strokes match neither branch and are converted at once.
        shape.shader_role = RENDER_MODE_STROKE_PENDING;
        move_into(line_list, shape);
        return;
    }
    convert_stroke_in_mode(triangle_list, line_list, shape, mode);
}

void RenderModeConverter::convert_pending_stroke(std::vector<UShape>& out, UShape& shape) {
    if (graphics == nullptr) return;
    // The pending mark is removed before converting, since some converters, such as the native
    // one, leave shader_role alone and would pass the mark on. The mode is read now, not when the
    // stroke was deferred.
    shape.shader_role = RENDER_MODE_PLAIN;
    convert_stroke_in_mode(out, out, shape, graphics->stroke_render_mode);
}

// The mode decides which list is used: tubes and 2D triangulation write to triangle_list, the
// other modes to line_list.
void RenderModeConverter::convert_stroke_in_mode(std::vector<UShape>& triangle_list, std::vector<UShape>& line_list,
                                                 UShape& shape, int mode) {
    switch (mode) {
        case STROKE_RENDER_MODE_TUBE_3D: convert_stroke_shape_to_triangles_3D_tube(triangle_list, shape); break;
        case STROKE_RENDER_MODE_NATIVE: process_stroke_shape_for_native(line_list, shape); break;
        case STROKE_RENDER_MODE_LINE_SHADER: convert_stroke_shape_for_line_shader(line_list, shape); break;
        case STROKE_RENDER_MODE_BARYCENTRIC_SHADER:
            if (barycentric_shader_available) {
                convert_stroke_shape_for_barycentric_shader(line_list, shape);
            } else {
                warn_once(warned_barycentric_missing, "process_stroke_shape",
                          "STROKE_RENDER_MODE_BARYCENTRIC_SHADER unavailable in this renderer, falling back to "
                          "STROKE_RENDER_MODE_LINE_SHADER");
                convert_stroke_shape_for_line_shader(line_list, shape);
            }
            break;
        case STROKE_RENDER_MODE_GEOMETRY_SHADER: convert_stroke_shape_for_geometry_shader(line_list, shape); break;
        default: convert_stroke_shape_for_triangulate_2d(triangle_list, shape); break;
    }
}

void RenderModeConverter::emit_stroke_shape_for_export(UShape& shape, int mode) {
    if (graphics == nullptr) return;
    // A stroke callback takes precedence and ends the export here, so a stroke is not also sent
    // out as fill triangles.
    if (graphics->emit_stroke_callback != nullptr && mode >= STROKE_RENDER_MODE_NATIVE &&
        mode <= STROKE_RENDER_MODE_GEOMETRY_SHADER) {
        graphics->emit_shape_stroke_line_segments(&shape);
        return;
    }
    if (graphics->emit_fill_callback == nullptr) return;
    if (mode != STROKE_RENDER_MODE_TUBE_3D && mode != STROKE_RENDER_MODE_TRIANGULATE_2D) return;
    // The converters overwrite or move the shape they are given, so the export works on a copy and
    // the original is still a stroke when it is converted for drawing.
    UShape              copy = shape;
    std::vector<UShape> temporary;
    if (mode == STROKE_RENDER_MODE_TUBE_3D) {
        convert_stroke_shape_to_triangles_3D_tube(temporary, copy);
    } else {
        convert_stroke_shape_for_triangulate_2d(temporary, copy);
    }
    for (UShape& strip : temporary) graphics->emit_shape_fill_triangles(&strip);
}

void process_stroke_shape_for_native(std::vector<UShape>& line_list, UShape& shape) {
    if (shape.kind >= LINES && shape.kind <= LINE_LOOP) {
        // drawn as they are
    } else if (shape.kind == POINTS) {
        warn_once(warned_native_points, "process_stroke_shape_for_native",
                  "POINTS should not to be handled here ... this should never happen.");
    } else if (shape.kind >= TRIANGLES && shape.kind <= QUAD_STRIP) {
        // Triangle and quad kinds would be drawn filled by GL, so they are first rewritten as
        // lines.
        convert_shape_to_lines(shape);
    } else {
        // Any remaining kind, a polygon for instance, is taken as one path, and the loop form lets
        // GL draw the closing segment.
        shape.kind = shape.closed ? LINE_LOOP : LINE_STRIP;
    }
    move_into(line_list, shape);
}

void convert_stroke_shape_for_line_shader(std::vector<UShape>& line_list, UShape& shape) {
    // Expansion reads the shape's own vertices while writing, so the result is collected apart and
    // moved in afterwards.
    std::vector<Vertex> expanded;
    expand_stroke_for_line_shader(shape, expanded);
    shape.vertices    = std::move(expanded);
    // Only draw_kind changes; `kind` still tells what the stroke was before it was expanded.
    shape.draw_kind   = TRIANGLES;
    shape.shader_role = RENDER_MODE_LINE;
    move_into(line_list, shape);
}

void convert_stroke_shape_for_barycentric_shader(std::vector<UShape>& line_list, UShape& shape) {
    std::vector<Vertex> expanded;
    expand_stroke_for_line_shader(shape, expanded);
    for (Vertex& v : expanded) {
        const float w  = v.normal[3];
        // Only the sign of normal[3] is kept: 2.5 gives 1, -2.5 gives -1, and zero stays 0. The
        // normal itself is left as the line expansion set it.
        v.tex_coord[0] = w > 0.0f ? 1.0f : (w < 0.0f ? -1.0f : 0.0f);
        v.tex_coord[1] = 0.0f;
        v.tex_coord[2] = 0.0f;
    }
    shape.vertices    = std::move(expanded);
    shape.draw_kind   = TRIANGLES;
    shape.shader_role = RENDER_MODE_LINE_BARYCENTRIC;
    move_into(line_list, shape);
}

void RenderModeConverter::convert_stroke_shape_for_geometry_shader(std::vector<UShape>& line_list, UShape& shape) {
    if (!geometry_shader_available) {
        warn_once(warned_line_geometry_missing, "convert_stroke_shape_for_geometry_shader",
                  "STROKE_RENDER_MODE_GEOMETRY_SHADER unavailable in this renderer, falling back to "
                  "STROKE_RENDER_MODE_LINE_SHADER");
        convert_stroke_shape_for_line_shader(line_list, shape);
        return;
    }
    const size_t n = shape.vertices.size();
    // One point makes no segment, so the shape is dropped here and nothing is added to the list.
    if (n < 2) return;
    const float         h = shape.stroke_weight * 0.5f;
    std::vector<Vertex> pairs;
    // A closed path of n points has n segments, the largest case, so 2n vertices always suffice.
    pairs.reserve(2 * n);
    auto add = [&](size_t a, size_t b) {
        for (size_t i : {a, b}) {
            Vertex v = shape.vertices[i];
            v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
            // Carries half the stroke weight to the shader, 3 for a weight of 6. The xyz part is
            // cleared so that no old normal is left beside it.
            v.normal[3] = h;
            pairs.push_back(v);
        }
    };
    if (shape.kind == LINES) {
        // Independent segments are taken two points at a time, (0, 1) then (2, 3), and an odd last
        // point is left out.
        for (size_t i = 0; i + 1 < n; i += 2) add(i, i + 1);
    } else {
        // Consecutive points share their ends, so each inner point is written twice. Four closed
        // points give 0-1, 1-2, 2-3 and 3-0, eight vertices in all.
        for (size_t i = 0; i + 1 < n; ++i) add(i, i + 1);
        if (shape.closed) add(n - 1, 0);
    }
    shape.vertices    = std::move(pairs);
    shape.draw_kind   = LINES;
    shape.shader_role = RENDER_MODE_LINE_GEOMETRY;
    move_into(line_list, shape);
}

// Cosine and sine at steps of 10 degrees, so entry 9 is at 90 degrees and entry 18 at 180. The
// table is built on the first call and shared from then on.
const std::array<std::pair<float, float>, 36>& unit_circle_36() {
    static const std::array<std::pair<float, float>, 36> table = [] {
        std::array<std::pair<float, float>, 36> t{};
        const float step = 6.2831855f / 36.0f;
        for (int i = 0; i < 36; ++i) {
            const float angle = static_cast<float>(i) * step;
            t[static_cast<size_t>(i)] = {std::cos(angle), std::sin(angle)};
        }
        return t;
    }();
    return table;
}

namespace {

// Exact comparison on purpose: the instanced outline has no place for a z of its own, so even a
// slightly raised point must go to the stroker.
bool flat(const Vertex& v) { return v.position[2] == 0.0f && v.position[3] == 1.0f; }

} // namespace

// Replaces a transparent rect or 36-point ellipse outline by one instance of a unit shape, which
// saves triangulating it. Nothing is written to the shape until every check has passed, so after a
// false result the caller can still convert it the ordinary way. After true its vertices are gone
// and it only has to be put into a list.
bool RenderModeConverter::convert_stroke_to_instanced_outline(UShape& shape) {
    if (!instanced_outlines || graphics == nullptr || !shape.transparent || shape.shader != nullptr ||
        shape.vertex_buffer != nullptr || shape.texture_id != 0 || shape.instance_kind != INSTANCE_NONE) {
        return false;
    }
    // The instance can tell just these two joins apart, through the 0 or 1 stored in
    // instance_uv_rect[2] below.
    if (shape.stroke_join != STROKE_JOIN_BEVEL && shape.stroke_join != STROKE_JOIN_NONE) return false;
    const float weight = shape.stroke_weight;
    if (!(weight > 0.0f) || !std::isfinite(weight)) return false;
    const float width = graphics->width, height = graphics->height;
    if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) || !std::isfinite(height)) return false;
    const std::vector<Vertex>& v = shape.vertices;
    uint8_t kind = INSTANCE_NONE;
    float   x = 0.0f, y = 0.0f, sx = 0.0f, sy = 0.0f;
    // Only an axis-aligned rectangle in this corner order fits a position and two sizes. Corners
    // (10, 20), (110, 20), (110, 70), (10, 70) give x 10, y 20, sx 100 and sy 50; a sheared quad
    // is refused.
    if (shape.effective_kind() == QUADS && v.size() == 4) {
        // rect(): (x1, y1), (x2, y1), (x2, y2), (x1, y2)
        if (!(v[0].position[1] == v[1].position[1] && v[1].position[0] == v[2].position[0] &&
              v[2].position[1] == v[3].position[1] && v[3].position[0] == v[0].position[0])) {
            return false;
        }
        for (const Vertex& p : v) {
            if (!flat(p)) return false;
        }
        kind = INSTANCE_UNIT_RECT;
        x    = v[0].position[0];
        y    = v[0].position[1];
        sx   = v[1].position[0] - x;
        sy   = v[2].position[1] - y;
    } else if (shape.effective_kind() == POLYGON && shape.closed && v.size() == 36) {
        // the outline of a 36-step ellipse: point i at (rx cos a_i + cx, ry sin a_i + cy)
        const auto& table = unit_circle_36();
        // Points 0 and 18 lie opposite each other, so their midpoint is the centre and half their
        // distance the x radius. For (250, 100) and (150, 100) that is 200 and 50; with point 9 at
        // (200, 130), the y radius is 30.
        x                 = (v[0].position[0] + v[18].position[0]) * 0.5f;
        sx                = (v[0].position[0] - v[18].position[0]) * 0.5f;
        y                 = v[0].position[1];
        sy                = v[9].position[1] - y;
        // The allowed deviation grows with the coordinates, as float rounding does. Centre (200,
        // 100) with radii 50 and 30 sums to 380 and allows about 0.00076.
        const float tolerance = 2e-6f * (std::fabs(x) + std::fabs(y) + std::fabs(sx) + std::fabs(sy)) + 1e-6f;
        for (size_t i = 0; i < 36; ++i) {
            if (!flat(v[i])) return false;
            const float ex = sx * table[i].first + x, ey = sy * table[i].second + y;
            // Centre and radii came from three points only, so every point is checked against
            // them. Another closed polygon of 36 points fails here, and the negated test also
            // refuses NaN.
            if (!(std::fabs(v[i].position[0] - ex) <= tolerance && std::fabs(v[i].position[1] - ey) <= tolerance)) {
                return false;
            }
        }
        kind = INSTANCE_UNIT_ELLIPSE;
    } else {
        return false;
    }
    // a point that is not distinct on the screen changes the stroker's segments: leave those to it
    if (!(std::fabs(sx) > 1e-3f) || !(std::fabs(sy) > 1e-3f) || !std::isfinite(x + y + sx + sy)) return false;
    // Called for its effect on inverse_singular; the matrix itself is not needed here.
    inverse_view_projection();
    if (inverse_singular) return false; // the ordinary path warns and skips
    Mat4 mvp;
    multiply_mat4(mvp, graphics->projection_matrix, graphics->view_matrix);
    multiply_mat4(mvp, mvp, shape.model_matrix);
    const float depth = stroke_depth(mvp, v);
    if (!std::isfinite(depth)) return false;

    // From here on the shape is being changed, so no step below may return false.
    shape.instance_kind      = kind;
    shape.instance_transform = mat4_instance_placement(shape.model_matrix, x, y, sx, sy);
    std::memcpy(shape.instance_color, v[0].color, sizeof(shape.instance_color));
    // The rectangle's four floats carry stroke data here instead of texture coordinates: half the
    // weight, the depth, the join flag and an unused zero.
    shape.instance_uv_rect[0] = weight * 0.5f;
    shape.instance_uv_rect[1] = depth;
    shape.instance_uv_rect[2] = shape.stroke_join == STROKE_JOIN_NONE ? 1.0f : 0.0f;
    shape.instance_uv_rect[3] = 0.0f;
    // the outline's joints overlap on their inner side like the stroker's
    if (covering_twice_shows(graphics->get_blend_mode(), v)) shape.shader_role = RENDER_MODE_STROKE_ONCE;
    NdcBox box;
    for (const Vertex& p : v) {
        float clip[4];
        // z and w can be given as 0 and 1, since both branches above accepted only flat points.
        transform_point_mat4(mvp, p.position[0], p.position[1], 0.0f, 1.0f, clip);
        box.add(clip[0] / clip[3], clip[1] / clip[3]);
    }
    // The box holds the centre line alone, so half the weight is passed as reach to take in the
    // outer half of the stroke.
    set_canvas_box(shape, box, width, height, weight * 0.5f);
    // `v` refers to this vector, so the colour test and the box had to come first. Giving it back
    // lets its memory be used again; without a pool, the swap frees it, where clear() would keep
    // the capacity.
    if (spare_lists != nullptr) {
        spare_lists->give_back(shape.vertices);
    } else {
        std::vector<Vertex>().swap(shape.vertices);
    }
    return true;
}

void RenderModeConverter::convert_stroke_shape_for_triangulate_2d(std::vector<UShape>& triangle_list,
                                                                  UShape& shape) {
    if (graphics == nullptr) return;
    // Deferred and exported strokes arrive without going through the same test in
    // process_stroke_shape, so it is made here too.
    if (convert_stroke_to_instanced_outline(shape)) {
        move_into(triangle_list, shape);
        return;
    }
    for (UShape& strip : stroke_pieces) std::vector<Vertex>().swap(strip.vertices);
    stroke_pieces.clear();
    convert_stroke_shape_to_line_strips(shape, stroke_pieces);
    // A stroke without any strip adds nothing to the list.
    if (stroke_pieces.empty()) return;
    const DMat4& inverse = inverse_view_projection();
    if (inverse_singular) {
        warn_once(warned_singular, "convert_stroke_shape_for_triangulate_2d",
                  "projection x view matrix is not invertible, strokes are skipped");
        return;
    }
    size_t estimate = 0;
    for (const UShape& strip : stroke_pieces) {
        // Six vertices for each segment, so a strip of 5 points counts 24. This is only a
        // reservation, and joins may take the list beyond it.
        estimate += strip.vertices.size() < 2 ? 6 : 6 * strip.vertices.size() - 6;
    }
    std::vector<Vertex> out;
    out.reserve(estimate);
    // All strips go into one vertex list and become a single shape, so a stroke of many pieces is
    // still drawn in one go.
    for (const UShape& strip : stroke_pieces) {
        convert_stroke_shape_to_triangles_2d(*graphics, shape.model_matrix, strip.vertices, stroke_settings_of(strip),
                                             strip.closed, out);
    }
    // every path overlaps itself (inner corners, pieces, folds, crossings) except on a lone segment
    const bool overlapping = stroke_pieces.size() > 1 || stroke_pieces[0].vertices.size() > 2;
    const bool once        = overlapping && covering_twice_shows(graphics->get_blend_mode(), out);
    NdcBox     box;
    // Has to run before the next loop: the stroker's output is still in normalised device
    // coordinates here, and that loop overwrites it.
    for (const Vertex& v : out) box.add(v.position[0], v.position[1]);
    for (Vertex& v : out) {
        const double in[4] = {v.position[0], v.position[1], v.position[2], v.position[3]};
        double       r[4];
        for (int row = 0; row < 4; ++row) {
            // Column-major product with the inverse of projection x view, in double, since undoing
            // a projection in float would lose visible precision.
            r[row] = inverse[row] * in[0] + inverse[4 + row] * in[1] + inverse[8 + row] * in[2] +
                     inverse[12 + row] * in[3];
        }
        // The inverse of a perspective projection leaves w different from 1, so x, y and z are
        // divided by it before w is set to 1.
        v.position[0] = static_cast<float>(r[0] / r[3]);
        v.position[1] = static_cast<float>(r[1] / r[3]);
        v.position[2] = static_cast<float>(r[2] / r[3]);
        v.position[3] = 1.0f;
    }
    // A fresh shape rather than the old one: the stroker was already given the model matrix, so
    // the vertices must not be transformed by it again. Only the transparency is carried over.
    UShape result;
    result.kind        = TRIANGLES;
    result.filled      = true;
    result.vertices    = std::move(out);
    result.transparent = shape.transparent;
    if (once) result.shader_role = RENDER_MODE_STROKE_ONCE;
    // The reach is 0, unlike for the instanced outline, because these triangles already include
    // the width of the stroke.
    set_canvas_box(result, box, graphics->width, graphics->height, 0.0f);
    triangle_list.push_back(std::move(result));
}

void convert_stroke_shape_to_triangles_3D_tube(std::vector<UShape>& triangle_list, UShape& shape) {
    std::vector<UShape> strips;
    strips.reserve(shape.vertices.size());
    // Every strip becomes a shape of its own, so one stroke can add several entries to the list,
    // or none.
    convert_stroke_shape_to_line_strips(shape, strips);
    for (UShape& strip : strips) {
        std::vector<Vertex> tube;
        convert_polyline_to_tube_triangles(tube, strip.vertices, strip.closed, strip.stroke_weight * 0.5f);
        strip.vertices    = std::move(tube);
        strip.filled      = true;
        strip.kind        = TRIANGLES;
        strip.transparent = shape.transparent;
        triangle_list.push_back(std::move(strip));
    }
    warn_once(warned_tube, "convert_stroke_shape_to_triangles_3D_tube",
              "stroke render mode 'STROKE_RENDER_MODE_TUBE_3D' is not tested ...");
}

// Returns the inverse of projection x view, recomputed only when either matrix has changed.
// Callers must have checked `graphics` and must look at inverse_singular before using the result.
// The reference is to a member, so a later call with other matrices changes what it shows.
const DMat4& RenderModeConverter::inverse_view_projection() {
    const Mat4& projection = graphics->projection_matrix;
    const Mat4& view       = graphics->view_matrix;
    auto        same       = [](const Mat4& a, const Mat4& b) {
        for (int i = 0; i < 16; ++i) {
            // The negated equality makes a NaN element count as changed, so such matrices are
            // computed anew on every call.
            if (!(a[i] == b[i])) return false;
        }
        return true;
    };
    if (inverse_valid && same(projection, cached_projection) && same(view, cached_view)) {
        return inverse_view_projection_matrix;
    }
    cached_projection = projection;
    cached_view       = view;
    DMat4 pv{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            // Column-major: element (row r, column c) is at 4 * c + r. The factors are widened
            // before multiplying, so the product keeps double precision.
            for (int k = 0; k < 4; ++k) sum += double(projection[4 * k + r]) * double(view[4 * c + k]);
            pv[4 * c + r] = sum;
        }
    }
    inverse_singular = !inverse_dmat4(pv, inverse_view_projection_matrix);
    // The identity only keeps the member defined; inverse_singular is what callers go by. The
    // failure is cached like a success, so an unchanged singular pair is not inverted again for
    // each stroke.
    if (inverse_singular) inverse_view_projection_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    inverse_valid = true;
    return inverse_view_projection_matrix;
}

// Inverts by cofactors: `inv` gathers the adjugate, which is divided by the determinant at the
// end. `out` is written only on success and after all reads of `m`, so both may be the same
// matrix. The layout does not matter, since transposing the input merely transposes the result.
bool inverse_dmat4(const DMat4& m, DMat4& out) {
    DMat4 inv{};
    inv[0]  = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4]  = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8]  = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1]  = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5]  = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9]  = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2]  = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6]  = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3]  = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7]  = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Reuses four finished cofactors. For a diagonal of 2, 4, 5, 1, inv[0] is 20 and the
    // determinant 40, which makes out[0] 0.5.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero or a value that is not finite is refused; a very small determinant still
    // gives an inverse, with large entries.
    if (det == 0.0 || !std::isfinite(det)) return false;
    const double f = 1.0 / det;
    for (int i = 0; i < 16; ++i) out[i] = inv[i] * f;
    return true;
}

// ---- points -------------------------------------------------------------------------------

void RenderModeConverter::process_point_shape(std::vector<UShape>& triangle_list, std::vector<UShape>& point_list,
                                              UShape& shape) {
    if (graphics == nullptr) return;
    switch (graphics->point_render_mode) {
        case POINT_RENDER_MODE_NATIVE:
            // The texture is taken off the shape itself, so every textured point shape loses it
            // although the warning appears once.
            if (shape.texture_id != 0) {
                shape.texture_id = 0;
                warn_once(warned_native_texture, "process_point_shape",
                          "removing texture for points in native point render mode");
            }
            move_into(point_list, shape);
            break;
        case POINT_RENDER_MODE_TRIANGULATE: convert_point_shape_for_triangulate(triangle_list, shape); break;
        case POINT_RENDER_MODE_POINT_SHADER:
            if (point_shader_available) {
                convert_point_shape_for_point_shader(point_list, shape);
            } else {
                warn_once(warned_point_shader_missing, "process_point_shape",
                          "POINT_RENDER_MODE_POINT_SHADER unavailable in this renderer, falling back to "
                          "POINT_RENDER_MODE_TRIANGULATE");
                convert_point_shape_for_triangulate(triangle_list, shape);
            }
            break;
        case POINT_RENDER_MODE_GEOMETRY_SHADER:
            // The point shader is enough to enter here, because the converter falls back to it on
            // its own. Triangles are used only when neither shader exists.
            if (geometry_shader_available || point_shader_available) {
                convert_point_shape_for_geometry_shader(point_list, shape);
            } else {
                warn_once(warned_point_geometry_none, "process_point_shape",
                          "POINT_RENDER_MODE_GEOMETRY_SHADER unavailable in this renderer, falling back to "
                          "POINT_RENDER_MODE_TRIANGULATE");
                convert_point_shape_for_triangulate(triangle_list, shape);
            }
            break;
        default: break; // dropped
    }
}

// Builds each point as a square in the shape's own coordinates, so the model matrix later scales
// and turns it with the shape. Size 10 at (50, 50) spans 45 to 55 both ways, and the texture
// covers the square once.
std::vector<Vertex> triangulate_points(const std::vector<Vertex>& vertices, float point_size) {
    const float         h = point_size * 0.5f;
    std::vector<Vertex> out;
    out.reserve(vertices.size() * 6);
    for (const Vertex& p : vertices) {
        auto corner = [&](float dx, float dy, float u, float v) {
            Vertex q;
            q.position[0]  = p.position[0] + dx;
            q.position[1]  = p.position[1] + dy;
            q.position[2]  = p.position[2];
            q.position[3]  = 1.0f;
            std::memcpy(q.color, p.color, sizeof(q.color));
            q.tex_coord[0] = u;
            q.tex_coord[1] = v;
            return q;
        };
        const Vertex v0 = corner(-h, -h, 0, 0), v1 = corner(h, -h, 1, 0), v2 = corner(h, h, 1, 1),
                     v3 = corner(-h, h, 0, 1);
        // Two triangles that share the diagonal from v0 to v2, both wound the same way.
        out.insert(out.end(), {v0, v1, v2, v2, v3, v0});
    }
    return out;
}

void convert_point_shape_for_triangulate(std::vector<UShape>& triangle_list, UShape& shape) {
    shape.vertices    = triangulate_points(shape.vertices, shape.point_size);
    shape.filled      = true;
    shape.kind        = TRIANGLES;
    // A texture may have see-through texels even when the colours are opaque, so textured points
    // count as transparent.
    shape.transparent = shape.transparent || shape.texture_id != 0;
    move_into(triangle_list, shape);
}

// This is the exact number add_point_quads appends, two triangles for each point.
uint32_t point_shader_vertex_estimate(const UShape& shape) { return static_cast<uint32_t>(6 * shape.vertices.size()); }

// Appends to `out` and leaves what it holds, so several shapes can be gathered in one list.
void add_point_quads(const UShape& shape, std::vector<Vertex>& out) {
    const float h = shape.point_size * 0.5f;
    out.reserve(out.size() + point_shader_vertex_estimate(shape));
    for (const Vertex& p : shape.vertices) {
        float centre[4];
        // The centre is transformed here on the CPU, while the corner offset stays untransformed
        // in the normal. The point's size therefore does not follow the scale of the model matrix,
        // unlike in triangulate_points.
        transform_point_mat4(shape.model_matrix, p.position[0], p.position[1], p.position[2], 1.0f, centre);
        auto corner = [&](float nx, float ny, float u, float v) {
            Vertex q       = p;
            // All six vertices of a point sit on its centre, so the quad has no area until the
            // shader moves them by the offset in the normal.
            q.position[0]  = centre[0];
            q.position[1]  = centre[1];
            q.position[2]  = centre[2];
            q.position[3]  = 1.0f;
            q.normal[0]    = nx;
            q.normal[1]    = ny;
            q.normal[2]    = 0.0f;
            q.normal[3]    = 0.0f;
            q.tex_coord[0] = u;
            q.tex_coord[1] = v;
            q.tex_coord[2] = 0.0f;
            return q;
        };
        const Vertex q0 = corner(-h, -h, 0, 0), q1 = corner(h, -h, 1, 0), q2 = corner(-h, h, 0, 1),
                     q3 = corner(h, h, 1, 1);
        out.insert(out.end(), {q0, q1, q2, q2, q1, q3});
    }
}

void convert_point_shape_for_point_shader(std::vector<UShape>& point_list, UShape& shape) {
    std::vector<Vertex> quads;
    add_point_quads(shape, quads);
    shape.vertices     = std::move(quads);
    shape.draw_kind    = TRIANGLES;
    // The centres already include the model matrix, so leaving it on the shape would apply it
    // twice.
    shape.model_matrix = mat4_identity();
    shape.shader_role  = RENDER_MODE_POINT;
    move_into(point_list, shape);
}

void RenderModeConverter::convert_point_shape_for_geometry_shader(std::vector<UShape>& point_list, UShape& shape) {
    if (!geometry_shader_available) {
        warn_once(warned_point_geometry_missing, "convert_point_shape_for_geometry_shader",
                  "POINT_RENDER_MODE_GEOMETRY_SHADER unavailable in this renderer, falling back to "
                  "POINT_RENDER_MODE_POINT_SHADER");
        convert_point_shape_for_point_shader(point_list, shape);
        return;
    }
    for (Vertex& v : shape.vertices) {
        v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
        // Holds the whole point size, where the stroke version stores half the weight. The
        // vertices stay one per point and untransformed, so the model matrix is kept as well.
        v.normal[3] = shape.point_size;
    }
    shape.draw_kind   = POINTS;
    shape.shader_role = RENDER_MODE_POINT_GEOMETRY;
    move_into(point_list, shape);
}

// Mode 1 gives the centre of the bounding box, mode 2 the mean of the vertices, any other mode the
// origin. For x values 0, 0 and 9, mode 1 answers 4.5 and mode 2 answers 3.
std::array<float, 3> compute_shape_center(const std::vector<Vertex>& vertices, int centre_mode) {
    // Without vertices the mean would divide by zero and the box would keep its starting limits,
    // so the origin is returned.
    if (vertices.empty()) return {0.0f, 0.0f, 0.0f};
    if (centre_mode == 1) {
        constexpr float BIG = std::numeric_limits<float>::max();
        float lo[3] = {BIG, BIG, BIG}, hi[3] = {-BIG, -BIG, -BIG};
        for (const Vertex& v : vertices) {
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], v.position[k]);
                hi[k] = std::max(hi[k], v.position[k]);
            }
        }
        return {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f};
    }
    if (centre_mode == 2) {
        // A point listed twice counts twice, so repeated vertices pull the mean towards them,
        // while the box of mode 1 ignores repeats.
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (const Vertex& v : vertices) {
            for (int k = 0; k < 3; ++k) sum[k] += v.position[k];
        }
        const auto n = static_cast<float>(vertices.size());
        return {sum[0] / n, sum[1] / n, sum[2] / n};
    }
    return {0.0f, 0.0f, 0.0f};
}

} // namespace velumo
