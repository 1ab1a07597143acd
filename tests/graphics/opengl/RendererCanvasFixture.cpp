/*
 * Ties the canvas's life to the test: built after GLTest::SetUp, destroyed before
 * GLTest::TearDown.
 */
#include "RendererCanvasFixture.h"

namespace velumo_test {

void RendererCanvasTest::SetUp() {
    GLTest::SetUp();
    canvas = make_renderer_canvas(width_, height_);
}

void RendererCanvasTest::TearDown() {
    canvas.reset();
    GLTest::TearDown();
}

} // namespace velumo_test
