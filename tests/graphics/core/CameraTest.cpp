// Default camera and perspective, camera/frustum/ortho/perspective, the
// camera bracket and the projection of points to the screen, checked
// against an independent computation with glm.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "RecordingRenderer.h"

using namespace velumo;
using velumo_test::TestGraphics;

namespace {

// Mat4 is flat and column-major, so element i belongs to column i / 4 and row i % 4. Element 14
// lands in out[3][2], the z translation, since glm indexes by column first.
glm::mat4 to_glm(const Mat4& m) {
    glm::mat4 out;
    for (int i = 0; i < 16; ++i) out[i / 4][i % 4] = m[i];
    return out;
}

// Compares by absolute difference, so a caller whose matrix holds entries around 100 passes a
// looser tolerance than the default.
void expect_matrix_near(const Mat4& actual, const glm::mat4& expected, float tolerance = 1e-5f) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(actual[4 * c + r], expected[c][r], tolerance) << "row " << r << ", column " << c;
        }
    }
}

// the screen projection as documented, computed with glm
glm::vec3 reference_screen(const glm::mat4& projection, const glm::mat4& view, const glm::mat4& model, glm::vec3 p,
                           float w, float h) {
    // Read from the right: the point goes through model, then view, then projection. Any other
    // order gives a different result.
    glm::vec4 q = projection * view * model * glm::vec4(p, 1.0f);
    // With w at zero there is no perspective division, and the clip coordinates go on undivided.
    if (q.w != 0.0f) {
        q.x /= q.w;
        q.y /= q.w;
        q.z /= q.w;
    }
    // Maps -1..1 to pixels with y reversed: y = 1 gives row 0 and y = -1 gives row h. z stays in
    // -1..1 and is not scaled.
    return {(q.x * 0.5f + 0.5f) * w, (1.0f - (q.y * 0.5f + 0.5f)) * h, q.z};
}

// the standard projections with the y axis pointing down the screen
glm::mat4 flip_y(const glm::mat4& m) { return glm::scale(glm::mat4(1.0f), {1, -1, 1}) * m; }

} // namespace

TEST(DefaultCamera, FrameStartSetsTheDocumentedMatrices) {
    TestGraphics graphics(200, 100);
    graphics.beginDraw();
    const Mat4& p = graphics.projection_matrix;
    // The surface is 200 by 100, so the aspect is 2, and 0.57735 is the tangent of half a 60
    // degree field of view. The x scale is therefore about 0.866.
    EXPECT_FLOAT_EQ(p[0], 1.0f / (2.0f * 0.57735026f));
    // The y scale is 1 / 0.57735, negated because y points down the screen.
    EXPECT_FLOAT_EQ(p[5], -1.7320509f);
    EXPECT_FLOAT_EQ(p[10], -(10000.0f + 0.1f) / (10000.0f - 0.1f));
    EXPECT_FLOAT_EQ(p[11], -1.0f);
    EXPECT_FLOAT_EQ(p[14], -2.0f * 10000.0f * 0.1f / (10000.0f - 0.1f));
    // The eye sits over the surface centre at 50 / tan(30°) = 86.60254, the distance at which a
    // plane at z = 0 exactly fills the height of 100.
    glm::mat4 translation = glm::translate(glm::mat4(1.0f), {-100.0f, -50.0f, -86.60254f});
    expect_matrix_near(graphics.view_matrix, translation, 1e-4f);
    EXPECT_EQ(graphics.model_matrix, mat4_identity());
    // the default camera agrees with glm's look-at
    expect_matrix_near(graphics.view_matrix,
                       glm::lookAt(glm::vec3(100, 50, 86.60254f), glm::vec3(100, 50, 0), glm::vec3(0, 1, 0)), 1e-4f);
}

