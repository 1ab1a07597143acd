// Glyph outlines: sampled against the glyph's rendered bitmap, their
// structure along a text, and the callbacks that keep only end points.
#include <gtest/gtest.h>

#include <cmath>

#include "FontTestSupport.h"
#include "velumo/graphics/FontData.h"
#include "velumo/graphics/GlyphOutline.h"
#include "velumo/graphics/PFont.h"

using namespace velumo;
using namespace velumo_test;

namespace {

// non-zero winding of the contours around (x, y)
bool inside(const TextContours& contours, float x, float y) {
    // Counts the edges that cross the horizontal line through y to the right of x: an edge going
    // up in y adds one, an edge going down takes one away. For the square (0,0), (2,0), (2,2),
    // (0,2) and the point (1,1), only the edge at x = 2 counts, its cross being 2, so the winding
    // is 1. A hole drawn in the opposite direction brings the sum back to 0.
    int winding = 0;
    for (const auto& contour : contours) {
        // An empty contour gives n = 0, so the loop body and its modulo by n are not reached.
        const size_t n = contour.size();
        for (size_t i = 0; i < n; ++i) {
            const auto [x0, y0] = contour[i];
            // The modulo closes the contour from its last point to its first. If the last point
            // already repeats the first, that extra edge has no height and neither test below can
            // count it.
            const auto [x1, y1] = contour[(i + 1) % n];
            const float cross   = (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0);
            // One end of the edge is included and the other excluded, so a vertex lying right on y
            // is not counted twice for the two edges that meet there.
            if (y0 <= y && y1 > y && cross > 0) ++winding;
            if (y1 <= y && y0 > y && cross < 0) --winding;
        }
    }
    return winding != 0;
}

} // namespace

TEST(GlyphOutline, EnclosesTheSamePixelsAsTheBitmap) {
    const float size = 96.0f;
    PFont       font(jetbrains_mono_path(), size);
    FontSize*   record = font.get_font_size(1);
    ASSERT_NE(record, nullptr);
    for (const char* letter : {"H", "o", "g", "&", "8", "S"}) {
        SCOPED_TRACE(letter);
        TextContours contours;
        font.get_text_contours(letter, contours);
        // The leading empty contour and at least one ring.
        ASSERT_GE(contours.size(), 2u);
        EXPECT_TRUE(contours[0].empty());

        // The letters are single-byte ASCII, so the first char is the whole character code. The
        // record is keyed by glyph index, not by character.
        const FT_UInt    index = FT_Get_Char_Index(font.font_data->face, static_cast<FT_ULong>(letter[0]));
        const GlyphInfo& glyph = record->glyphs.at(index);
        const int        w = static_cast<int>(glyph.width), h = static_cast<int>(glyph.rows);
        // Reads beyond the bitmap count as empty, which lets a neighbourhood hang over its border.
        auto coverage = [&](int j, int i) -> int {
            return (j < 0 || i < 0 || j >= w || i >= h) ? 0 : glyph.bitmap[static_cast<size_t>(i * w + j)];
        };
        // a pixel whose whole 5 x 5 neighbourhood is solid lies inside the
        // outline, one whose neighbourhood is empty outside; the edges in
        // between are left to hinting and to curves drawn as chords
        int solid = 0, empty = 0;
        // With a margin of three, the outermost samples have a neighbourhood wholly outside the
        // bitmap: row -3 looks at rows -5 to -1. Each letter therefore yields pixels that must be
        // outside.
        for (int i = -3; i < h + 3; ++i) {
            for (int j = -3; j < w + 3; ++j) {
                bool all_solid = true, all_empty = true;
                for (int di = -2; di <= 2; ++di) {
                    for (int dj = -2; dj <= 2; ++dj) {
                        const int c = coverage(j + dj, i + di);
                        all_solid &= c == 255;
                        all_empty &= c == 0;
                    }
                }
                if (!all_solid && !all_empty) continue;
                // Samples the pixel's centre in the outline's coordinates, where y grows downwards
                // from the baseline. With top = 70, row 0 is sampled at y = -69.5.
                const float x = static_cast<float>(glyph.left + j) + 0.5f;
                const float y = static_cast<float>(i - glyph.top) + 0.5f;
                // Mixed pixels were skipped above, so all_solid being false means here that the
                // neighbourhood is empty and the point must be outside.
                EXPECT_EQ(inside(contours, x, y), all_solid) << "pixel " << j << ", " << i;
                (all_solid ? solid : empty) += 1;
            }
        }
        // Without these two counts the test would pass even if each pixel had been skipped.
        EXPECT_GT(solid, 20);
        EXPECT_GT(empty, 20);
    }
}

