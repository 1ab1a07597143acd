// A sketch that draws the same frame again and again: after its first frames
// the renderer reuses the storage of its records, vertex lists and instance
// records, so a steady frame allocates next to nothing however many shapes
// it draws (a list allocated and freed per shape would hand the heap back to
// the kernel and fault it in again every frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "GLTestContext.h"
#include "RendererCanvas.h"
#include "RendererCanvasFixture.h"
#include "support/AllocationCounter.h"

namespace velumo_test {
namespace {

using namespace velumo;

constexpr int W = 96;
constexpr int H = 64;

class FrameStorageTest : public RendererCanvasTest {
protected:
    FrameStorageTest() : RendererCanvasTest(W, H) {}

    // stroked instanced rects and circles, as the shape bench draws them, and plain triangles
    void draw_frame(int shapes) {
        begin_frame(*canvas);
        canvas->shape_render_order = SHAPE_RENDER_ORDER_SORTED;
        canvas->stroke(255.0f);
        canvas->strokeWeight(1.0f);
        for (int i = 0; i < shapes; ++i) {
            const auto x = static_cast<float>(i % 90), y = static_cast<float>(i % 60);
            canvas->fill(200.0f, 80.0f, 40.0f);
            canvas->rect(x, y, 5.0f + static_cast<float>(i % 7), 4.0f);
            canvas->fill(40.0f, 120.0f, 220.0f);
            canvas->circle(y, x * 0.6f, 3.0f + static_cast<float>(i % 5));
            if (i % 10 == 0) {
                canvas->noStroke();
                canvas->triangle(x, y, x + 6.0f, y, x, y + 6.0f);
                canvas->stroke(255.0f);
            }
        }
        canvas->endDraw();
    }

    // the fewest operator new calls of a few frames: the GL driver allocates now and then on its own
    // (compiling a program variant, the debug build's checks), the renderer should not
    uint64_t steady_frame_allocations(int shapes) {
        uint64_t fewest = UINT64_MAX;
        for (int frame = 0; frame < 3; ++frame) {
            CountingAllocations counting;
            draw_frame(shapes);
            fewest = std::min<uint64_t>(fewest, counting.count());
        }
        return fewest;
    }
};

// Eight times the shapes cost no more allocations: nothing is allocated per
// shape.
TEST_F(FrameStorageTest, SteadyFramesAllocateNothingPerShape) {
    constexpr int FEW = 50, MANY = 400;
    for (int warm = 0; warm < 4; ++warm) {
        draw_frame(FEW);
        draw_frame(MANY);
    }
    const uint64_t few  = steady_frame_allocations(FEW);
    const uint64_t many = steady_frame_allocations(MANY);
    EXPECT_LE(many, few) << few << " allocations in a frame of " << FEW << " stroked rects and circles, "
                             << many << " in one of " << MANY;
    EXPECT_LT(many, static_cast<uint64_t>(MANY) / 4) << "a frame of " << MANY << " shapes";
}

} // namespace
} // namespace velumo_test