// Follows from the default eye distance. For (200, 100, 0) the view gives (100, 50, -86.6). The
// projection makes x and w both 86.6 and y -86.6, so the divided values are 1 and -1, which is
// pixel (200, 100).
TEST(DefaultCamera, SurfaceCornersLandOnScreenCorners) {
    TestGraphics graphics(200, 100);
    graphics.beginDraw();
    EXPECT_NEAR(graphics.screenX(100, 50, 0), 100.0f, 1e-3f);
    EXPECT_NEAR(graphics.screenY(100, 50, 0), 50.0f, 1e-3f);
    EXPECT_NEAR(graphics.screenX(0, 0, 0), 0.0f, 1e-3f);
    EXPECT_NEAR(graphics.screenY(0, 0, 0), 0.0f, 1e-3f);
    EXPECT_NEAR(graphics.screenX(200, 100, 0), 200.0f, 1e-3f);
    EXPECT_NEAR(graphics.screenY(200, 100, 0), 100.0f, 1e-3f);
    float sx = 0, sy = 0;
    // The homogeneous form takes w as its fourth argument and writes x and y through references.
    // It must agree with screenX and screenY.
    graphics.world_to_screen(200, 100, 0, 1, sx, sy);
    EXPECT_NEAR(sx, 200.0f, 1e-3f);
    EXPECT_NEAR(sy, 100.0f, 1e-3f);
}

