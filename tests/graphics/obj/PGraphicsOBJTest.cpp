/*
 * Drives a PGraphicsOBJ with ordinary drawing calls and checks the geometry it collects and the
 * file it leaves. Calls between beginDraw and endDraw fill a triangle list and a segment list in
 * world coordinates, and the stroke render mode decides which of the two a stroke ends up in.
 * Ending the recording, or destroying the object during one, writes the file, and the next
 * recording starts empty. Several tests read the lists midway, so their counts are running totals
 * that depend on the order of the shapes.
 */
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/graphics/obj/PGraphicsOBJ.h"
#include "velumo/runtime/OffscreenGraphics.h"
#include "velumo/runtime/RendererIds.h"

using namespace velumo;

namespace {

class PGraphicsOBJTest : public ::testing::Test {
protected:
    velumo_test::TempDir dir;
    // Initialised from dir, so it has to be declared after it.
    std::string          file = (dir / "out.obj").string();
};

// a red-filled, black-stroked 10 x 10 square
void draw_square(PGraphics& graphics) {
    graphics.fill(255.0f, 0.0f, 0.0f);
    graphics.stroke(0.0f);
    graphics.rect(0, 0, 10, 10);
}

} // namespace

TEST_F(PGraphicsOBJTest, CreateGraphicsMakesOneWithoutAGraphicsSubsystem) {
    // The caller owns the returned pointer, hence the unique_ptr; the cast below then shows that
    // OBJ selected the right class.
    std::unique_ptr<PGraphics> made(createGraphics(320, 240, OBJ, file));
    auto* obj = dynamic_cast<PGraphicsOBJ*>(made.get());
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->width, 320.0f);
    EXPECT_EQ(obj->height, 240.0f);
    EXPECT_EQ(obj->file_name(), file);
    EXPECT_EQ(obj->stroke_render_mode, STROKE_RENDER_MODE_TUBE_3D);
    EXPECT_EQ(obj->shape_render_order, SHAPE_RENDER_ORDER_IMMEDIATE);
    EXPECT_FALSE(obj->drawing());
}

