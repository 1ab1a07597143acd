#pragma once
// RenderModeConverter: at each flush of the OpenGL shape renderer, turns the
// submitted shapes into what the role programs draw. Fills become triangle
// lists; strokes follow the canvas's stroke render mode (2-D stroked
// triangles, 3-D tubes, native lines, line-shader quads, barycentric quads,
// geometry-shader segments) and points its point render mode (native points,
// triangulated squares, point-shader quads, geometry-shader points).
//
// Decision worth knowing: the 2-D stroker works in normalised device
// coordinates, so its output is mapped back to world space with the inverse
// of projection x view, computed in double precision once per change of
// those matrices. A singular projection x view cannot be mapped back: mode-80
// strokes are then skipped (one warning per process) instead of producing
// non-finite geometry. No GL calls; main thread, inside a flush.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "velumo/graphics/Matrix4.h"
#include "velumo/graphics/UShape.h"
#include "velumo/graphics/opengl/VertexListPool.h"

namespace velumo {

class PGraphics;

using DMat4 = std::array<double, 16>; // column-major, as Mat4

// UShape::shader_role values: which role program draws a prepared shape
inline constexpr uint8_t RENDER_MODE_PLAIN            = 0;
inline constexpr uint8_t RENDER_MODE_LINE             = 1;
inline constexpr uint8_t RENDER_MODE_POINT            = 2;
inline constexpr uint8_t RENDER_MODE_LINE_BARYCENTRIC = 3;
inline constexpr uint8_t RENDER_MODE_LINE_GEOMETRY    = 4;
inline constexpr uint8_t RENDER_MODE_POINT_GEOMETRY   = 5;
// a stroke left as submitted, to be converted by convert_pending_stroke when the renderer draws it
inline constexpr uint8_t RENDER_MODE_STROKE_PENDING   = 6;
// a 2-D stroke (or an instanced outline) whose triangles may cover a place twice where that would show (a
// translucent colour, or a blend mode that adds up; every stroke but a lone segment overlaps itself somewhere:
// inner corners, pieces, folds, crossings): drawn covering each sample once. Like every 2-D stroke the
// converter makes, it carries the box it covers on the canvas (UShape::canvas_box), so that strokes apart can
// share a draw call
inline constexpr uint8_t RENDER_MODE_STROKE_ONCE      = 7;

class RenderModeConverter {
public:
    bool       geometry_shader_available    = true;
    bool       point_shader_available       = true;
    bool       barycentric_shader_available = true;
    PGraphics* graphics                     = nullptr; // not owned; null: every operation does nothing
    Mat4       cached_projection{};
    Mat4       cached_view{};
    DMat4      inverse_view_projection_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool       inverse_valid    = false;
    bool       inverse_singular = false; // the cached projection x view has no inverse
    std::vector<UShape> stroke_pieces;
    // set by the renderer for each flush: mode-80 outlines of rects and 36-point ellipses may become
    // vertex-less outline records that its outline program draws with the stroker's own triangles
    bool                instanced_outlines = false;
    // set by the renderer for each flush: strokes of the 2-D, line-shader, barycentric and geometry-shader
    // modes are left as submitted (RENDER_MODE_STROKE_PENDING, in the list their conversion would go to),
    // so that the renderer converts them a bounded part at a time; transparent 2-D strokes only when
    // defer_transparent_triangles is set as well (their triangles are not sorted one by one)
    bool                defer_strokes               = false;
    bool                defer_transparent_triangles = false;
    // where the vertex lists that a conversion no longer needs go for reuse; null: they are freed
    VertexListPool*     spare_lists                 = nullptr;

    RenderModeConverter() = default;
    RenderModeConverter(const RenderModeConverter&)            = delete;
    RenderModeConverter& operator=(const RenderModeConverter&) = delete;

    // moves every shape out of `shapes` into the three lists
    void process_shapes_sorted(std::vector<UShape>& shapes, std::vector<UShape>& point_list,
                               std::vector<UShape>& line_list, std::vector<UShape>& other_list);
    void process_shapes_submission_order(std::vector<UShape>& shapes, std::vector<UShape>& list);

    void process_stroke_shape(std::vector<UShape>& triangle_list, std::vector<UShape>& line_list, UShape& shape);
    // converts a stroke that process_stroke_shape left pending, in the canvas's stroke render mode, appending
    // what the conversion makes of it (nothing, or one shape) to out
    void convert_pending_stroke(std::vector<UShape>& out, UShape& shape);
    void process_point_shape(std::vector<UShape>& triangle_list, std::vector<UShape>& point_list, UShape& shape);

    void convert_stroke_shape_for_geometry_shader(std::vector<UShape>& line_list, UShape& shape);
    void convert_stroke_shape_for_triangulate_2d(std::vector<UShape>& triangle_list, UShape& shape);
    // true when the stroke became an outline record: instance_kind 1 (rect) or 2 (ellipse) with filled
    // still false, instance_transform placing the unit shape, instance_color the stroke colour and
    // instance_uv_rect (half weight, clip depth, 1 for no joins, 0); its vertices are released
    bool convert_stroke_to_instanced_outline(UShape& shape);
    void convert_point_shape_for_geometry_shader(std::vector<UShape>& point_list, UShape& shape);
    void emit_stroke_shape_for_export(UShape& shape, int stroke_render_mode);
    // the conversion of one stroke in the given mode, into the list that mode draws from
    void convert_stroke_in_mode(std::vector<UShape>& triangle_list, std::vector<UShape>& line_list, UShape& shape,
                                int mode);

    // the inverse of the canvas's projection x view, brought up to date;
    // the identity (with inverse_singular set) when it has none
    const DMat4& inverse_view_projection();
};

// ---- conversions that need nothing of the converter --------------------------------
void process_stroke_shape_for_native(std::vector<UShape>& line_list, UShape& shape);
void convert_stroke_shape_for_line_shader(std::vector<UShape>& line_list, UShape& shape);
void convert_stroke_shape_for_barycentric_shader(std::vector<UShape>& line_list, UShape& shape);
void convert_stroke_shape_to_triangles_3D_tube(std::vector<UShape>& triangle_list, UShape& shape);
void convert_point_shape_for_triangulate(std::vector<UShape>& triangle_list, UShape& shape);
void convert_point_shape_for_point_shader(std::vector<UShape>& point_list, UShape& shape);

// the unit circle points of a 36-step ellipse, computed as PGraphics computes its table
const std::array<std::pair<float, float>, 36>& unit_circle_36();
// six point-shader vertices per point, centred on the model-transformed point
void                add_point_quads(const UShape& shape, std::vector<Vertex>& out);
std::vector<Vertex> triangulate_points(const std::vector<Vertex>& vertices, float point_size);
uint32_t            point_shader_vertex_estimate(const UShape& shape);
// false (inverse untouched) when the determinant is zero or not finite
bool                inverse_dmat4(const DMat4& matrix, DMat4& inverse);
// the depth-ordering centre: 1 bounding-box centre, 2 mean, otherwise (0, 0, 0)
std::array<float, 3> compute_shape_center(const std::vector<Vertex>& vertices, int centre_mode);

} // namespace velumo
