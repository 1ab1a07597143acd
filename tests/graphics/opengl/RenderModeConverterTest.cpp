// What the render-mode converter makes of strokes and points in each mode,
// without a context: the geometry, the render-mode byte and draw-kind
// override that pick the role program, and the list each shape lands in.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/LogCapture.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/StrokeConversion.h"
#include "velumo/graphics/opengl/RenderModeConverter.h"

namespace velumo_test {
namespace {

using namespace velumo;

// The tests set modes on the canvas and shape state, pass a shape through run(), and look at the
// list it landed in. No GL call is needed, as the converter's output is plain vertex data.
class RenderModeConverterTest : public ::testing::Test {
protected:
    // Declared first, so it is already capturing while the canvas and the converter are built and
    // still is when they are destroyed.
    LogCapture          log;
    PGraphics           canvas{true};
    RenderModeConverter converter;
    // The converter appends to these lists and does not empty them: several run() calls in one
    // test add up, and a test that looks at element 0 in a loop has to clear the list itself.
    std::vector<UShape> points, lines, others;

    // The size comes before reset_matrices(), so that the matrices are set up with 100 x 80 in
    // place; the box tests turn clip positions back into pixels with these numbers.
    void SetUp() override {
        canvas.width  = 100;
        canvas.height = 80;
        canvas.reset_matrices();
        // The converter keeps a pointer, so changes a test makes to the canvas later on, such as
        // its modes or projection, apply to the next run().
        converter.graphics = &canvas;
    }

