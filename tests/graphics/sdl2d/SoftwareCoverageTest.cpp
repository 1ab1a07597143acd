// Which pixels a filled shape covers on SDL's software renderer when its
// edges fall on pixel centres (or within a hair of them): the same at every
// canvas size, and the same as SDL's OpenGL renderer and the single-sample
// OpenGL canvas give, a left edge on a centre taking that column and a top
// edge on a centre leaving that row.
#include <memory>
#include <string>

#include "SDL2DFixture.h"

namespace velumo_test {
namespace {

struct Span {
    int  first = -1, last = -1;
    void add(int i) {
        if (first < 0) first = i;
        last = i;
    }
};

class SoftwareCoverageTest : public SDL2DFixture {};

TEST_F(SoftwareCoverageTest, ARectWithEdgesOnPixelCentresCoversTheSamePixelsAtEveryCanvasSize) {
    struct Row {
        float offset;            // added to the rect's corner, 100 + offset
        int   first_column, first_row;
    };
    const Row rows[] = {{0.25f, 100, 100}, {0.5f, 100, 101}, {0.75f, 101, 101}};
    for (const int size : {200, 201, 256, 300, 400, 1000}) {
        std::unique_ptr<velumo::PGraphics> canvas(subsystem->create_graphics(true));
        canvas->init(nullptr, size, size, false);
        canvas->set_default_state();
        for (const Row& row : rows) {
            SCOPED_TRACE("canvas " + std::to_string(size) + ", corner at +" + std::to_string(row.offset));
            canvas->beginDraw();
            canvas->background(0.0f, 0.0f, 0.0f);
            canvas->noStroke();
            canvas->fill(255.0f, 255.0f, 255.0f);
            canvas->rect(100 + row.offset, 100 + row.offset, 20, 20);
            canvas->endDraw();
            canvas->loadPixels();
            ASSERT_NE(canvas->pixels, nullptr);
            Span columns, lines;
            for (int i = 0; i < size; ++i) {
                if ((canvas->pixels[110 * size + i] & 0xffu) > 127) columns.add(i);
                if ((canvas->pixels[i * size + 110] & 0xffu) > 127) lines.add(i);
            }
            EXPECT_EQ(columns.first, row.first_column);
            EXPECT_EQ(columns.last, row.first_column + 19);
            EXPECT_EQ(lines.first, row.first_row);
            EXPECT_EQ(lines.last, row.first_row + 19);
        }
    }
}

} // namespace
} // namespace velumo_test
