// Frames, submission order, flushes, hints and the texture-deletion queue.
#include <gtest/gtest.h>

#include "RecordingRenderer.h"
#include "velumo/graphics/GraphicsConstants.h"

using namespace velumo;
using velumo_test::TestGraphics;

TEST(FrameCycle, SubmissionOrderFlushesOncePerFrame) {
    TestGraphics graphics(200, 100);
    graphics.beginDraw();
    graphics.submit(TRIANGLES);
    graphics.submit(LINES);
    graphics.endDraw();
    // stats are collected before the matrices reset (whose flushes come next)
    const std::string trace = graphics.renderer.trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), 'C');
    EXPECT_EQ(trace.substr(trace.size() - 3), "SSF");
}
