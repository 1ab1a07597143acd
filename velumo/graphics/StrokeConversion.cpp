// Stroke records to line strips and screen-space triangles; see
// StrokeConversion.h.
#include "velumo/graphics/StrokeConversion.h"

#include "velumo/graphics/FillConversion.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/tessellation/PolylineStroker.h"

#include <cmath>
#include <utility>

namespace velumo {

StrokeSettings stroke_settings_of(const UShape& shape) {
    StrokeSettings settings;
    settings.point_size                   = shape.point_size;
    settings.stroke_weight                = shape.stroke_weight;
    settings.stroke_join                  = shape.stroke_join;
    settings.stroke_cap                   = shape.stroke_cap;
    settings.stroke_join_round_resolution = shape.stroke_join_round_resolution;
    settings.stroke_cap_round_resolution  = shape.stroke_cap_round_resolution;
    settings.stroke_miter_limit_angle     = shape.stroke_miter_limit_angle;
    return settings;
}

void split_into_line_strips(const UShape& source, int count_per_piece, bool closed, const std::vector<Vertex>& vertices,
                            std::vector<UShape>& out) {
    // A count of 0 would divide by zero below, and a negative one would become a huge size_t.
    if (count_per_piece <= 0) return;
    const size_t per    = static_cast<size_t>(count_per_piece);
    // Integer division drops an incomplete last group: 8 vertices at 3 per piece give 2 pieces,
    // and the last 2 vertices are unused.
    const size_t pieces = vertices.size() / per;
    out.reserve(out.size() + pieces);
    for (size_t k = 0; k < pieces; ++k) {
        // Each piece starts from the record's defaults and receives only the fields assigned
        // below, so a field added to UShape reaches the pieces only if it is copied here too.
        UShape piece;
        piece.kind = LINE_STRIP;
        piece.vertices.assign(vertices.begin() + static_cast<std::ptrdiff_t>(k * per),
                              vertices.begin() + static_cast<std::ptrdiff_t>((k + 1) * per));
        piece.closed                       = closed;
        piece.point_size                   = source.point_size;
        piece.stroke_weight                = source.stroke_weight;
        piece.stroke_join                  = source.stroke_join;
        piece.stroke_cap                   = source.stroke_cap;
        piece.stroke_join_round_resolution = source.stroke_join_round_resolution;
        piece.stroke_cap_round_resolution  = source.stroke_cap_round_resolution;
        piece.stroke_miter_limit_angle     = source.stroke_miter_limit_angle;
        piece.filled                       = source.filled;
        piece.model_matrix                 = source.model_matrix;
        piece.transparent                  = source.transparent;
        piece.texture_id                   = source.texture_id;
        out.push_back(std::move(piece));
    }
}

void convert_stroke_shape_to_line_strips(UShape& shape, std::vector<UShape>& out) {
    // This is a reference into the shape, which therefore must not be an element of out: growing
    // out could move the elements and leave the reference dangling.
    const std::vector<Vertex>& v = shape.vertices;
    const size_t               n = v.size();
    if (n == 0) return;
    switch (shape.kind) {
        case TRIANGLES: split_into_line_strips(shape, 3, true, v, out); return;
        case TRIANGLE_STRIP: {
            const std::vector<Vertex> triangles = strip_to_triangle_list(v);
            split_into_line_strips(shape, 3, true, triangles, out);
            return;
        }
        case TRIANGLE_FAN: {
            std::vector<Vertex> triangles;
            // The guard keeps the unsigned n - 2 from wrapping into an enormous reservation when
            // the fan has fewer than two vertices.
            if (n > 2) {
                triangles.reserve(3 * (n - 2));
                // Each triangle joins the first vertex to two neighbours on the rim. Five vertices
                // give (0, 1, 2), (0, 2, 3) and (0, 3, 4), which fills the 3 * (5 - 2) = 9
                // reserved places.
                for (size_t i = 1; i + 1 < n; ++i) {
                    triangles.push_back(v[0]);
                    triangles.push_back(v[i]);
                    triangles.push_back(v[i + 1]);
                }
            }
            split_into_line_strips(shape, 3, true, triangles, out);
            return;
        }
        case QUADS: split_into_line_strips(shape, 4, true, v, out); return;
        case QUAD_STRIP: {
            std::vector<Vertex> quads;
            if (n > 3) {
                // Every two vertices after the first pair add a quad: 6 vertices give (6 - 2) / 2
                // = 2 quads and 8 entries. With 7 the count is the same and the odd vertex is
                // dropped.
                quads.reserve(4 * ((n - 2) / 2));
                for (size_t i = 0; i + 3 < n; i += 2) {
                    quads.push_back(v[i]);
                    quads.push_back(v[i + 1]);
                    // The far pair is taken in reverse so that the closed strip walks round the
                    // quad; in stored order two of its sides would be the diagonals.
                    quads.push_back(v[i + 3]);
                    quads.push_back(v[i + 2]);
                }
            }
            split_into_line_strips(shape, 4, true, quads, out);
            return;
        }
        case LINES: split_into_line_strips(shape, 2, false, v, out); return;
        default:
            // The kind is set before the move so that the record handed to out already carries it.
            // The local reference v must not be read for the old vertices after the move.
            shape.kind = LINE_STRIP;
            out.push_back(std::move(shape));
            shape.vertices.clear(); // a moved-from vector is only promised to be valid
            return;
    }
}

float stroke_depth(const Mat4& mvp, const std::vector<Vertex>& vertices) {
    float depth_sum = 0.0f;
    for (const Vertex& vertex : vertices) {
        const float* p = vertex.position;
        float        clip[4];
        transform_point_mat4(mvp, p[0], p[1], p[2], p[3], clip);
        // A point with w = 0 has no finite projection, so the division is skipped for it.
        if (clip[3] != 0.0f) depth_sum += clip[2] / clip[3];
    }
    // The empty test avoids dividing zero by zero. The small offset brings the stroke towards the
    // viewer, so a mean of 0.5 becomes 0.4999.
    return vertices.empty() ? -0.0001f : depth_sum / static_cast<float>(vertices.size()) - 0.0001f;
}

void convert_stroke_shape_to_triangles_2d(const PGraphics& graphics, const Mat4& model_matrix,
                                          const std::vector<Vertex>& vertices, const StrokeSettings& settings,
                                          bool closed, std::vector<Vertex>& out) {
    const float width  = graphics.width;
    const float height = graphics.height;
    // An infinite size would pass the comparison with 0, so it needs its own test; NaN fails both.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return;

    Vertex prototype;
    if (!vertices.empty()) prototype = vertices.front();

    Mat4 mvp;
    multiply_mat4(mvp, graphics.projection_matrix, graphics.view_matrix);
    // The matrix is both the output and the left operand here, so multiply_mat4 has to read its
    // operands before it overwrites them.
    multiply_mat4(mvp, mvp, model_matrix);

    // screen points: pixels of the truncated size, y growing downwards
    const float              W = std::trunc(width);
    const float              H = std::trunc(height);
    const float depth = stroke_depth(mvp, vertices);
    // One NaN or infinite z / w carries through the sum, so a single such point drops the whole
    // stroke.
    if (!std::isfinite(depth)) return; // a stroke with no depth is not drawn
    std::vector<StrokePoint> screen;
    screen.reserve(vertices.size());
    for (const Vertex& vertex : vertices) {
        const float* p = vertex.position;
        float        clip[4];
        transform_point_mat4(mvp, p[0], p[1], p[2], 1.0f, clip);
        if (clip[3] != 0.0f) {
            // The perspective divide gives -1 to 1, which is mapped to pixels with y flipped:
            // (0.5, 0.5) on an 800 x 600 surface lands at (600, 150).
            screen.push_back({((clip[0] / clip[3]) * 0.5f + 0.5f) * W, (1.0f - ((clip[1] / clip[3]) * 0.5f + 0.5f)) * H});
        } else {
            // The placeholder, just outside the top left corner, keeps one screen point for each
            // input vertex.
            screen.push_back({-1.0f, -1.0f});
        }
    }

    std::vector<StrokePoint> triangles;
    // Widening happens after the perspective divide, so the weight counts in pixels and a stroke
    // does not get thinner with distance.
    stroke_polyline_2d(screen, closed, settings.stroke_join, settings.stroke_cap, triangles, settings.stroke_weight,
                       settings.stroke_join_round_resolution, settings.stroke_cap_round_resolution,
                       settings.stroke_miter_limit_angle);

    const float to_unit_x = 1.0f / width;
    const float to_unit_y = 1.0f / height;
    out.reserve(out.size() + triangles.size());
    for (const StrokePoint& point : triangles) {
        Vertex vertex;
        // This reverses the pixel mapping: on an 800 x 600 surface the point (600, 150) returns to
        // (0.5, 0.5).
        vertex.position[0] = point.x * to_unit_x * 2.0f - 1.0f;
        vertex.position[1] = 1.0f - point.y * to_unit_y * 2.0f;
        vertex.position[2] = depth;
        // With w = 1 the perspective divide changes nothing, so these positions must be drawn
        // without applying the model, view or projection matrix again.
        vertex.position[3] = 1.0f;
        for (int k = 0; k < 4; ++k) {
            // The stroker returns bare points with no link to an input vertex, so colour changes
            // along the outline are not carried over. Vertex fields not set in this loop keep
            // their defaults.
            vertex.normal[k] = prototype.normal[k];
            vertex.color[k]  = prototype.color[k];
        }
        out.push_back(vertex);
    }
}

} // namespace velumo
