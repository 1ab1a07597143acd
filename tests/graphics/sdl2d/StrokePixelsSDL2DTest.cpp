// The pixels the SDL 2-D canvas draws for a stroke: bounded by the canvas
// whatever the line's length, none for a line that is not there, each pixel
// once for a translucent stroke whose pieces meet, and handed to SDL as
// rectangles that cover each once.
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "SDL2DFixture.h"
#include "velumo/graphics/sdl2d/StrokePixelsSDL2D.h"

namespace velumo_test {
namespace {

using velumo::g;

using velumo::append_polyline_pixels;
using velumo::append_segment_pixels;

constexpr SDL_Rect CANVAS{0, 0, 100, 80};

TEST(StrokePixelsSDL2D, ALineAcrossThePlaneCostsNoMoreThanTheCanvasHolds) {
    struct Row {
        const char* name;
        SDL_FPoint  a, b;
    };
    const Row rows[] = {
        {"level", {-1e9f, 40.0f}, {1e9f, 40.0f}},
        {"upright", {50.0f, -1e9f}, {50.0f, 1e9f}},
        {"slanted", {-1e9f, -0.8e9f}, {1e9f, 0.8e9f}},
        {"beside the canvas", {-1e9f, 500.0f}, {1e9f, 500.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<SDL_FPoint> pixels;
        append_segment_pixels(row.a, row.b, CANVAS, pixels);
        EXPECT_LE(pixels.size(), static_cast<size_t>(CANVAS.w + 3));
    }
    std::vector<SDL_FPoint> level;
    append_segment_pixels(SDL_FPoint{-1e9f, 40.0f}, SDL_FPoint{1e9f, 40.0f}, CANVAS, level);
    ASSERT_FALSE(level.empty());
    EXPECT_LE(level.front().x, 0.0f);
    EXPECT_GE(level.back().x, static_cast<float>(CANVAS.w - 1));
}

TEST(StrokePixelsSDL2D, ALineThatIsNotThereHasNoPixels) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const SDL_FPoint lines[][2] = {{{10, 10}, {10, 10}}, {{nan, 10}, {20, 10}}, {{10, 10}, {20, inf}}};
    for (const auto& line : lines) {
        std::vector<SDL_FPoint> pixels;
        append_segment_pixels(line[0], line[1], CANVAS, pixels);
        EXPECT_TRUE(pixels.empty());
    }
    std::vector<SDL_FPoint> single;
    const SDL_FPoint        one[1] = {{10, 10}};
    append_polyline_pixels(one, 1, true, CANVAS, single);
    EXPECT_TRUE(single.empty());
}

// The rectangles a stroke's pixels go to SDL as cover each of them once and nothing else: runs along rows, and the
// pixels alone in their rows as runs along columns.
TEST(StrokePixelsSDL2D, TheRunsCoverEachPixelOnce) {
    // an outline's corner, a diagonal, a pixel twice and one alone, out of order
    std::vector<SDL_FPoint> pixels = {{5, 3}, {3, 3}, {4, 3}, {3, 4}, {3, 5}, {3, 6}, {10, 10}, {11, 11},
                                      {12, 12}, {4, 3}, {20, 1}, {3, 5}};
    const std::set<std::pair<int, int>> wanted = {{5, 3}, {3, 3}, {4, 3}, {3, 4}, {3, 5}, {3, 6},
                                                  {10, 10}, {11, 11}, {12, 12}, {20, 1}};
    std::vector<SDL_FRect> runs;
    velumo::pixel_runs(pixels, runs);
    std::multiset<std::pair<int, int>> covered;
    for (const SDL_FRect& run : runs) {
        ASSERT_TRUE(run.w == 1.0f || run.h == 1.0f);
        for (int x = 0; x < static_cast<int>(run.w); ++x) {
            for (int y = 0; y < static_cast<int>(run.h); ++y) {
                covered.insert({static_cast<int>(run.x) + x, static_cast<int>(run.y) + y});
            }
        }
    }
    EXPECT_EQ(covered.size(), wanted.size());
    const std::set<std::pair<int, int>> distinct(covered.begin(), covered.end());
    EXPECT_EQ(distinct, wanted);
    EXPECT_EQ(runs.size(), 6u); // the corner's row and column, the three of the diagonal and the one alone
}

class TranslucentStrokeSDL2D : public SDL2DFixture {};

// Where the sides of an outline meet, and where a polyline crosses itself, the stroke shows one layer of its colour.
TEST_F(TranslucentStrokeSDL2D, EachPixelShowsOneLayerOfTheStroke) {
    g->beginDraw();
    g->background(0.0f);
    g->noFill();
    g->stroke(255.0f, 0.0f, 0.0f, 128.0f);
    g->rect(20, 20, 30, 30);
    g->beginShape();
    g->vertex(60.5f, 10);
    g->vertex(90.5f, 40);
    g->vertex(90.5f, 10);
    g->vertex(60.5f, 40); // crossing the first side at (75.5, 25)
    g->endShape(true);
    g->endDraw();
    const Rgba edge = pixel(19, 35); // the middle of the rect's left side
    ASSERT_GT(edge.r, 100);
    // where two sides of the rect meet, where the polyline's sides meet and where it crosses itself
    for (const auto& [x, y] : {std::pair{49, 20}, std::pair{19, 20}, std::pair{60, 10}, std::pair{75, 25}}) {
        EXPECT_EQ(pixel(x, y).r, edge.r) << "(" << x << ", " << y << ")";
    }
}

} // namespace
} // namespace velumo_test
