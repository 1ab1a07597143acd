// Stroke conversion: stroke records cut into line-strip records (which
// vertices, which flags, which members travel), and line strips widened into
// clip-space triangles through the screen (pixel widths, the depth, the
// template colour and normal, degenerate projections and bad numbers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "RecordingRenderer.h"
#include "velumo/graphics/StrokeConversion.h"
#include "velumo/graphics/tessellation/PolylineStroker.h"

using namespace velumo;
using velumo_test::TestGraphics;

namespace {

// Vertex i sits at (i, 10 i, 0) with colour (i / 10, 0.5, 1 - i / 10, 1),
// normal (0, 0, i, 0) and texture coordinate (i, -i, 0), so that every copy
// can be traced back to its source.
Vertex numbered(int i) {
    Vertex v;
    v.position[0] = static_cast<float>(i);
    v.position[1] = static_cast<float>(10 * i);
    v.color[0]    = static_cast<float>(i) / 10.0f;
    v.color[1]    = 0.5f;
    v.color[2]    = 1.0f - static_cast<float>(i) / 10.0f;
    v.color[3]    = 1.0f;
    v.normal[2]   = static_cast<float>(i);
    v.tex_coord[0] = static_cast<float>(i);
    v.tex_coord[1] = static_cast<float>(-i);
    return v;
}

// The closed flag stays at the record's default here. Tests in which the caller's flag matters set
// it themselves after this call.
UShape stroke_shape(int kind, int count) {
    UShape shape;
    shape.kind   = kind;
    shape.filled = false;
    for (int i = 0; i < count; ++i) shape.vertices.push_back(numbered(i));
    return shape;
}

// A byte comparison covers all members at once, including those numbered() leaves at their
// defaults. It is stricter than comparing floats, since 0.0 and -0.0 differ, so a vertex has to be
// copied and not recomputed.
bool same_vertex(const Vertex& a, const Vertex& b) { return std::memcmp(&a, &b, sizeof(Vertex)) == 0; }

// the source vertex numbers of a record's vertices
std::vector<int> numbers_of(const UShape& record) {
    // The x position gives the source number, and the vertex is then rebuilt with numbered() and
    // compared. The returned list therefore checks the order, while the expectation inside the
    // loop checks that nothing else in the vertex changed. It only works on vertices made by
    // numbered() and not moved since.
    std::vector<int> out;
    for (const Vertex& v : record.vertices) {
        const int i = static_cast<int>(v.position[0]);
        EXPECT_TRUE(same_vertex(v, numbered(i))) << "vertex " << i << " changed on the way";
        out.push_back(i);
    }
    return out;
}

// The shape is taken by value because the conversion may move the vertices out of its input. Tests
// that look at the input afterwards call the conversion directly instead.
std::vector<UShape> line_strips_of(UShape shape) {
    std::vector<UShape> out;
    convert_stroke_shape_to_line_strips(shape, out);
    return out;
}

// The fill conversion's strip_to_triangle_list (triangle t is (t, t+1, t+2)
// when t is even, (t+1, t, t+2) when odd), standing in for the real one
// until it is handed over.
double clip_area(const std::vector<Vertex>& triangles) {
    // Sums half the absolute cross product of each complete group of three vertices, in x and y
    // only. Taking the absolute value keeps triangles of opposite winding from cancelling, and
    // areas that overlap are counted once per triangle. The sum equals the outline's area only
    // when its triangles do not overlap.
    double sum = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const float* a = triangles[i].position;
        const float* b = triangles[i + 1].position;
        const float* c = triangles[i + 2].position;
        sum += 0.5 * std::fabs((static_cast<double>(b[0]) - a[0]) * (static_cast<double>(c[1]) - a[1]) -
                               (static_cast<double>(c[0]) - a[0]) * (static_cast<double>(b[1]) - a[1]));
    }
    return sum;
}

Vertex at(float x, float y, float z) {
    Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    return v;
}

