// The model matrix: transforms compared with an independent computation
// (glm), the matrix stack, model coordinates and matrix printing.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "RecordingRenderer.h"
#include "velumo/graphics/Matrix4.h"

using namespace velumo;
using velumo_test::TestGraphics;

namespace {

void expect_matrix_near(const Mat4& actual, const glm::mat4& expected, float tolerance = 1e-4f) {
    // Mat4 is a flat array stored column by column, so row r of column c is at 4 * c + r, and glm
    // is indexed [column][row]. The x translation is therefore actual[12] and expected[3][0].
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(actual[4 * c + r], expected[c][r], tolerance) << "row " << r << ", column " << c;
        }
    }
}

// Pairs a sequence of calls on the graphics with a glm matrix built separately. The functions may
// capture locals by reference, so a case must not outlive the test that defines it.
struct TransformCase {
    const char*                      name;
    std::function<void(PGraphics&)>  apply;
    std::function<glm::mat4()>       reference;
};

// The graphics receives (1, 2, 3) as it stands while the reference receives a unit axis, so the
// two agree only if rotate copes with axes of any length. A zero vector cannot be normalised and
// must not be passed.
glm::vec3 axis(float x, float y, float z) { return glm::normalize(glm::vec3(x, y, z)); }

} // namespace

TEST(Transforms, ComposeLikeRightMultiplicationOfTheModelMatrix) {
    // The reference lambdas capture this by reference, which holds because it lives as long as the
    // cases do.
    const glm::mat4 I(1.0f);
    const TransformCase cases[] = {
        {"translate", [](PGraphics& p) { p.translate(5, -3, 2); },
         [&] { return glm::translate(I, {5, -3, 2}); }},
        {"translate 2d", [](PGraphics& p) { p.translate(5, 7); }, [&] { return glm::translate(I, {5, 7, 0}); }},
        {"scale then translate moves scaled units",
         [](PGraphics& p) {
             // Each call multiplies on the right, so a later call acts within the earlier ones:
             // after scale(2), translate(10) moves the origin by 20. In the opposite order it
             // would move by 10.
             p.scale(2);
             p.translate(10, 0, 0);
         },
         [&] { return glm::translate(glm::scale(I, {2, 2, 2}), {10, 0, 0}); }},
        {"scale xy keeps z", [](PGraphics& p) { p.scale(2, 3); }, [&] { return glm::scale(I, {2, 3, 1}); }},
        {"rotateX", [](PGraphics& p) { p.rotateX(0.7f); }, [&] { return glm::rotate(I, 0.7f, {1, 0, 0}); }},
        {"rotateY", [](PGraphics& p) { p.rotateY(-1.1f); }, [&] { return glm::rotate(I, -1.1f, {0, 1, 0}); }},
        {"rotateZ", [](PGraphics& p) { p.rotateZ(2.0f); }, [&] { return glm::rotate(I, 2.0f, {0, 0, 1}); }},
        {"rotate about an axis", [](PGraphics& p) { p.rotate(0.9f, 1, 2, 3); },
         [&] { return glm::rotate(I, 0.9f, axis(1, 2, 3)); }},
        {"translate rotate scale",
         [](PGraphics& p) {
             p.translate(100, 50, 0);
             // A single angle turns about z, as the reference's axis (0, 0, 1) shows.
             p.rotate(0.5f);
             p.scale(2, 3, 4);
         },
         [&] { return glm::scale(glm::rotate(glm::translate(I, {100, 50, 0}), 0.5f, {0, 0, 1}), {2, 3, 4}); }},
        {"3d chain",
         [](PGraphics& p) {
             p.rotateY(0.3f);
             p.translate(1, 2, 3);
             p.rotateX(-0.4f);
             p.rotate(1.3f, 0, 1, 1);
             p.scale(0.5f);
         },
         [&] {
             glm::mat4 m = glm::rotate(I, 0.3f, {0, 1, 0});
             m           = glm::translate(m, {1, 2, 3});
             m           = glm::rotate(m, -0.4f, {1, 0, 0});
             m           = glm::rotate(m, 1.3f, axis(0, 1, 1));
             return glm::scale(m, {0.5f, 0.5f, 0.5f});
         }},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestGraphics graphics(200, 100);
        // Starts from identity with the changed flag cleared, so the flag tested after apply can
        // come only from the transforms of the case.
        graphics.beginDraw();
        c.apply(graphics);
        EXPECT_TRUE(graphics.model_matrix_changed);
        const glm::mat4 reference = c.reference();
        expect_matrix_near(graphics.model_matrix, reference);
        // model coordinates of a few points agree with the reference
        for (const glm::vec3 point : {glm::vec3(0, 0, 0), glm::vec3(1, 2, 3), glm::vec3(-40, 7.5f, 12)}) {
            // The w of 1 lets the translation act on the point; with 0 it would be dropped.
            const glm::vec4 expected = reference * glm::vec4(point, 1.0f);
            EXPECT_NEAR(graphics.modelX(point.x, point.y, point.z), expected.x, 1e-3f);
            EXPECT_NEAR(graphics.modelY(point.x, point.y, point.z), expected.y, 1e-3f);
            EXPECT_NEAR(graphics.modelZ(point.x, point.y, point.z), expected.z, 1e-3f);
        }
    }
}