    static UShape shape_of(int kind, const std::vector<std::array<float, 3>>& ps, bool filled = false) {
        UShape shape;
        shape.kind   = kind;
        shape.filled = filled;
        for (const auto& p : ps) {
            Vertex v;
            v.position[0] = p[0];
            v.position[1] = p[1];
            v.position[2] = p[2];
            v.color[3]    = 1.0f;
            // An arbitrary mark that lets a test see whether a converted vertex still carries the
            // transform of its source.
            v.transform_id = 7;
            shape.vertices.push_back(v);
        }
        return shape;
    }
    // Takes the shape by value: a test can go on using its own copy after the call, while this one
    // is moved into a batch of one.
    void run(UShape shape) {
        std::vector<UShape> in;
        in.push_back(std::move(shape));
        converter.process_shapes_sorted(in, points, lines, others);
    }
};

TEST_F(RenderModeConverterTest, BarycentricSignsSegmentsAndCentres) {
    canvas.stroke_render_mode = STROKE_RENDER_MODE_BARYCENTRIC_SHADER;
    run(shape_of(POLYGON, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    ASSERT_EQ(lines.size(), 1u);
    const UShape& s = lines[0];
    EXPECT_EQ(s.shader_role, RENDER_MODE_LINE_BARYCENTRIC);
    EXPECT_EQ(s.draw_kind, TRIANGLES);
    ASSERT_FALSE(s.vertices.empty());
    for (const Vertex& v : s.vertices) {
        // The expected tex_coord[0] is just the sign of normal[3], so 2.5 gives 1, -2.5 gives -1
        // and 0 stays 0. The two fields must agree on every vertex.
        const float expected = v.normal[3] > 0 ? 1.0f : (v.normal[3] < 0 ? -1.0f : 0.0f);
        EXPECT_EQ(v.tex_coord[0], expected);
    }
}

TEST_F(RenderModeConverterTest, GeometryShaderStrokesBecomeSegmentPairs) {
    canvas.stroke_render_mode = STROKE_RENDER_MODE_GEOMETRY_SHADER;
    UShape closed_triangles   = shape_of(TRIANGLES, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    closed_triangles.closed        = true;
    closed_triangles.stroke_weight = 6.0f;
    // The closed triangle has the edge back to its start, which makes three segments of two
    // vertices; the sixth vertex is therefore vertex 0 again.
    run(closed_triangles);
    run(shape_of(LINES, {{0, 0, 0}, {1, 0, 0}, {2, 2, 0}}));
    // One point makes no segment, so no shape is appended and the list still counts two after
    // three runs.
    run(shape_of(LINE_STRIP, {{0, 0, 0}})); // dropped
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].vertices.size(), 6u); // (0,1) (1,2) (2,0)
    EXPECT_EQ(lines[0].vertices[5].position[0], 0.0f);
    // Strokes carry half their weight here, 6 / 2 = 3, unlike geometry-shader points, which carry
    // their whole size in the same field.
    EXPECT_EQ(lines[0].vertices[0].normal[3], 3.0f);
    EXPECT_EQ(lines[0].draw_kind, LINES);
    EXPECT_EQ(lines[0].shader_role, RENDER_MODE_LINE_GEOMETRY);
    EXPECT_EQ(lines[1].vertices.size(), 2u); // the odd last vertex is ignored
}

TEST_F(RenderModeConverterTest, Triangulate2DMapsBackToWhereTheStrokerPutIt) {
    canvas.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D;
    UShape stroke             = shape_of(POLYGON, {{10, 10, 0}, {60, 20, 0}, {40, 70, 0}});
    stroke.stroke_weight      = 5.0f;
    stroke.transparent        = true;
    // A translation that is not the identity shows whether the model matrix is applied exactly
    // once: it has to end up in the vertices, and the shape that comes out must have the identity.
    translate_mat4(stroke.model_matrix, 3, 4, 0);
    std::vector<Vertex> expected;
    // The stroker is called directly with the same input to get the reference. Its positions are
    // normalised device coordinates, as the comparison after the divide by w below shows.
    convert_stroke_shape_to_triangles_2d(canvas, stroke.model_matrix, stroke.vertices, stroke_settings_of(stroke),
                                         false, expected);
    run(stroke);
    ASSERT_EQ(others.size(), 1u);
    const UShape& s = others[0];
    EXPECT_EQ(s.kind, TRIANGLES);
    EXPECT_TRUE(s.filled);
    EXPECT_TRUE(s.transparent);
    EXPECT_EQ(s.model_matrix, mat4_identity());
    ASSERT_EQ(s.vertices.size(), expected.size());
    Mat4 pv{};
    // The converter stores positions that the canvas's own matrices will transform again, so
    // projection times view must lead back to the stroker's output. The way there and back is in
    // floats, hence the tolerance.
    multiply_mat4(pv, canvas.projection_matrix, canvas.view_matrix);
    for (size_t i = 0; i < expected.size(); ++i) {
        float clip[4];
        const Vertex& v = s.vertices[i];
        transform_point_mat4(pv, v.position[0], v.position[1], v.position[2], 1.0f, clip);
        EXPECT_NEAR(clip[0] / clip[3], expected[i].position[0], 1e-4f) << i;
        EXPECT_NEAR(clip[1] / clip[3], expected[i].position[1], 1e-4f) << i;
    }
}

// Which 2-D strokes are drawn covering each sample once: every stroke that
// may cover a place twice (all but a lone segment, whatever its caps) where
// covering twice would show; those carry their box on the canvas.
TEST_F(RenderModeConverterTest, Triangulate2DMarksOverlappingStrokesWhereTwiceShows) {
    // The last field is the expected answer: true where the stroke must get the role that covers a
    // sample once.
    struct Case {
        const char* name;
        int         kind;
        std::vector<std::array<float, 3>> points;
        int32_t     join, cap;
        bool        closed;
        float       alpha;
        int         blend;
        bool        once;
    };
    const std::vector<std::array<float, 3>> path = {{10, 10, 0}, {60, 20, 0}, {40, 70, 0}};
    const std::vector<std::array<float, 3>> segment = {{10, 10, 0}, {60, 20, 0}};
    // Read as LINES these are two separate segments, (10, 10)-(60, 60) and (10, 60)-(60, 10),
    // which cross at (35, 35). Neither overlaps itself, but together they cover that place twice.
    const std::vector<std::array<float, 3>> crossing = {{10, 10, 0}, {60, 60, 0}, {10, 60, 0}, {60, 10, 0}};
    // Twice shows where a second pass changes the result: alpha 0.5 laid over itself covers 0.75,
    // and adding, multiplying or screening an opaque colour goes on changing it. An opaque BLEND,
    // REPLACE and LIGHTEST give the same value again, so those rows expect false.
    const Case cases[] = {
        {"round, alpha 0.5", POLYGON, path, STROKE_JOIN_ROUND, STROKE_CAP_BUTT, false, 0.5f, BLEND, true},
        {"round cap, alpha 0.5", POLYGON, path, STROKE_JOIN_BEVEL, STROKE_CAP_ROUND, false, 0.5f, BLEND, true},
        {"square cap miter, alpha 0.5", POLYGON, path, STROKE_JOIN_MITER, STROKE_CAP_SQUARE, false, 0.5f, BLEND, true},
        {"closed round, alpha 0.5", POLYGON, path, STROKE_JOIN_ROUND, STROKE_CAP_ROUND, true, 0.5f, BLEND, true},
        {"round, opaque", POLYGON, path, STROKE_JOIN_ROUND, STROKE_CAP_ROUND, false, 1.0f, BLEND, false},
        {"round, opaque, add", POLYGON, path, STROKE_JOIN_ROUND, STROKE_CAP_ROUND, false, 1.0f, ADD, true},
        {"round, opaque, multiply", POLYGON, path, STROKE_JOIN_ROUND, STROKE_CAP_ROUND, false, 1.0f, MULTIPLY, true},
        {"round, alpha 0.5, replace", POLYGON, path, STROKE_JOIN_ROUND, STROKE_CAP_ROUND, false, 0.5f, REPLACE, false},
        {"round, alpha 0.5, lightest", POLYGON, path, STROKE_JOIN_ROUND, STROKE_CAP_ROUND, false, 0.5f, LIGHTEST,
         false},
        {"bevel butt, alpha 0.5", POLYGON, path, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT, false, 0.5f, BLEND, true},
        {"miter butt, alpha 0.5", POLYGON, path, STROKE_JOIN_MITER, STROKE_CAP_BUTT, false, 0.5f, BLEND, true},
        {"bevel butt, opaque, screen", POLYGON, path, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT, false, 1.0f, SCREEN, true},
        {"bevel butt, opaque", POLYGON, path, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT, false, 1.0f, BLEND, false},
        {"closed miter square cap, alpha 0.5", POLYGON, path, STROKE_JOIN_MITER, STROKE_CAP_SQUARE, true, 0.5f, BLEND,
         true},
        {"segment, round caps, alpha 0.5", POLYGON, segment, STROKE_JOIN_ROUND, STROKE_CAP_ROUND, false, 0.5f, BLEND,
         false},
        {"segment, square caps, add", LINES, segment, STROKE_JOIN_BEVEL, STROKE_CAP_SQUARE, false, 1.0f, ADD, false},
        {"segment, butt, alpha 0.5", LINES, segment, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT, false, 0.5f, BLEND, false},
        {"two crossing lines, alpha 0.5", LINES, crossing, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT, false, 0.5f, BLEND,
         true},
    };
    canvas.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Results are appended, so without this the checks on others[0] would keep looking at the
        // first case.
        others.clear();
        canvas.blend_mode  = c.blend;
        UShape stroke      = shape_of(c.kind, c.points);
        stroke.stroke_join = c.join;
        stroke.stroke_cap  = c.cap;
        stroke.closed      = c.closed;
        // Set for the opaque rows too, so the flag cannot be what decides; the answer has to come
        // from the vertex alpha and the blend mode.
        stroke.transparent = true;
        for (Vertex& v : stroke.vertices) v.color[3] = c.alpha;
        run(stroke);
        ASSERT_EQ(others.size(), 1u);
        EXPECT_EQ(others[0].shader_role == RENDER_MODE_STROKE_ONCE, c.once);
        // drawn once or not, the box holds every triangle, on the canvas in pixels (y down)
        Mat4 pv{};
        multiply_mat4(pv, canvas.projection_matrix, canvas.view_matrix);
        const float* box = others[0].canvas_box;
        for (const Vertex& v : others[0].vertices) {
            float clip[4];
            transform_point_mat4(pv, v.position[0], v.position[1], v.position[2], 1.0f, clip);
            // Device coordinates run from -1 to 1, so x = 0 becomes 50 of 100 pixels. In the next
            // line y is turned over: 1 becomes 0, the top edge.
            const float x = (clip[0] / clip[3] * 0.5f + 0.5f) * canvas.width;
            const float y = (0.5f - clip[1] / clip[3] * 0.5f) * canvas.height;
            EXPECT_TRUE(x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3]) << x << ", " << y;
        }
        // The points span 50 pixels across, from 10 to 60. A box as wide as the 100-pixel canvas
        // would hold every triangle as well, and this limit rules it out.
        EXPECT_LT(box[2] - box[0], 80.0f);
    }
    canvas.blend_mode = BLEND;
}

// A translucent rect outline that becomes an outline record is marked as
// well (its joints overlap on their inner side); an opaque one is not. Both
// carry the box their stroke covers.
TEST_F(RenderModeConverterTest, TranslucentOutlineRecordsAreMarked) {
    canvas.stroke_render_mode     = STROKE_RENDER_MODE_TRIANGULATE_2D;
    // With this set, the closed rect outline comes out as one INSTANCE_UNIT_RECT record in the
    // list instead of as stroke triangles.
    converter.instanced_outlines  = true;
    for (const float alpha : {0.5f, 1.0f}) {
        others.clear();
        // The box expected below follows from these corners: the weight of 6 adds 3 on each side
        // and the extra pixel makes it 4, so 10, 20, 50, 60 become 6, 16, 54, 64.
        UShape rect        = shape_of(QUADS, {{10, 20, 0}, {50, 20, 0}, {50, 60, 0}, {10, 60, 0}});
        rect.stroke_weight = 6.0f;
        rect.stroke_join   = STROKE_JOIN_BEVEL;
        rect.closed        = true;
        rect.transparent   = true;
        for (Vertex& v : rect.vertices) v.color[3] = alpha;
        run(rect);
        ASSERT_EQ(others.size(), 1u);
        ASSERT_EQ(others[0].instance_kind, INSTANCE_UNIT_RECT);
        EXPECT_EQ(others[0].shader_role == RENDER_MODE_STROKE_ONCE, alpha < 1.0f);
        // either way, the box: the rect grown by half the weight and a pixel
        EXPECT_NEAR(others[0].canvas_box[0], 6.0f, 1e-2f);
        EXPECT_NEAR(others[0].canvas_box[1], 16.0f, 1e-2f);
        EXPECT_NEAR(others[0].canvas_box[2], 54.0f, 1e-2f);
        EXPECT_NEAR(others[0].canvas_box[3], 64.0f, 1e-2f);
    }
    converter.instanced_outlines = false;
}

TEST_F(RenderModeConverterTest, SingularProjectionSkipsMode80StrokesWithOneWarning) {
    // An all-zero projection has no inverse, and without one the stroker's output cannot be mapped
    // back to positions the canvas would transform. The strokes are left out rather than emitted
    // with unusable coordinates.
    canvas.projection_matrix = Mat4{};
    for (int i = 0; i < 3; ++i) run(shape_of(POLYGON, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    EXPECT_TRUE(others.empty());
    int count = 0;
    for (const std::string& line : log.warnings()) count += line.find("not invertible") != std::string::npos;
    EXPECT_LE(count, 1); // once per process: an earlier test may have printed it
    // The same converter must recover once the projection can be inverted again. The finite check
    // would catch positions computed from an inverse left over from the singular matrix.
    canvas.reset_matrices();
    run(shape_of(POLYGON, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    ASSERT_EQ(others.size(), 1u);
    for (const Vertex& v : others[0].vertices) EXPECT_TRUE(std::isfinite(v.position[0]));
}

TEST_F(RenderModeConverterTest, UnknownStrokeModeDrawsAs2D) {
    // A value the converter has no case of its own for must still draw: the stroke lands in others
    // as triangles, and nothing goes to the line list.
    canvas.stroke_render_mode = 86;
    run(shape_of(POLYGON, {{0, 0, 0}, {10, 0, 0}}));
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].kind, TRIANGLES);
    EXPECT_TRUE(lines.empty());
}

TEST_F(RenderModeConverterTest, NativeStrokesBecomeGlLines) {
    canvas.stroke_render_mode = STROKE_RENDER_MODE_NATIVE;
    // A quad has four edges, and written out as separate GL lines that is 4 * 2 = 8 vertices.
    run(shape_of(QUADS, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    UShape closed = shape_of(POLYGON, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    closed.closed = true;
    run(closed);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, LINES);
    EXPECT_EQ(lines[0].vertices.size(), 8u);
    // The closed polygon needs no repeated start vertex, since GL itself joins the last vertex of
    // a LINE_LOOP to the first.
    EXPECT_EQ(lines[1].kind, LINE_LOOP);
    EXPECT_EQ(lines[1].shader_role, RENDER_MODE_PLAIN);
}

TEST_F(RenderModeConverterTest, TriangulatedPointIsASquareOfItsSize) {
    canvas.point_render_mode = POINT_RENDER_MODE_TRIANGULATE;
    UShape point             = shape_of(POINTS, {{5, 5, 0}});
    point.point_size         = 10.0f;
    point.texture_id         = 3;
    run(point);
    ASSERT_EQ(others.size(), 1u);
    const UShape& s = others[0];
    EXPECT_EQ(s.kind, TRIANGLES);
    EXPECT_TRUE(s.transparent);
    ASSERT_EQ(s.vertices.size(), 6u);
    // The point is the centre of the square: 5 minus and plus half the size of 10 gives 0 and 10.
    // The corners are checked in order, as two triangles that share the diagonal from (0, 0) to
    // (10, 10).
    const float xs[6] = {0, 10, 10, 10, 0, 0}, ys[6] = {0, 0, 10, 10, 10, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(s.vertices[i].position[0], xs[i]);
        EXPECT_EQ(s.vertices[i].position[1], ys[i]);
    }
}

TEST_F(RenderModeConverterTest, PointShaderQuadsSitAtTheTransformedCentre) {
    canvas.point_render_mode = POINT_RENDER_MODE_POINT_SHADER;
    UShape point             = shape_of(POINTS, {{1, 2, 0}});
    point.point_size         = 4.0f;
    // The translation must be folded into the vertices, (1 + 10, 2 + 20) = (11, 22), as the shape
    // that comes out has an identity matrix.
    translate_mat4(point.model_matrix, 10, 20, 0);
    run(point);
    ASSERT_EQ(points.size(), 1u);
    const UShape& s = points[0];
    EXPECT_EQ(s.model_matrix, mat4_identity());
    EXPECT_EQ(s.shader_role, RENDER_MODE_POINT);
    ASSERT_EQ(s.vertices.size(), 6u);
    // All six vertices sit on the centre, so the positions alone span no area. What sets the
    // corners apart is in normal, where the x offset is plus or minus half the size, 4 / 2 = 2.
    for (const Vertex& v : s.vertices) {
        EXPECT_EQ(v.position[0], 11.0f);
        EXPECT_EQ(v.position[1], 22.0f);
        EXPECT_EQ(v.position[3], 1.0f);
        EXPECT_EQ(std::fabs(v.normal[0]), 2.0f);
        EXPECT_EQ(v.transform_id, 7);
    }
}

TEST_F(RenderModeConverterTest, GeometryPointsCarryTheFullSize) {
    canvas.point_render_mode = POINT_RENDER_MODE_GEOMETRY_SHADER;
    UShape point             = shape_of(POINTS, {{1, 2, 0}, {3, 4, 0}});
    point.point_size         = 9.0f;
    run(point);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].draw_kind, POINTS);
    // Both points stay in one shape, and each vertex carries the size of 9 undivided.
    for (const Vertex& v : points[0].vertices) EXPECT_EQ(v.normal[3], 9.0f);
}

TEST_F(RenderModeConverterTest, NativePointsLoseTheirTexture) {
    canvas.point_render_mode = POINT_RENDER_MODE_NATIVE;
    // The second run checks that the texture is dropped on a repeated call as well, and it adds a
    // second entry to the list.
    for (int i = 0; i < 2; ++i) {
        UShape point     = shape_of(POINTS, {{1, 2, 0}});
        point.texture_id = 5;
        run(point);
    }
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].texture_id, 0);
    EXPECT_EQ(points[1].texture_id, 0);
}

TEST_F(RenderModeConverterTest, SubmissionOrderKeepsOneListInOrder) {
    canvas.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
    canvas.point_render_mode  = POINT_RENDER_MODE_POINT_SHADER;
    std::vector<UShape> in;
    // A point, a filled quad and a stroke, which the sorted path would spread over several lists.
    // Here the positions in the one list must match the order of input, with the quad turned into
    // triangles on the way.
    in.push_back(shape_of(POINTS, {{1, 2, 0}}));
    in.push_back(shape_of(QUADS, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true));
    in.push_back(shape_of(POLYGON, {{0, 0, 0}, {1, 0, 0}}));
    std::vector<UShape> list;
    converter.process_shapes_submission_order(in, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].shader_role, RENDER_MODE_POINT);
    EXPECT_EQ(list[1].kind, TRIANGLES);
    EXPECT_EQ(list[2].shader_role, RENDER_MODE_LINE);
}