// Bevel joins and butt caps are the defaults because butt caps add no length: a straight line then
// ends exactly at its end points, and its bounds can be worked out by hand. The round resolutions
// and the miter limit keep the defaults of StrokeSettings.
StrokeSettings weight(float w, int join = STROKE_JOIN_BEVEL, int cap = STROKE_CAP_BUTT) {
    StrokeSettings settings;
    settings.stroke_weight = w;
    settings.stroke_join   = join;
    settings.stroke_cap    = cap;
    return settings;
}

// The limits start inside out, so the first vertex replaces all four. For an empty list xmin stays
// above xmax.
struct Bounds {
    float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
};
Bounds bounds_of(const std::vector<Vertex>& vertices) {
    Bounds b;
    for (const Vertex& v : vertices) {
        b.xmin = std::min(b.xmin, v.position[0]);
        b.xmax = std::max(b.xmax, v.position[0]);
        b.ymin = std::min(b.ymin, v.position[1]);
        b.ymax = std::max(b.ymax, v.position[1]);
    }
    return b;
}

// A 200 x 100 surface with identity view and projection.
struct Surface : TestGraphics {
    // With both matrices the identity, a point's model coordinates are its clip coordinates. Clip
    // space is 2 units across, so one unit is 100 pixels in x but 50 in y, and the same pixel
    // width gives different clip widths along the two axes.
    Surface() : TestGraphics(200, 100, false) {
        view_matrix       = mat4_identity();
        projection_matrix = mat4_identity();
    }
};

} // namespace

// ---- line strips ---------------------------------------------------------------

