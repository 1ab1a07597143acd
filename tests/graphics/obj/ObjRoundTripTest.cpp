// Export with PGraphicsOBJ, read back with loadOBJ (and tinyobjloader for the
// line elements, which loadOBJ leaves out): what comes back is what was
// recorded, in every stroke render mode.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/graphics/obj/PGraphicsOBJ.h"
#include "velumo/shapes/ObjLoading.h"

using namespace velumo;

namespace {

// The tolerance grows with the larger value, as numbers printed as text lose relative precision:
// around 100 a difference of 0.001 passes. The small constant keeps values next to zero from
// needing an exact match.
bool nearly_equal(float a, float b) {
    return std::fabs(a - b) <= 1e-5f * std::max(std::fabs(a), std::fabs(b)) + 1e-12f;
}

std::string describe(int mode) { return "stroke render mode " + std::to_string(mode); }

void draw_scene(PGraphicsOBJ& obj) {
    obj.fill(255.0f, 128.0f, 0.0f);
    obj.stroke(0.0f, 0.0f, 255.0f);
    obj.strokeWeight(2.0f);
    obj.rect(10, 10, 30, 20);
    // The triangle gets a rotation and an uneven scale, which makes positions and normals
    // transform differently. The pop keeps this from reaching the line drawn last.
    obj.pushMatrix();
    obj.translate(50, 40, -5);
    obj.rotateY(0.5f);
    obj.scale(3.0f, 1.0f, 2.0f);
    obj.beginShape(TRIANGLES);
    obj.normal(0.0f, 0.0f, 1.0f);
    obj.fill(0.0f, 255.0f, 0.0f);
    obj.vertex(0, 0, 0);
    // Changing the fill between vertices leaves the first corner green and the other two blue, so
    // colours mixed up between corners would be noticed.
    obj.fill(0.0f, 0.0f, 255.0f);
    obj.vertex(7, 0, 1);
    obj.vertex(0, 7, 2);
    obj.endShape();
    obj.popMatrix();
    obj.line(0, 0, 100, 100);
}

int count_lines(const std::string& text, const std::string& prefix) {
    // Searching backwards from position 0 can match at the start of a line and nowhere else. The
    // space in the prefixes matters: "v" alone would count the "vn" lines too.
    std::istringstream in(text);
    std::string        line;
    int                count = 0;
    while (std::getline(in, line)) count += line.rfind(prefix, 0) == 0;
    return count;
}

class ObjRoundTrip : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(ObjRoundTrip, WhatIsReadBackIsWhatWasRecorded) {
    const int            mode = GetParam();
    velumo_test::TempDir dir;
    const std::string    file = (dir / "scene.obj").string();
    PGraphicsOBJ         obj(200, 150, file);
    // Chosen before recording starts, as strokes are converted while the scene is drawn.
    obj.stroke_render_mode = mode;
    velumo_test::LogCapture log; // keeps the shared warnings out of the output
    obj.beginDraw();
    draw_scene(obj);
    // Writes the file; the recorded lists stay readable afterwards and serve as the expected
    // values.
    obj.endDraw();
    const std::vector<ObjTriangle>&    triangles = obj.triangles();
    const std::vector<ObjLineSegment>& segments  = obj.line_segments();
    // The fills alone give three, two for the rectangle and one for the triangle; modes that turn
    // strokes into triangles add to that.
    ASSERT_GE(triangles.size(), 3u) << describe(mode);

    const std::string text = velumo_test::read_file(file);
    const size_t      f    = triangles.size();
    const size_t      l    = segments.size();
    EXPECT_NE(text.find("# faces: " + std::to_string(f) + " lines: " + std::to_string(l) + "\n"), std::string::npos);
    // Corners are not shared: each triangle writes three vertices and each segment two. Three
    // triangles and eight segments make 9 + 16 = 25.
    EXPECT_EQ(count_lines(text, "v "), static_cast<int>(3 * f + 2 * l));
    EXPECT_EQ(count_lines(text, "vn "), static_cast<int>(3 * f));
    EXPECT_EQ(count_lines(text, "f "), static_cast<int>(f));
    EXPECT_EQ(count_lines(text, "l "), static_cast<int>(l));

    const std::vector<Vertex> back = loadOBJ(file, false);
    // Three vertices per triangle and none for the lines, in recorded order, so corner c of
    // triangle t is at 3 * t + c. The size has to be asserted before indexing.
    ASSERT_EQ(back.size(), 3 * f) << describe(mode);
    for (size_t t = 0; t < f; ++t) {
        for (size_t c = 0; c < 3; ++c) {
            const Vertex& v = back[3 * t + c];
            for (int k = 0; k < 3; ++k) {
                EXPECT_PRED2(nearly_equal, v.position[k], triangles[t].positions[c][k]) << t << "/" << c << " " << k;
                EXPECT_PRED2(nearly_equal, v.normal[k], triangles[t].normals[c][k]) << t << "/" << c << " " << k;
                EXPECT_PRED2(nearly_equal, v.color[k], triangles[t].colors[c][k]) << t << "/" << c << " " << k;
            }
        }
    }
    // with materials the file's vertex colours give way to white
    const std::vector<Vertex> white = loadOBJ(file, true);
    ASSERT_EQ(white.size(), back.size());
    EXPECT_EQ(white[0].color[1], 1.0f);

    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromString(text, ""));
    size_t line_ends = 0;
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        for (const tinyobj::index_t& end : shape.lines.indices) {
            // Line ends come in pairs across all shapes: end number 5 is the second end of segment
            // 2. The assertion after this keeps a surplus line in the file from reading past the
            // recorded segments.
            const size_t s = line_ends / 2, e = line_ends % 2;
            ASSERT_LT(s, l);
            for (int k = 0; k < 3; ++k) {
                EXPECT_PRED2(nearly_equal, reader.GetAttrib().vertices[3 * static_cast<size_t>(end.vertex_index) + k],
                             segments[s].positions[e][k]);
            }
            ++line_ends;
        }
    }
    EXPECT_EQ(line_ends, 2 * l);
    // Only this mode has a segment count known in advance; the others are checked against whatever
    // was recorded.
    if (mode == STROKE_RENDER_MODE_NATIVE) {
        EXPECT_EQ(l, 8u); // the rectangle's four edges, the triangle's three, and the line
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStrokeMode, ObjRoundTrip,
                         ::testing::Values(STROKE_RENDER_MODE_TUBE_3D, STROKE_RENDER_MODE_NATIVE,
                                           STROKE_RENDER_MODE_TRIANGULATE_2D));