TEST_F(PGraphicsOBJTest, CallsOutOfOrderWarnAndChangeNothing) {
    PGraphicsOBJ obj(100, 100, file);
    obj.stroke_render_mode = STROKE_RENDER_MODE_NATIVE;
    {
        velumo_test::LogCapture log;
        // Nothing was begun, so besides the warning no file may appear.
        obj.endDraw();
        EXPECT_TRUE(log.contains("PGraphicsOBJ::endDraw() called without beginDraw()"));
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    obj.beginDraw();
    draw_square(obj);
    const size_t triangles = obj.triangles().size();
    {
        velumo_test::LogCapture log;
        // A second begin must not restart the recording: the square's triangles and its four edges
        // have to survive it.
        obj.beginDraw();
        EXPECT_TRUE(log.contains("PGraphicsOBJ::beginDraw() called while already drawing"));
    }
    EXPECT_EQ(obj.triangles().size(), triangles);
    EXPECT_EQ(obj.line_segments().size(), 4u);
    obj.endDraw();
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(PGraphicsOBJTest, NativeStrokesBecomeOneSegmentPerEdge) {
    PGraphicsOBJ obj(100, 100, file);
    obj.stroke_render_mode = STROKE_RENDER_MODE_NATIVE;
    obj.beginDraw();
    obj.noFill();
    obj.stroke(0.0f);
    // The counts from here on add up within one recording: 3, then 3 + 4 = 7, then 7 + 6 = 13,
    // then 13 + 2 = 15.
    obj.beginShape(); // open polyline of 4 points: 3 segments
    obj.vertex(0, 0);
    obj.vertex(10, 0);
    obj.vertex(10, 10);
    obj.vertex(0, 10);
    obj.endShape(false);
    EXPECT_EQ(obj.line_segments().size(), 3u);
    obj.beginShape(); // the same, closed: 4
    obj.vertex(0, 0);
    obj.vertex(10, 0);
    obj.vertex(10, 10);
    obj.vertex(0, 10);
    obj.endShape(true);
    EXPECT_EQ(obj.line_segments().size(), 7u);
    obj.beginShape(TRIANGLES); // two triangles: 3 closed edges each
    // The points (i, i * i) lie on a parabola, where no three are in line, so neither triangle
    // collapses.
    for (int i = 0; i < 6; ++i) obj.vertex(static_cast<float>(i), static_cast<float>(i * i));
    obj.endShape();
    EXPECT_EQ(obj.line_segments().size(), 13u);
    obj.beginShape(POINTS); // points reach the strips as one polyline
    obj.vertex(0, 0);
    obj.vertex(5, 0);
    obj.vertex(5, 5);
    obj.endShape();
    EXPECT_EQ(obj.line_segments().size(), 15u);
    // With the fill off and native strokes, nothing may reach the triangle list.
    EXPECT_TRUE(obj.triangles().empty());
    obj.endDraw();
}

TEST_F(PGraphicsOBJTest, SegmentsAreInWorldCoordinatesWithTheStartColour) {
    PGraphicsOBJ obj(100, 100, file);
    obj.stroke_render_mode = STROKE_RENDER_MODE_NATIVE;
    obj.beginDraw();
    obj.translate(5, 6, 7);
    obj.stroke(0.0f, 0.0f, 255.0f);
    // The ends (1, 2) and (3, 4) move by (5, 6, 7) to (6, 8, 7) and (8, 10, 7); the z comes from
    // the translation alone. Colour components are stored from 0 to 1, so a blue of 255 is read
    // back as 1.
    obj.line(1, 2, 3, 4);
    ASSERT_EQ(obj.line_segments().size(), 1u);
    const ObjLineSegment& s = obj.line_segments()[0];
    EXPECT_FLOAT_EQ(s.positions[0][0], 6.0f);
    EXPECT_FLOAT_EQ(s.positions[0][1], 8.0f);
    EXPECT_FLOAT_EQ(s.positions[0][2], 7.0f);
    EXPECT_FLOAT_EQ(s.positions[1][0], 8.0f);
    EXPECT_FLOAT_EQ(s.positions[1][1], 10.0f);
    EXPECT_FLOAT_EQ(s.color[2], 1.0f);
    EXPECT_FLOAT_EQ(s.color[0], 0.0f);
    obj.endDraw();
}

TEST_F(PGraphicsOBJTest, ZeroWeightStrokesAndUnknownModesRecordOnlyTheFill) {
    PGraphicsOBJ obj(100, 100, file);
    obj.beginDraw();
    // The mode is still the default tube, which would add triangles for any visible stroke; with
    // zero weight the count stays at the fill's two.
    obj.strokeWeight(0.0f);
    draw_square(obj);
    EXPECT_EQ(obj.triangles().size(), 2u);
    EXPECT_TRUE(obj.line_segments().empty());

    obj.strokeWeight(1.0f);
    obj.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
    velumo_test::LogCapture log;
    draw_square(obj);
    draw_square(obj);
    // Three squares of two fill triangles each; the mode that is not supported drops the stroke
    // but keeps the fill.
    EXPECT_EQ(obj.triangles().size(), 6u);
    EXPECT_TRUE(obj.line_segments().empty());
    int warnings = 0;
    for (const std::string& line : log.warnings()) {
        warnings += line.find("'emit_stroke' :: UShapeRendererOBJ: unsupported stroke render mode :: use NATIVE, "
                              "TRIANGULATE_2D, or TUBE_3D") != std::string::npos;
    }
    EXPECT_LE(warnings, 1); // once per process: an earlier test may have used it up
    obj.endDraw();
}

TEST_F(PGraphicsOBJTest, NormalsFollowTheInverseTransposeAndStayUnitOrZero) {
    PGraphicsOBJ obj(100, 100, file);
    obj.beginDraw();
    obj.noStroke();
    // An uneven scale is what separates the inverse transpose from the matrix itself; under a
    // uniform one both give the same direction.
    obj.scale(2.0f, 1.0f, 1.0f);
    obj.beginShape(TRIANGLES);
    const float r = std::sqrt(0.5f);
    obj.normal(r, r, 0.0f);
    obj.vertex(0, 0);
    obj.vertex(1, 0);
    obj.vertex(0, 1);
    // A zero normal has no length to divide by, so it has to pass through as zero and not turn
    // into NaN.
    obj.normal(0.0f, 0.0f, 0.0f);
    obj.vertex(0, 0);
    obj.vertex(1, 0);
    obj.vertex(0, 1);
    obj.endShape();
    ASSERT_EQ(obj.triangles().size(), 2u);
    // (1, 1, 0) through diag(1/2, 1, 1), normalised: (1, 2, 0) / sqrt(5)
    const auto& n = obj.triangles()[0].normals[1];
    EXPECT_NEAR(n[0], 1.0f / std::sqrt(5.0f), 1e-6);
    EXPECT_NEAR(n[1], 2.0f / std::sqrt(5.0f), 1e-6);
    EXPECT_NEAR(n[2], 0.0f, 1e-6);
    // Positions use the matrix directly, so x goes from 1 to 2, while the normal's x was halved
    // before normalising.
    EXPECT_FLOAT_EQ(obj.triangles()[0].positions[1][0], 2.0f);
    for (float c : obj.triangles()[1].normals[0]) EXPECT_EQ(c, 0.0f);
    obj.endDraw();
}

TEST_F(PGraphicsOBJTest, PointEmissionRecordsZeroLengthSegments) {
    PGraphicsOBJ obj(100, 100, file);
    UShape       points;
    points.kind = POINTS;
    points.vertices.resize(2);
    points.vertices[1].position[0] = 3.0f;
    points.model_matrix[12]        = 1.0f; // translate x by 1
    // Outside a recording the call must be ignored, not kept for the next one.
    obj.emit_shape_stroke_points(&points);
    EXPECT_TRUE(obj.line_segments().empty()); // not drawing
    obj.beginDraw();
    obj.emit_shape_stroke_points(&points);
    ASSERT_EQ(obj.line_segments().size(), 2u);
    // A point is stored as a segment whose two ends coincide. The second point's x of 3 plus the
    // translation of 1 gives 4.
    EXPECT_EQ(obj.line_segments()[1].positions[0], obj.line_segments()[1].positions[1]);
    EXPECT_FLOAT_EQ(obj.line_segments()[1].positions[0][0], 4.0f);
    obj.endDraw();
}

TEST_F(PGraphicsOBJTest, DestroyingWhileDrawingWritesTheFile) {
    {
        // The inner block ends the object's life without endDraw, so the file read afterwards can
        // come only from its destruction.
        PGraphicsOBJ obj(100, 100, file);
        obj.beginDraw();
        draw_square(obj);
    }
    const std::string text = velumo_test::read_file(file);
    EXPECT_EQ(text.rfind("# OBJ export from Velumo\n", 0), 0u);
    // Each corner uses one number for both position and normal, and the empty middle field means
    // no texture coordinate.
    EXPECT_NE(text.find("f 1//1 2//2 3//3"), std::string::npos);
}

TEST_F(PGraphicsOBJTest, EachRecordingRewritesTheFileWithItsOwnGeometry) {
    PGraphicsOBJ obj(100, 100, file);
    obj.beginDraw();
    draw_square(obj);
    obj.endDraw();
    obj.beginDraw();
    // An empty recording still writes: the square's geometry must be gone from the lists and from
    // the file, leaving the header and zero counts.
    obj.endDraw();
    EXPECT_EQ(velumo_test::read_file(file), "# OBJ export from Velumo\n# faces: 0 lines: 0\n");
}

// In the default tube mode a stroke becomes a four-sided tube around its
// points: four quads (eight triangles) per segment, beside the fill's two.
TEST_F(PGraphicsOBJTest, TubeStrokesAreFourQuadsPerSegment) {
    PGraphicsOBJ obj(100, 100, file);
    ASSERT_EQ(obj.stroke_render_mode, STROKE_RENDER_MODE_TUBE_3D);
    velumo_test::LogCapture log;
    obj.beginDraw();
    // With the fill off, the eight triangles counted after the line all belong to its one tube
    // segment.
    obj.noFill();
    obj.stroke(0.0f);
    obj.strokeWeight(1.0f);
    obj.line(0, 0, 10, 0);
    const size_t one_segment = obj.triangles().size();
    obj.fill(255.0f, 0.0f, 0.0f);
    obj.rect(20, 20, 10, 10); // a closed outline of four segments
    const size_t with_square = obj.triangles().size();
    obj.endDraw();
    EXPECT_EQ(one_segment, 8u);
    // Two triangles for the fill and 4 * 8 = 32 for the closed outline, 34 in all on top of the
    // line's 8. An outline left open would have three segments and give 26.
    EXPECT_EQ(with_square - one_segment, 2u + 4u * 8u);
    EXPECT_FALSE(log.contains("not available"));
    EXPECT_TRUE(obj.line_segments().empty());
}