TEST(StrokeLineStrips, TrianglesBecomeClosedThreeVertexStrips) {
    // Seven vertices hold two whole groups of three. The strips keep three vertices each, and the
    // edge back to the first is expressed by the closed flag, not by a repeated vertex.
    const std::vector<UShape> out = line_strips_of(stroke_shape(TRIANGLES, 7));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(numbers_of(out[0]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(numbers_of(out[1]), (std::vector<int>{3, 4, 5})); // the seventh is dropped
    for (const UShape& r : out) {
        EXPECT_EQ(r.kind, LINE_STRIP);
        EXPECT_TRUE(r.closed);
    }
}

TEST(StrokeLineStrips, LinesBecomeOpenTwoVertexStrips) {
    // Five vertices make two pairs, and the fifth has no partner, so it is dropped.
    UShape shape  = stroke_shape(LINES, 5);
    shape.closed  = true; // not what decides: lines are open
    const auto out = line_strips_of(shape);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(numbers_of(out[0]), (std::vector<int>{0, 1}));
    EXPECT_EQ(numbers_of(out[1]), (std::vector<int>{2, 3}));
    EXPECT_FALSE(out[0].closed);
    EXPECT_FALSE(out[1].closed);
}

TEST(StrokeLineStrips, QuadsAndQuadStrips) {
    // Six vertices hold one whole quad; vertices 4 and 5 are left over and dropped.
    const auto quads = line_strips_of(stroke_shape(QUADS, 6));
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(numbers_of(quads[0]), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(quads[0].closed);
    // Each quad after the first needs two more vertices, so 6 and 7 vertices both give two quads.
    // The second starts at vertex 2 and takes 2, 3, 5, 4: the last pair is swapped so that the
    // outline runs round the quad instead of crossing itself.
    for (int count : {6, 7}) {
        const auto strip = line_strips_of(stroke_shape(QUAD_STRIP, count));
        ASSERT_EQ(strip.size(), 2u) << count;
        EXPECT_EQ(numbers_of(strip[0]), (std::vector<int>{0, 1, 3, 2}));
        EXPECT_EQ(numbers_of(strip[1]), (std::vector<int>{2, 3, 5, 4}));
        EXPECT_TRUE(strip[1].closed);
    }
    EXPECT_TRUE(line_strips_of(stroke_shape(QUAD_STRIP, 3)).empty());
    EXPECT_TRUE(line_strips_of(stroke_shape(QUADS, 3)).empty());
}

TEST(StrokeLineStrips, TriangleFansBecomeOneOutlinePerTriangle) {
    // Each triangle joins vertex 0 to two neighbouring vertices, so n vertices give n - 2
    // outlines, here 4 - 2 = 2. The inner edge 0-2 is part of both outlines.
    const auto out = line_strips_of(stroke_shape(TRIANGLE_FAN, 4));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(numbers_of(out[0]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(numbers_of(out[1]), (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(out[1].closed);
    EXPECT_TRUE(line_strips_of(stroke_shape(TRIANGLE_FAN, 2)).empty());
}

TEST(StrokeLineStrips, TriangleStripsAreCutIntoTheStripsTriangles) {
    // Five vertices give 5 - 2 = 3 triangles. The odd one is listed as (2, 1, 3) and not (1, 2,
    // 3), which gives it the same winding as its neighbours.
    const auto out = line_strips_of(stroke_shape(TRIANGLE_STRIP, 5));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(numbers_of(out[0]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(numbers_of(out[1]), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(numbers_of(out[2]), (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(out[2].closed);
}

TEST(StrokeLineStrips, OtherKindsAreMovedWholeAsOneLineStrip) {
    // 99 stands for a kind the conversion does not know, which has to take the same path as a
    // polygon.
    for (int kind : {POLYGON, POINTS, LINE_STRIP, LINE_LOOP, 99}) {
        SCOPED_TRACE(kind);
        for (bool closed : {false, true}) {
            UShape shape             = stroke_shape(kind, 5);
            shape.closed             = closed;
            shape.draw_kind          = POINTS;
            shape.lights_enabled     = true;
            shape.light_index        = 3;
            shape.texture_id         = 7;
            shape.canvas_box[2]        = 4.0f;
            shape.shader_role        = 2;
            shape.stroke_weight      = 9.0f;
            std::vector<UShape> out;
            // Called directly, not through line_strips_of, because the checks at the end look at
            // what is left of the input.
            convert_stroke_shape_to_line_strips(shape, out);
            ASSERT_EQ(out.size(), 1u);
            const UShape& r = out[0];
            EXPECT_EQ(r.kind, LINE_STRIP);
            EXPECT_EQ(r.closed, closed);
            EXPECT_EQ(numbers_of(r), (std::vector<int>{0, 1, 2, 3, 4}));
            EXPECT_EQ(r.draw_kind, POINTS); // every other member is copied
            EXPECT_TRUE(r.lights_enabled);
            EXPECT_EQ(r.light_index, 3);
            EXPECT_EQ(r.texture_id, 7);
            EXPECT_EQ(r.canvas_box[2], 4.0f);
            EXPECT_EQ(r.shader_role, 2);
            EXPECT_EQ(r.stroke_weight, 9.0f);
            EXPECT_TRUE(shape.vertices.empty()); // the input is left empty
            // The input's kind changes as well: the record is rewritten as a line strip and its
            // vertices go to the output. A caller that still needs the vertices must copy them
            // beforehand.
            EXPECT_EQ(shape.kind, LINE_STRIP);
        }
    }
}

TEST(StrokeLineStrips, PiecesStartFreshAndCopyTheStrokeMembers) {
    // The members are set to recognisable values so that the checks below can tell two groups
    // apart: those a piece takes from its source, and those it leaves as in a new record. This
    // differs from the whole-record path above, where light_index, canvas_box and shader_role do
    // travel.
    UShape source                       = stroke_shape(TRIANGLES, 3);
    source.draw_kind                    = POINTS;
    source.lights_enabled               = true;
    source.light_index                  = 5;
    source.shader                       = reinterpret_cast<PShader*>(0x40); // never dereferenced
    source.vertex_buffer                = reinterpret_cast<VertexBuffer*>(0x80);
    source.closed_primitive_3d          = true;
    source.canvas_box[0]                  = 1.0f;
    source.instance_kind                = INSTANCE_UNIT_ELLIPSE;
    source.instance_color[0]            = 0.25f;
    source.instance_transform[12]       = 3.0f;
    source.instance_uv_rect[2]          = 0.5f;
    source.shader_role                  = 4;
    source.point_size                   = 4.0f;
    source.stroke_weight                = 6.0f;
    source.stroke_join                  = STROKE_JOIN_ROUND;
    source.stroke_cap                   = STROKE_CAP_SQUARE;
    source.stroke_join_round_resolution = 0.1f;
    source.stroke_cap_round_resolution  = 0.2f;
    source.stroke_miter_limit_angle     = 120.0f;
    source.model_matrix[13]             = 8.0f;
    source.transparent                  = true;
    source.texture_id                   = 11;
    // The vector starts with one default record, so the piece made from the three vertices must
    // arrive at index 1.
    std::vector<UShape> out(1); // appended to, not cleared
    split_into_line_strips(source, 3, true, source.vertices, out);
    ASSERT_EQ(out.size(), 2u);
    const UShape& r = out[1];
    // A default-constructed record supplies the expected instance transform, so the check follows
    // the default whatever it is.
    const UShape  fresh;
    EXPECT_EQ(r.draw_kind, SHAPE_KIND_NONE);
    EXPECT_FALSE(r.lights_enabled);
    EXPECT_EQ(r.light_index, 0);
    EXPECT_EQ(r.shader, nullptr);
    EXPECT_EQ(r.vertex_buffer, nullptr);
    EXPECT_FALSE(r.closed_primitive_3d);
    EXPECT_EQ(r.canvas_box[0], 0.0f);
    EXPECT_EQ(r.instance_kind, INSTANCE_NONE);
    EXPECT_EQ(r.instance_color[0], 1.0f);
    EXPECT_EQ(r.instance_transform, fresh.instance_transform);
    EXPECT_EQ(r.instance_uv_rect[2], 1.0f);
    EXPECT_EQ(r.shader_role, 0);
    // From here on come the members that travel: the point size, the stroke settings, the model
    // matrix, the transparency and the texture. Only filled is compared with a fixed value, as a
    // piece is a stroke record.
    EXPECT_EQ(r.point_size, 4.0f);
    EXPECT_EQ(r.stroke_weight, 6.0f);
    EXPECT_EQ(r.stroke_join, STROKE_JOIN_ROUND);
    EXPECT_EQ(r.stroke_cap, STROKE_CAP_SQUARE);
    EXPECT_EQ(r.stroke_join_round_resolution, 0.1f);
    EXPECT_EQ(r.stroke_cap_round_resolution, 0.2f);
    EXPECT_EQ(r.stroke_miter_limit_angle, 120.0f);
    EXPECT_FALSE(r.filled);
    EXPECT_EQ(r.model_matrix, source.model_matrix);
    EXPECT_TRUE(r.transparent);
    EXPECT_EQ(r.texture_id, 11);
    EXPECT_GE(out.capacity(), 2u);

    // Reads the settings back from a finished piece. This is the link between the two conversions:
    // the widening step takes StrokeSettings and not a record, so a setting lost while cutting
    // would be lost here too.
    const StrokeSettings settings = stroke_settings_of(r);
    EXPECT_EQ(settings.stroke_weight, 6.0f);
    EXPECT_EQ(settings.stroke_cap, STROKE_CAP_SQUARE);
    EXPECT_EQ(settings.stroke_miter_limit_angle, 120.0f);
}

TEST(StrokeLineStrips, AnEmptyShapeGivesNothing) {
    // With no vertices the kind stays POLYGON, whereas a polygon that has vertices is left as
    // LINE_STRIP. The empty case therefore leaves the input's kind alone and appends no record.
    UShape              shape = stroke_shape(POLYGON, 0);
    std::vector<UShape> out;
    convert_stroke_shape_to_line_strips(shape, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(shape.kind, POLYGON);
}

// ---- screen-space triangles ------------------------------------------------------

TEST(StrokeTriangles2D, WidthIsInPixelsAndTheResultInClipSpace) {
    Surface g;
    // clip x from -0.5 to 0.5 is 100 pixels; 10 pixels of width are 0.2 in
    // clip y on a surface 100 pixels high
    std::vector<Vertex> line{at(-0.5f, 0, 0), at(0.5f, 0, 0)};
    // The two ends get different colours, and only the first gets this normal. Blending along the
    // line, or taking the last vertex as the template, would show up in the checks below.
    line[0].color[0]  = 0.25f;
    line[0].normal[1] = 1.0f;
    line[1].color[0]  = 0.75f;
    std::vector<Vertex> out;
    convert_stroke_shape_to_triangles_2d(g, mat4_identity(), line, weight(10), false, out);
    // One segment with butt caps is a single rectangle, that is two triangles or six vertices.
    ASSERT_EQ(out.size(), 6u);
    EXPECT_NEAR(clip_area(out), 1.0 * 0.2, 1e-6);
    const Bounds b = bounds_of(out);
    EXPECT_NEAR(b.xmin, -0.5f, 1e-6);
    EXPECT_NEAR(b.xmax, 0.5f, 1e-6);
    // Half of the 10 pixels lies on each side of the line: 5 / 100 * 2 = 0.1 in clip y.
    EXPECT_NEAR(b.ymin, -0.1f, 1e-6);
    EXPECT_NEAR(b.ymax, 0.1f, 1e-6);
    for (const Vertex& v : out) {
        EXPECT_FLOAT_EQ(v.position[2], -0.0001f);
        EXPECT_EQ(v.position[3], 1.0f);
        EXPECT_EQ(v.color[0], 0.25f); // the first vertex's colour and normal
        EXPECT_EQ(v.normal[1], 1.0f);
        EXPECT_EQ(v.tex_coord[0], 0.0f);
        EXPECT_EQ(v.transform_id, 0);
        EXPECT_EQ(v.user_data, 0);
    }
    // the quads' winding survives the flip to clip space: counter-clockwise
    for (size_t i = 0; i < out.size(); i += 3) {
        // The cross product of two edges from the first corner is positive for a counter-clockwise
        // triangle. Screen y runs down and clip y runs up, so the mapping back mirrors the
        // triangles and reverses their winding.
        const float* a = out[i].position;
        const float* c1 = out[i + 1].position;
        const float* c2 = out[i + 2].position;
        EXPECT_GT((c1[0] - a[0]) * (c2[1] - a[1]) - (c2[0] - a[0]) * (c1[1] - a[1]), 0.0f);
    }
}

TEST(StrokeTriangles2D, TheModelMatrixMovesPointsButNotTheWidth) {
    Surface g;
    // Scaling by 2 puts the ends at -1 and 1, so the length is 2.0 while the width stays 10
    // pixels, or 0.2. A width that scaled along would give an area of 0.8 instead of 0.4.
    Mat4    model = mat4_identity();
    scale_mat4(model, 2, 2, 2);
    std::vector<Vertex> out;
    convert_stroke_shape_to_triangles_2d(g, model, {at(-0.5f, 0, 0), at(0.5f, 0, 0)}, weight(10), false, out);
    EXPECT_NEAR(clip_area(out), 2.0 * 0.2, 1e-6);
    // the view and projection apply too: projection x view x model
    g.view_matrix = mat4_identity();
    // The view moves the left end from -0.5 to -0.5 + 0.25 = -0.25.
    translate_mat4(g.view_matrix, 0.25f, 0, 0);
    std::vector<Vertex> moved;
    convert_stroke_shape_to_triangles_2d(g, mat4_identity(), {at(-0.5f, 0, 0), at(0.5f, 0, 0)}, weight(10), false,
                                         moved);
    EXPECT_NEAR(bounds_of(moved).xmin, -0.25f, 1e-6);
}

TEST(StrokeTriangles2D, TheOriginIsTheMiddleOfTheSurface) {
    Surface g;
    // (0, 0, 0) is the screen point (100, 50): a round cap of radius 5 pixels
    // round it reaches 5 pixels left of it, clip x -0.05
    StrokeSettings round_cap              = weight(10, STROKE_JOIN_BEVEL, STROKE_CAP_ROUND);
    // The cap's extent is exact only if its arc has a point on the line's axis. Steps of 45
    // degrees over the half circle put one there; a step that missed it would leave the cap short
    // of the 5 pixels checked below.
    round_cap.stroke_cap_round_resolution = 0.78539816f; // 45 degrees: a point straight ahead
    std::vector<Vertex> out;
    convert_stroke_shape_to_triangles_2d(g, mat4_identity(), {at(0, 0, 0), at(0.5f, 0, 0)}, round_cap, false, out);
    const Bounds b = bounds_of(out);
    EXPECT_NEAR(b.xmin, -0.05f, 1e-5);
    EXPECT_NEAR(b.ymax, 0.1f, 1e-5);
    // The cap at the far end adds the same 5 pixels: 0.5 + 5 / 200 * 2 = 0.55.
    EXPECT_NEAR(b.xmax, 0.55f, 1e-5);
}

TEST(StrokeTriangles2D, DepthIsTheAverageClipDepthJustInFront) {
    Surface             g;
    std::vector<Vertex> out;
    convert_stroke_shape_to_triangles_2d(g, mat4_identity(), {at(-0.5f, 0, 0.2f), at(0.5f, 0, 0.4f)}, weight(4), false,
                                         out);
    ASSERT_FALSE(out.empty());
    // The whole stroke lies at one depth, (0.2 + 0.4) / 2 = 0.3, less the small offset. The depth
    // does not slope from one end to the other.
    for (const Vertex& v : out) EXPECT_FLOAT_EQ(v.position[2], 0.3f - 0.0001f);
}

TEST(StrokeTriangles2D, APointWithNoClipWIsTheScreenPointMinusOne) {
    Surface g;
    // a projection whose clip w is -z: (0, 0, 0) gets w = 0
    g.projection_matrix     = mat4_identity();
    g.projection_matrix[11] = -1.0f; // row 3, column 2
    // Without this zero, w would be 1 - z, and the first point would get w = 1 and project
    // normally.
    g.projection_matrix[15] = 0.0f;
    std::vector<Vertex> out;
    // The second point has z = -1 and so w = 1. It stays at clip (0.5, 0.5), which is the pixel
    // ((0.5 + 1) / 2 * 200, (1 - 0.5) / 2 * 100) = (150, 25).
    convert_stroke_shape_to_triangles_2d(g, mat4_identity(), {at(0, 0, 0), at(0.5f, 0.5f, -1)}, weight(6), false, out);
    ASSERT_FALSE(out.empty());
    // the second point is on the screen at (150, 25); the first at (-1, -1)
    std::vector<StrokePoint> expected;
    // The expected triangles come from the stroker itself, fed with the two screen points. The
    // comparison thus tests the projection and the way back to clip space, independently of how
    // the stroker builds its triangles.
    stroke_polyline_2d({{-1, -1}, {150, 25}}, false, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT, expected, 6,
                       DEFAULT_ROUND_RESOLUTION, DEFAULT_ROUND_RESOLUTION, DEFAULT_MITER_LIMIT_ANGLE);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // The way back undoes the screen mapping: pixel (150, 25) gives x = 150 / 200 * 2 - 1 =
        // 0.5 and y = 1 - 25 / 100 * 2 = 0.5.
        EXPECT_FLOAT_EQ(out[i].position[0], expected[i].x * (1.0f / 200) * 2 - 1);
        EXPECT_FLOAT_EQ(out[i].position[1], 1 - expected[i].y * (1.0f / 100) * 2);
        // only the second point has a depth (-1), but both count in the divisor
        EXPECT_FLOAT_EQ(out[i].position[2], -0.5f - 0.0001f);
    }
}

TEST(StrokeTriangles2D, ClosedOutlinesAndAppending) {
    Surface             g;
    // Two vertices are already there. Since the result is appended, whole triangles are counted
    // only after taking them off.
    std::vector<Vertex> out(2);
    convert_stroke_shape_to_triangles_2d(g, mat4_identity(), {at(-0.5f, -0.5f, 0), at(0.5f, -0.5f, 0), at(0.5f, 0.5f, 0)},
                                         weight(4, STROKE_JOIN_MITER), true, out);
    ASSERT_GT(out.size(), 2u);
    EXPECT_EQ((out.size() - 2) % 3, 0u);
    EXPECT_GE(out.capacity(), out.size());
}

TEST(StrokeTriangles2D, LineStripsOfAShapeAllBecomeTriangles) {
    Surface g;
    // After the mapping below, vertex i lies at i / 10 - 0.25 in both x and y, so the three points
    // of each triangle are on one straight line. The closed outline runs back over itself, a case
    // where joins have no ordinary corner, and must still give finite triangles.
    UShape  shape        = stroke_shape(TRIANGLES, 6);
    shape.stroke_weight  = 3;
    for (Vertex& v : shape.vertices) {
        v.position[0] = v.position[0] / 10.0f - 0.25f; // into the clip square
        v.position[1] = v.position[1] / 100.0f - 0.25f;
    }
    std::vector<UShape> strips;
    convert_stroke_shape_to_line_strips(shape, strips);
    ASSERT_EQ(strips.size(), 2u);
    for (const UShape& strip : strips) {
        std::vector<Vertex> out;
        convert_stroke_shape_to_triangles_2d(g, shape.model_matrix, strip.vertices, stroke_settings_of(strip),
                                             strip.closed, out);
        EXPECT_FALSE(out.empty());
        for (const Vertex& v : out) {
            EXPECT_TRUE(std::isfinite(v.position[0]) && std::isfinite(v.position[1]));
            // The colour comes from the first vertex of each strip, not of the whole shape: 0 for
            // the first triangle and 0.3 for the second, which starts at vertex 3.
            EXPECT_EQ(v.color[0], strip.vertices[0].color[0]);
        }
    }
}

TEST(StrokeTriangles2D, NothingForBadNumbersEmptyOutlinesOrNoSurface) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Surface     g;
    // In order: no points, a single point, a bad x, a bad y and a bad z. The last matters although
    // z does not move the point on screen here, because it would spoil the averaged depth of the
    // whole stroke.
    for (const std::vector<Vertex>& outline :
         {std::vector<Vertex>{}, {at(0, 0, 0)}, {at(nan, 0, 0), at(0.5f, 0, 0)}, {at(0, inf, 0), at(0.5f, 0, 0)},
          {at(0, 0, nan), at(0.5f, 0, 0)}}) {
        // Round caps are tried too, since a cap could otherwise turn a single point into a dot.
        for (int cap : {STROKE_CAP_BUTT, STROKE_CAP_ROUND}) {
            std::vector<Vertex> out;
            convert_stroke_shape_to_triangles_2d(g, mat4_identity(), outline, weight(4, STROKE_JOIN_ROUND, cap), false,
                                                 out);
            EXPECT_TRUE(out.empty());
        }
    }
    // matrices full of bad numbers
    Surface broken;
    broken.projection_matrix.fill(nan);
    std::vector<Vertex> out;
    convert_stroke_shape_to_triangles_2d(broken, mat4_identity(), {at(0, 0, 0), at(0.5f, 0, 0)}, weight(4), true, out);
    EXPECT_TRUE(out.empty());
    // a surface far larger than an int still converts (no overflow on the way)
    TestGraphics huge(3e30f, 100, false);
    huge.view_matrix       = mat4_identity();
    huge.projection_matrix = mat4_identity();
    std::vector<Vertex> wide;
    // Clip x 0.5 lies at pixel 0.75 * 3e30 = 2.25e30, far beyond what an int can hold, so the
    // pixel positions have to stay in floating point.
    convert_stroke_shape_to_triangles_2d(huge, mat4_identity(), {at(0, 0, 0), at(0.5f, 0, 0)}, weight(4), false, wide);
    for (const Vertex& v : wide) EXPECT_TRUE(std::isfinite(v.position[0]) && std::isfinite(v.position[1]));
    // Only the width is bad and the height stays 100, so one unusable dimension is enough to give
    // nothing. The way back to clip space divides by the width, which rules out zero in
    // particular.
    for (float size : {0.0f, -5.0f, nan, inf}) {
        TestGraphics none(size, 100, false);
        none.view_matrix       = mat4_identity();
        none.projection_matrix = mat4_identity();
        std::vector<Vertex> nothing;
        convert_stroke_shape_to_triangles_2d(none, mat4_identity(), {at(0, 0, 0), at(0.5f, 0, 0)}, weight(4), false,
                                             nothing);
        EXPECT_TRUE(nothing.empty()) << size;
    }
}