TEST(Transforms, RotateAndRotateZGiveIdenticalMatrices) {
    TestGraphics a(8, 8), b(8, 8);
    // A matrix reset is enough here; no drawing has to be under way to transform.
    a.resetMatrix();
    b.resetMatrix();
    a.translate(3, 4);
    b.translate(3, 4);
    a.rotate(0.77f);
    b.rotateZ(0.77f);
    // Compared exactly, without a tolerance, so the two calls have to end in the same arithmetic
    // and not merely in close results.
    EXPECT_EQ(a.model_matrix, b.model_matrix);
}

TEST(Transforms, ModelXOfATranslatedPoint) {
    TestGraphics graphics(8, 8);
    graphics.resetMatrix();
    graphics.translate(5, 0, 0);
    EXPECT_FLOAT_EQ(graphics.modelX(1, 2, 3), 6.0f);
    float point[3] = {1, 2, 3};
    // Transforms the three floats in place: x becomes 1 + 5 = 6 and z stays 3.
    graphics.apply_model_matrix(point);
    EXPECT_FLOAT_EQ(point[0], 6.0f);
    EXPECT_FLOAT_EQ(point[2], 3.0f);
}

TEST(MatrixStack, PushPopRestoresAndEmptyPopChangesNothing) {
    TestGraphics graphics(8, 8);
    graphics.resetMatrix();
    graphics.translate(1, 2, 3);
    const Mat4 saved = graphics.model_matrix;
    graphics.pushMatrix();
    // Changes the matrix after each push, so that a pop which restored nothing, or the wrong
    // level, would leave a difference.
    graphics.rotateX(1.0f);
    graphics.pushMatrix();
    graphics.scale(3);
    graphics.popMatrix();
    graphics.popMatrix();
    EXPECT_EQ(graphics.model_matrix, saved);
    graphics.popMatrix(); // empty
    EXPECT_EQ(graphics.model_matrix, saved);
    graphics.resetMatrix();
    EXPECT_EQ(graphics.model_matrix, mat4_identity());
}

TEST(MatrixStack, BeginDrawResetsTheModelMatrixButKeepsUnbalancedPushes) {
    TestGraphics graphics(8, 8);
    graphics.beginDraw();
    graphics.translate(4, 4);
    // Deliberately left without its pop, to see what carries over into the next frame.
    graphics.pushMatrix();
    graphics.endDraw();
    graphics.beginDraw();
    EXPECT_EQ(graphics.model_matrix, mat4_identity());
    EXPECT_FALSE(graphics.model_matrix_changed);
    // The matrix itself starts afresh, but the entry pushed in the previous frame is still on the
    // stack, so unbalanced pushes add up from frame to frame.
    EXPECT_EQ(graphics.matrix_stack.size(), 1u);
}

TEST(MatrixHelpers, ProductTranslateAndScaleMatchGlm) {
    const glm::mat4 a = glm::rotate(glm::translate(glm::mat4(1.0f), {1, 2, 3}), 0.4f, {0, 1, 0});
    const glm::mat4 b = glm::scale(glm::rotate(glm::mat4(1.0f), -0.9f, {1, 0, 0}), {2, 1, 3});
    Mat4            ma{}, mb{};
    for (int i = 0; i < 16; ++i) {
        // i / 4 is the column and i % 4 the row: element 13 is column 3, row 1, the y translation.
        ma[i] = a[i / 4][i % 4];
        mb[i] = b[i / 4][i % 4];
    }
    Mat4 product{};
    multiply_mat4(product, ma, mb);
    expect_matrix_near(product, a * b);
    // Writing results straight into ma would overwrite elements that later sums still need, so the
    // product has to be complete before it is stored. The reference uses the untouched glm
    // matrices.
    multiply_mat4(ma, ma, mb); // result aliasing an operand
    expect_matrix_near(ma, a * b);
    translate_mat4(mb, 4, 5, 6);
    expect_matrix_near(mb, glm::translate(b, {4, 5, 6}));
    // Works on the mb already translated above, hence the nested reference; both helpers multiply
    // on the right, in place.
    scale_mat4(mb, 2, 3, 4);
    expect_matrix_near(mb, glm::scale(glm::translate(b, {4, 5, 6}), {2, 3, 4}));
}

TEST(PrintMatrix, PrintsFourTabSeparatedRowsAndAnEmptyLine) {
    TestGraphics       graphics(8, 8);
    std::ostringstream captured;
    // Sends std::cout into a string and keeps the old buffer for putting back.
    std::streambuf*    original = std::cout.rdbuf(captured.rdbuf());
    Mat4               m        = mat4_identity();
    m[12]                       = 2.5f; // row 0, column 3
    graphics.printMatrix(m);
    // Restored before the check and before captured goes away, since std::cout would otherwise
    // point at a destroyed buffer.
    std::cout.rdbuf(original);
    // Storage goes by columns but printing by rows, so m[12] ends the first row. Every number is
    // followed by a tab, the last in a row included.
    EXPECT_EQ(captured.str(), "1\t0\t0\t2.5\t\n0\t1\t0\t0\t\n0\t0\t1\t0\t\n0\t0\t0\t1\t\n\n");
}
