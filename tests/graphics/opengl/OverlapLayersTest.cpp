// OverlapLayers: items whose boxes do not meet share a layer, in one grid
// cell or not; an item that may meet earlier ones lies above all of them, so
// the layers keep every overlap in order, also once a cell has dropped boxes;
// an item over the whole canvas (or most of it) lies above everything before
// it and below everything after it; a run starts afresh.
#include <gtest/gtest.h>

#include <limits>

#include "velumo/graphics/opengl/OverlapLayers.h"

namespace velumo_test {
namespace {

using velumo::OverlapLayers;

TEST(OverlapLayers, BoxesApartShareALayerAndOverlapsStackInOrder) {
    OverlapLayers layers;
    layers.begin_run(640.0f, 480.0f); // cells of 16 px (40 x 30)
    const float a[4] = {0, 0, 10, 10}, b[4] = {100, 100, 110, 110}, c[4] = {5, 5, 105, 105}, d[4] = {300, 0, 310, 10},
                e[4] = {8, 8, 9, 9};
    EXPECT_EQ(layers.place(a), 1u);
    EXPECT_EQ(layers.place(b), 1u);
    EXPECT_EQ(layers.place(c), 2u); // meets a and b
    EXPECT_EQ(layers.place(d), 1u); // meets none
    EXPECT_EQ(layers.place(e), 3u); // meets a and c: above both
    const float touching_d[4] = {310, 10, 320, 20};
    EXPECT_EQ(layers.place(touching_d), 2u); // boxes that only touch meet
    EXPECT_EQ(layers.layers(), 3u);
    // a new run forgets the items of the last one
    layers.begin_run(640.0f, 480.0f);
    EXPECT_EQ(layers.layers(), 0u);
    EXPECT_EQ(layers.place(c), 1u);
}

TEST(OverlapLayers, BoxesOffTheCanvasAndNonBoxesAreKeptInOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    OverlapLayers layers;
    layers.begin_run(100.0f, 100.0f);
    const float left[4] = {-500, 40, -400, 60}, also_left[4] = {-50, 45, -20, 55}, right[4] = {400, 40, 500, 60};
    EXPECT_EQ(layers.place(left), 1u);
    EXPECT_EQ(layers.place(also_left), 1u); // both in the edge cells, apart
    EXPECT_EQ(layers.place(left), 2u);
    EXPECT_EQ(layers.place(right), 1u);
    const float not_a_box[4] = {nan, 0, 10, 10}, reversed[4] = {50, 50, 40, 40}, everywhere[4] = {-inf, -inf, inf, inf};
    EXPECT_EQ(layers.place(not_a_box), 3u); // every cell
    EXPECT_EQ(layers.place(reversed), 4u);
    EXPECT_EQ(layers.place(everywhere), 5u);
    // a canvas without a size is one cell
    layers.begin_run(0.0f, nan);
    const float small[4] = {1, 1, 2, 2}, far[4] = {900, 900, 901, 901};
    EXPECT_EQ(layers.place(small), 1u);
    EXPECT_EQ(layers.place(far), 2u);
}

TEST(OverlapLayers, AnItemOverTheCanvasSeparatesWhatComesBeforeFromWhatComesAfter) {
    OverlapLayers layers;
    layers.begin_run(640.0f, 480.0f); // 40 x 30 cells of 16 px
    const float a[4] = {0, 0, 10, 10}, b[4] = {100, 100, 110, 110}, far[4] = {600, 400, 610, 410};
    EXPECT_EQ(layers.place(a), 1u);
    EXPECT_EQ(layers.place(a), 2u);
    EXPECT_EQ(layers.place(b), 1u);
    EXPECT_EQ(layers.place_everywhere(), 3u);
    EXPECT_EQ(layers.place(far), 4u); // meets nothing placed since, but lies above the whole canvas
    EXPECT_EQ(layers.place(b), 4u);
    EXPECT_EQ(layers.place(b), 5u);
    // a box over more than a quarter of the cells counts as the whole canvas
    const float most[4] = {0, 0, 400, 300}, quarter[4] = {0, 0, 319, 239};
    EXPECT_EQ(layers.place(most), 6u);
    EXPECT_EQ(layers.place(far), 7u);
    EXPECT_EQ(layers.place(quarter), 7u); // 20 x 15 cells: a quarter, placed cell by cell, meets none of far's
    EXPECT_EQ(layers.place(a), 8u);
    EXPECT_EQ(layers.layers(), 8u);
}

// Neighbours in a row apart share a layer however many fill a cell; a box that
// holds an earlier one stands for it; once a cell is full, the boxes that
// drop out still count for every later box in the cell.
TEST(OverlapLayers, ACellKeepsItsBoxesAndCountsThoseItDropped) {
    OverlapLayers layers;
    layers.begin_run(640.0f, 480.0f); // cells of 16 px
    for (int i = 0; i < 8; ++i) {
        const float x = 2.0f * static_cast<float>(i), fill[4] = {x, 0, x + 1.5f, 1.5f}, stroke[4] = {x - 0.1f, -0.1f,
                                                                                                      x + 1.6f, 1.6f};
        EXPECT_EQ(layers.place(fill), 1u) << i;
        EXPECT_EQ(layers.place(stroke), 2u) << i; // holds its fill, whose place it takes
    }
    const float over_third[4] = {4.2f, 0.2f, 4.4f, 0.4f};
    EXPECT_EQ(layers.place(over_third), 3u);
    // a full cell: the lowest boxes drop out and leave their layer as the cell's least
    layers.begin_run(640.0f, 480.0f);
    const int held = OverlapLayers::CELL_BOXES;
    for (int i = 0; i < held + 1; ++i) {
        const float x = 0.5f * static_cast<float>(i), dot[4] = {x, 0, x + 0.25f, 0.25f};
        EXPECT_EQ(layers.place(dot), 1u) << i;
    }
    const float apart_in_cell[4] = {12, 12, 13, 13}, in_next_cell[4] = {20, 12, 21, 13};
    EXPECT_EQ(layers.place(apart_in_cell), 2u); // meets no kept box, but lies above the dropped one
    EXPECT_EQ(layers.place(in_next_cell), 1u);
}

} // namespace
} // namespace velumo_test