TEST(GlyphOutline, EachGlyphStartsWithAnEmptyContourAndMovesByItsAdvance) {
    PFont        font(jetbrains_mono_path(), 40.0f);
    TextContours one, two;
    font.get_text_contours("o", one);
    font.get_text_contours("oo", two);
    ASSERT_EQ(one.size(), 3u); // empty, outer ring, inner ring
    ASSERT_EQ(two.size(), 6u);
    ReferenceFace reference(jetbrains_mono_path(), 40);
    const float advance = static_cast<float>(reference.shaped_advances("o")[0]);
    for (size_t c = 0; c < 3; ++c) {
        // Sizes are asserted, not just expected, because the loop below indexes both contours by
        // the same k.
        ASSERT_EQ(two[c].size(), one[c].size());
        ASSERT_EQ(two[c + 3].size(), one[c].size());
        for (size_t k = 0; k < one[c].size(); ++k) {
            EXPECT_FLOAT_EQ(two[c][k].first, one[c][k].first);
            // Contours 3 to 5 belong to the second glyph. Its shift may differ from the reference
            // advance by up to a pixel, while the first glyph must match the single "o".
            EXPECT_NEAR(two[c + 3][k].first - one[c][k].first, advance, 1.0f);
            EXPECT_FLOAT_EQ(two[c + 3][k].second, one[c][k].second);
        }
    }
    // text size scales the outline; a text without outlines adds nothing
    font.text_size = 80.0f;
    TextContours doubled;
    font.get_text_contours("o", doubled);
    ASSERT_EQ(doubled.size(), 3u);
    // Contour 0 is the empty one, so the first real point is in contour 1.
    EXPECT_FLOAT_EQ(doubled[1][0].first, 2.0f * one[1][0].first);
    EXPECT_FLOAT_EQ(doubled[1][0].second, 2.0f * one[1][0].second);
    TextContours spaces;
    font.get_text_contours("  ", spaces);
    EXPECT_EQ(spaces.size(), 2u); // a space has an outline of no contours
    for (const auto& contour : spaces) EXPECT_TRUE(contour.empty());
}

TEST(GlyphOutline, CurvedSegmentsKeepOnlyTheirEndPoints) {
    TextContours   contours;
    OutlineContext context;
    context.contours = &contours;
    context.scale    = 2.0f;
    // The control points lie far from the end points: 6400 would come out as 200, so a control
    // point that slipped into the contour would be obvious.
    const FT_Vector start{64, 128}, control{6400, 6400}, control2{-6400, 0}, end{128, -64}, last{0, 640};
    outline_move_to(&start, &context);
    outline_conic_to(&control, &end, &context);
    outline_cubic_to(&control, &control2, &last, &context);
    outline_line_to(&start, &context);
    using Contour = std::vector<std::pair<float, float>>;
    ASSERT_EQ(contours.size(), 1u);
    // FreeType's units are 1/64 pixel and y is flipped, so with scale 2 the start (64, 128)
    // becomes (1 * 2, -2 * 2) = (2, -4), and last (0, 640) becomes (0, -20).
    EXPECT_EQ(contours[0], (Contour{{2.0f, -4.0f}, {4.0f, 2.0f}, {0.0f, -20.0f}, {2.0f, -4.0f}}));
    // A second move opens a new contour and leaves the first as it was.
    outline_move_to(&end, &context);
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_EQ(contours[1], (Contour{{4.0f, 2.0f}}));
}
