#pragma once
// A GL test that draws on a renderer canvas of a fixed size: the context from
// GLTest, a canvas from make_renderer_canvas made in SetUp and dropped in
// TearDown while the context is still current, and the log captured for the
// whole test (the renderer's once-only range lines and warnings stay out of
// the output, and a test can look at them).
#include <memory>

#include "GLTestContext.h"
#include "RendererCanvas.h"
#include "support/LogCapture.h"

namespace velumo_test {

class RendererCanvasTest : public GLTest {
protected:
    RendererCanvasTest(int width, int height) : width_(width), height_(height) {}

    void SetUp() override;
    void TearDown() override;

    LogCapture                      log;
    std::unique_ptr<RendererCanvas> canvas;

private:
    int width_, height_;
};

} // namespace velumo_test