TEST(Projection, ScreenCoordinatesAgreeWithAnIndependentComputation) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*setup)(PGraphics&);
    };
    const Case cases[] = {
        {"default", [](PGraphics&) {}},
        {"translated and rotated model",
         [](PGraphics& p) {
             p.translate(30, 20, -10);
             p.rotateY(0.3f);
             p.scale(1.5f);
         }},
        {"look-at camera", [](PGraphics& p) { p.camera(50, -80, 300, 100, 50, 0, 0, 1, 0); }},
        {"perspective", [](PGraphics& p) { p.perspective(0.8f, 1.5f, 1.0f, 1000.0f); }},
        {"ortho", [](PGraphics& p) { p.ortho(-100, 100, -50, 50, -100, 100); }},
        {"asymmetric frustum", [](PGraphics& p) { p.frustum(-20, 60, -10, 30, 50, 2000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGraphics graphics(200, 100);
        graphics.beginDraw();
        // Setup has to come before the translate: changing the projection resets the model matrix,
        // so a translate made earlier would be lost and the model part would go untested in those
        // cases.
        c.setup(graphics);
        graphics.translate(3, 4, 5); // a model transform after the camera change
        for (const glm::vec3 point : {glm::vec3(0, 0, 0), glm::vec3(150, 20, -30), glm::vec3(-5, 90, 40)}) {
            // The expected value is built from the matrices graphics itself holds, so this checks
            // only how points are projected. Whether the matrices are right is the concern of the
            // next test.
            const glm::vec3 expected =
                reference_screen(to_glm(graphics.projection_matrix), to_glm(graphics.view_matrix),
                                 to_glm(graphics.model_matrix), point, 200, 100);
            EXPECT_NEAR(graphics.screenX(point.x, point.y, point.z), expected.x, 1e-2f);
            EXPECT_NEAR(graphics.screenY(point.x, point.y, point.z), expected.y, 1e-2f);
            // Depth stays in about -1..1 while x and y are scaled up to pixels, hence the tighter
            // tolerance here.
            EXPECT_NEAR(graphics.screenZ(point.x, point.y, point.z), expected.z, 1e-4f);
        }
    }
}

TEST(Projection, MatricesAreTheStandardOnesWithYPointingDown) {
    TestGraphics graphics(200, 100);
    graphics.beginDraw();
    graphics.perspective(0.8f, 1.5f, 1.0f, 1000.0f);
    expect_matrix_near(graphics.projection_matrix, flip_y(glm::perspective(0.8f, 1.5f, 1.0f, 1000.0f)));
    // Bounds that are not centred fill the third column as well: (60 - 20) / 80 = 0.5 for x, and
    // (30 - 10) / 40 = 0.5 for y, which the flip turns into -0.5.
    graphics.frustum(-20, 60, -10, 30, 50, 2000);
    expect_matrix_near(graphics.projection_matrix, flip_y(glm::frustum(-20.f, 60.f, -10.f, 30.f, 50.f, 2000.f)));
    graphics.ortho(0, 200, 0, 100, -10, 10);
    expect_matrix_near(graphics.projection_matrix, flip_y(glm::ortho(0.f, 200.f, 0.f, 100.f, -10.f, 10.f)));
    graphics.camera(1, 2, 3, 4, 6, -1, 0, 1, 0);
    // No flip_y here: the view is glm's look-at unchanged, and the downward y comes from the
    // projection alone.
    expect_matrix_near(graphics.view_matrix, glm::lookAt(glm::vec3(1, 2, 3), glm::vec3(4, 6, -1), glm::vec3(0, 1, 0)));
}

TEST(Projection, OrthoOverTheSurfaceShowsItsContentTopDown) {
    TestGraphics graphics(200, 100);
    graphics.beginDraw();
    // Looks straight down the z axis, so the view only shifts z by -1 and leaves x and y as they
    // are.
    graphics.camera(0, 0, 1, 0, 0, 0, 0, 1, 0);
    graphics.ortho(0, 200, 0, 100, -10, 10);
    EXPECT_NEAR(graphics.screenX(0, 0, 0), 0.0f, 1e-3f);
    EXPECT_NEAR(graphics.screenY(0, 0, 0), 0.0f, 1e-3f);
    EXPECT_NEAR(graphics.screenX(200, 100, 0), 200.0f, 1e-3f);
    EXPECT_NEAR(graphics.screenY(200, 100, 0), 100.0f, 1e-3f);
    // A point off the corners and the centre line shows the direction: y = 25 maps to -0.5, the
    // flip makes it 0.5, and (1 - 0.75) * 100 = 25.
    EXPECT_NEAR(graphics.screenY(50, 25, 0), 25.0f, 1e-3f);
}

TEST(Projection, DefaultOrthoAndPerspectiveUseTheSurfaceSize) {
    TestGraphics a(200, 100), b(200, 100);
    a.beginDraw();
    b.beginDraw();
    a.ortho();
    b.ortho(-100, 100, -50, 50, -100, 100);
    EXPECT_EQ(a.projection_matrix, b.projection_matrix);
    a.perspective();
    // The defaults written out: 60 degrees, aspect 200 / 100, and near and far at a tenth and ten
    // times the eye distance of 86.60254. These planes differ from the 0.1 and 10000 set at frame
    // start.
    b.perspective(1.0471976f, 2.0f, 8.6602535f, 866.0254f);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.projection_matrix[i], b.projection_matrix[i], 1e-5f) << i;
    EXPECT_FLOAT_EQ(a.projection_matrix[5], -1.7320509f);
}

TEST(Projection, NearPlanePointHasScreenZMinusOne) {
    TestGraphics graphics(200, 100);
    graphics.beginDraw();
    graphics.camera(0, 0, 0, 0, 0, -1, 0, 1, 0); // identity view
    graphics.perspective();
    // The default near plane, a tenth of the eye distance: 50 / 0.57735 / 10, about 8.66. The eye
    // looks along -z, so the point lies at -near.
    const float near = static_cast<float>(50.0 / 0.5773502886169104) / 10.0f;
    EXPECT_NEAR(graphics.screenZ(0, 0, -near), -1.0f, 1e-5f);
}

TEST(CameraChanges, FlushPendingShapesAndResetTheModelMatrix) {
    TestGraphics graphics(200, 100);
    graphics.beginDraw();
    // Drops whatever beginDraw recorded, so the trace and the event indices below count from here.
    graphics.renderer.events.clear();
    // Moves the model matrix off identity, without which the reset checked at the end would prove
    // nothing.
    graphics.translate(10, 10);
    graphics.submit(TRIANGLES);
    const Mat4 old_projection = graphics.projection_matrix;
    graphics.perspective(1.0f, 1.0f, 1.0f, 100.0f);
    ASSERT_EQ(graphics.renderer.trace(), "SF");
    EXPECT_EQ(graphics.renderer.events[1].projection, old_projection); // drawn with the old matrices
    EXPECT_EQ(graphics.model_matrix, mat4_identity());
}

TEST(CameraChanges, BracketWritesStoredCopiesUntilEndCamera) {
    TestGraphics graphics(200, 100);
    graphics.beginDraw();
    graphics.renderer.events.clear();
    const Mat4 live_view = graphics.view_matrix;
    // About 10, read with the default camera and an identity model matrix.
    const float before_x = graphics.screenX(10, 20, 0);
    graphics.beginCamera();
    graphics.translate(5, 5);
    graphics.submit(TRIANGLES);
    graphics.camera(0, 0, 500, 0, 0, 0, 0, 1, 0);
    graphics.ortho(-1, 1, -1, 1, -1, 1);
    EXPECT_EQ(graphics.renderer.trace(), "S"); // nothing flushed inside the bracket
    EXPECT_EQ(graphics.view_matrix, live_view);
    EXPECT_NE(graphics.camera_matrix, live_view);
    graphics.resetMatrix();
    // With the stored ortho of -1..1, x = 10 would land at (10 * 0.5 + 0.5) * 200 = 1100 instead
    // of about 10, so a mix-up of the two sets cannot pass.
    EXPECT_FLOAT_EQ(graphics.screenX(10, 20, 0), before_x); // still the live matrices
    // Copied right before endCamera, so they hold exactly what must become live.
    const Mat4 stored_view       = graphics.camera_matrix;
    const Mat4 stored_projection = graphics.camera_projection_matrix;
    graphics.endCamera();
    EXPECT_FALSE(graphics.camera_edit);
    EXPECT_EQ(graphics.view_matrix, stored_view);
    EXPECT_EQ(graphics.projection_matrix, stored_projection);
    EXPECT_EQ(graphics.renderer.trace(), "SFF");

    graphics.endCamera(); // without beginCamera: ignored
    EXPECT_EQ(graphics.renderer.trace(), "SFF");
}

namespace {
// Runs print with std::cout writing into a string. The original buffer goes back before `captured`
// is destroyed, otherwise std::cout would keep a dangling pointer.
template <typename Print>
std::string printed(Print print) {
    std::ostringstream captured;
    std::streambuf*    original = std::cout.rdbuf(captured.rdbuf());
    print();
    std::cout.rdbuf(original);
    return captured.str();
}
} // namespace

TEST(CameraChanges, PrintCameraAndProjectionPrintTheStoredCopiesInsideTheBracket) {
    TestGraphics graphics(200, 100);
    graphics.beginDraw();
    const std::string live_view = printed([&] { graphics.printCamera(); });
    // printMatrix serves as the reference, so the test does not depend on the text format.
    EXPECT_EQ(live_view, printed([&] { graphics.printMatrix(graphics.view_matrix); }));
    graphics.beginCamera();
    graphics.camera(0, 0, 7, 0, 0, 0, 0, 1, 0);
    graphics.ortho(-1, 1, -1, 1, -1, 1);
    const std::string stored_view = printed([&] { graphics.printCamera(); });
    // Shows that camera() changed the stored copy. Without a difference the next check could not
    // tell which matrix was printed.
    EXPECT_NE(stored_view, live_view);
    EXPECT_EQ(stored_view, printed([&] { graphics.printMatrix(graphics.camera_matrix); }));
    EXPECT_EQ(printed([&] { graphics.printProjection(); }),
              printed([&] { graphics.printMatrix(graphics.camera_projection_matrix); }));
}