TEST(ShapeCentre, ModesAndEmptyLists) {
    std::vector<Vertex> vs(3);
    // The values 0, 2 and 10 are uneven so that the modes differ: halfway between the extremes is
    // (0 + 10) / 2 = 5, while the mean is 12 / 3 = 4.
    vs[0].position[0] = 0;
    vs[1].position[0] = 2;
    vs[2].position[0] = 10;
    EXPECT_EQ(compute_shape_center(vs, 1)[0], 5.0f);
    EXPECT_EQ(compute_shape_center(vs, 2)[0], 4.0f);
    EXPECT_EQ(compute_shape_center(vs, 3)[0], 0.0f);
    // An empty list gives the origin in each of these modes, so a caller gets no division by a
    // count of zero.
    for (int mode : {1, 2, 3}) EXPECT_EQ(compute_shape_center({}, mode), (std::array<float, 3>{0, 0, 0}));
}

TEST(InverseDmat4, InvertsAndRefusesSingular) {
    // Stored column by column: scales of 2, 4 and 8, with the translation (1, 2, 3) in elements 12
    // to 14. For x this is 2x + 1, whose inverse is 0.5x - 0.5, the two values checked.
    DMat4 m{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1};
    DMat4 inverse{};
    ASSERT_TRUE(inverse_dmat4(m, inverse));
    EXPECT_DOUBLE_EQ(inverse[0], 0.5);
    EXPECT_DOUBLE_EQ(inverse[12], -0.5);
    // A refusal must leave the output argument as it was, so a caller that ignores the result
    // still holds its earlier matrix and not a half-written one.
    DMat4 untouched = inverse;
    EXPECT_FALSE(inverse_dmat4(DMat4{}, inverse));
    EXPECT_EQ(inverse, untouched);
}

} // namespace
} // namespace velumo_test
