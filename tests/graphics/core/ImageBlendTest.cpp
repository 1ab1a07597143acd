// PImage::blend: the sixteen modes against their per-pixel formulas for a
// table of colour pairs (worked out here in double precision, independently
// of the float code), the documented corner cases, and the rectangle
// handling (scaling, overlap with itself, density).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "PixelTestGraphics.h"
#include "support/LogCapture.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/ImageBlendMath.h"
#include "velumo/graphics/ImageResize.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/PixelRegion.h"

using namespace velumo;
using velumo_test::LogCapture;

namespace {

// Channels are held as int so that the reference arithmetic and the comparisons cannot wrap as
// bytes would.
struct Rgba {
    int r, g, b, a;
};

PackedColor pack(Rgba c) { return color_pack_bytes(c.r, c.g, c.b, c.a); }

Rgba unpack(PackedColor c) {
    uint8_t r, g_, b, a;
    color_unpack_bytes(c, r, g_, b, a);
    return {r, g_, b, a};
}

double reference_channel(int mode, double s, double d) {
    // s and d lie in 0 to 1. The result is the mode's colour before source alpha is applied, which
    // reference_pixel does afterwards.
    switch (mode) {
        case ADD: return std::min(d + s, 1.0);
        case SUBTRACT: return std::max(d - s, 0.0);
        case LIGHTEST: return std::max(d, s);
        case DARKEST: return std::min(d, s);
        case MULTIPLY:
        case MULTIPLY_ALPHA: return d * s;
        case SCREEN: return 1 - (1 - d) * (1 - s);
        case EXCLUSION: return d + s - 2 * d * s;
        case DIFFERENCE: return std::abs(d - s);
        // Overlay chooses its branch by the destination and hard light by the source. For d = 0.25
        // and s = 0.75, overlay gives 2 * 0.25 * 0.75 = 0.375 and hard light gives 1 - 2 * 0.75 *
        // 0.25 = 0.625.
        case OVERLAY: return d < 0.5 ? 2 * d * s : 1 - 2 * (1 - d) * (1 - s);
        case HARD_LIGHT: return s < 0.5 ? 2 * d * s : 1 - 2 * (1 - d) * (1 - s);
        case SOFT_LIGHT: return (1 - 2 * s) * d * d + 2 * s * d;
        // A full source channel would divide by zero, so it is answered with 1 even when d is 0.
        // Burn has the mirrored guard for an empty source channel.
        case DODGE: return s >= 1 ? 1 : std::min(d / (1 - s), 1.0);
        case BURN: return s <= 0 ? 0 : 1 - std::min((1 - d) / s, 1.0);
        // BLEND and unknown codes end here: the source colour itself, to be mixed in by its alpha.
        default: return s;
    }
}

Rgba reference_pixel(int mode, Rgba s, Rgba d) {
    // Replace copies alpha too and must leave before the mixing, or a transparent source would
    // keep the destination's colour.
    if (mode == REPLACE) return s;
    const double sa  = s.a / 255.0;
    const double da  = d.a / 255.0;
    auto         mix = [&](int sc, int dc) {
        const double dv = dc / 255.0;
        // Moves from the destination towards the mode's colour by the source alpha. Adding 200 at
        // alpha 128 to 100 saturates at 255, and 100 + 155 * 128 / 255 = 177.8 becomes 178.
        const double v  = dv + (reference_channel(mode, sc / 255.0, dv) - dv) * sa;
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    // Only BLEND accumulates coverage, so 128 over 128 gives 192. The other modes that get here
    // keep the destination's alpha.
    const double alpha = mode == BLEND ? sa + da * (1 - sa) : da;
    return {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), static_cast<int>(std::lround(alpha * 255.0))};
}

PImage filled(int w, int h, PackedColor c) {
    PImage image(w, h);
    std::fill(image.pixels, image.pixels + w * h, c);
    return image;
}

} // namespace

TEST(BlendModes, EveryModeFollowsItsFormulaForATableOfColourPairs) {
    // The sources include channels of 0 and 255, which reach the division guards, values on both
    // sides of one half, where the branches switch, and alphas from 0 to 255.
    const Rgba sources[] = {
        {200, 200, 200, 255}, {0, 0, 0, 255},     {255, 255, 255, 255}, {30, 128, 250, 255},
        {127, 128, 129, 128}, {255, 0, 64, 64},   {90, 10, 200, 0},     {1, 254, 100, 200},
    };
    const Rgba destinations[] = {
        {100, 100, 100, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {64, 191, 127, 255},
        {200, 50, 10, 128},   {12, 250, 128, 0},
    };
    // Relies on the mode constants being consecutive from BLEND to MULTIPLY_ALPHA. A mode placed
    // outside that range would not be tested.
    for (int mode = BLEND; mode <= MULTIPLY_ALPHA; ++mode) {
        for (const Rgba& s : sources) {
            for (const Rgba& d : destinations) {
                const Rgba got  = unpack(blend_pixel(mode, pack(s), pack(d)));
                const Rgba want = reference_pixel(mode, s, d);
                SCOPED_TRACE("mode " + std::to_string(mode) + " s " + std::to_string(pack(s)) + " d " +
                             std::to_string(pack(d)));
                // the float code and this double reference may round a half apart
                EXPECT_NEAR(got.r, want.r, 1);
                EXPECT_NEAR(got.g, want.g, 1);
                EXPECT_NEAR(got.b, want.b, 1);
                EXPECT_NEAR(got.a, want.a, 1);
            }
        }
    }
}

TEST(BlendModes, DocumentedCornerCasesAreExact) {
    struct Case {
        const char* name;
        int         mode;
        Rgba        s, d, expected;
    };
    // The expected values are whole results after rounding. In the last row 128 * 200 / 255 =
    // 100.4 gives 100, and the destination's alpha of 90 is kept.
    const Case cases[] = {
        {"replace keeps a transparent source", REPLACE, {1, 2, 3, 0}, {9, 9, 9, 255}, {1, 2, 3, 0}},
        {"opaque source over anything", BLEND, {10, 20, 30, 255}, {200, 100, 0, 17}, {10, 20, 30, 255}},
        {"transparent source changes nothing", BLEND, {10, 20, 30, 0}, {200, 100, 0, 17}, {200, 100, 0, 17}},
        {"add saturates", ADD, {200, 200, 200, 255}, {100, 100, 100, 255}, {255, 255, 255, 255}},
        {"subtract floors", SUBTRACT, {200, 200, 200, 255}, {100, 100, 100, 255}, {0, 0, 0, 255}},
        {"dodge with a full channel", DODGE, {255, 255, 255, 255}, {0, 40, 250, 255}, {255, 255, 255, 255}},
        {"burn with an empty channel", BURN, {0, 0, 0, 255}, {10, 128, 255, 255}, {0, 0, 0, 255}},
        {"unknown code mixes, keeps alpha", 200, {255, 0, 0, 255}, {0, 0, 255, 40}, {255, 0, 0, 40}},
        {"multiply alpha is multiply", MULTIPLY_ALPHA, {255, 128, 0, 255}, {200, 200, 200, 90}, {200, 100, 0, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rgba got = unpack(blend_pixel(c.mode, pack(c.s), pack(c.d)));
        // No tolerance here, unlike in the table test: these cases must come out to the exact
        // byte.
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.a, c.expected.a);
    }
}

TEST(ImageBlend, BlendsOnlyTheClippedDestinationRectangle) {
    PImage source = filled(4, 4, color_pack_bytes(200, 200, 200, 255));
    PImage target = filled(6, 6, color_pack_bytes(100, 100, 100, 255));
    // The destination covers columns and rows 4 to 7 of a 6 x 6 image, so 4 and 5 remain. There
    // 100 + 200 saturates to 255.
    target.blend(&source, 0, 0, 4, 4, 4, 4, 4, 4, ADD); // only 2 x 2 of it lies inside
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const PackedColor expected =
                (x >= 4 && y >= 4) ? color_pack_bytes(255, 255, 255, 255) : color_pack_bytes(100, 100, 100, 255);
            ASSERT_EQ(target.pixels[y * 6 + x], expected) << x << "," << y;
        }
    }
}

TEST(ImageBlend, ScaledSourceIsResampledToTheDestinationSize) {
    PImage source = filled(2, 2, color_pack_bytes(0, 0, 0, 255));
    source.pixels[1] = source.pixels[3] = color_pack_bytes(255, 255, 255, 255); // right column white
    PImage target = filled(4, 4, color_pack_bytes(50, 50, 50, 255));
    // Point sampling keeps the enlarged pixels pure black or white. A filter that interpolates
    // would produce greys and break the exact comparison.
    target.resize_filter = RESIZE_FILTER_POINT_SAMPLE;
    target.blend(&source, 0, 0, 2, 2, 0, 0, 4, 4, REPLACE);
    for (int y = 0; y < 4; ++y) {
        // Each source pixel covers a 2 x 2 block, so target (3, 1) reads source index 0 * 2 + 1 =
        // 1, which is white.
        for (int x = 0; x < 4; ++x) ASSERT_EQ(target.pixels[y * 4 + x], source.pixels[(y / 2) * 2 + x / 2]);
    }
}

TEST(ImageBlend, OverlapWithItselfReadsTheSourceAsItWas) {
    PImage image(5, 1);
    for (int x = 0; x < 5; ++x) image.pixels[x] = color_pack_bytes(x * 10, 0, 0, 255);
    image.blend(0, 0, 4, 1, 1, 0, 4, 1, REPLACE); // shift right by one, the form without a source
    // Pixel 0 lies outside the destination and keeps its 0. Copying in place from left to right
    // would spread that 0 over the whole row instead.
    const int expected[] = {0, 0, 10, 20, 30};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(image.pixels[x], color_pack_bytes(expected[x], 0, 0, 255)) << x;
}

TEST(ImageBlend, FailuresAreReportedAndChangeNothing) {
    // These warnings are logged once until reset, so one already given by an earlier test would be
    // missing from the capture.
    reset_once_warnings();
    PImage target = filled(2, 2, 0xFF010203u);
    PImage source = filled(2, 2, 0xFFFFFFFFu);
    LogCapture log;
    target.blend(&source, 0, 0, -1, 2, 0, 0, 2, 2, ADD);
    // A zero height in the destination counts as degenerate just like the negative source width
    // above. Both give the same message, so one warning is logged for the two calls.
    target.blend(&source, 0, 0, 2, 2, 0, 0, 2, 0, ADD);
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("'blend' :: degenerate rectangle ( width or height <= 0 ), ignoring"));
    // A default image has no pixel buffer, which is a different failure with its own message.
    PImage empty;
    target.blend(&empty, 0, 0, 2, 2, 0, 0, 2, 2, ADD);
    EXPECT_TRUE(log.contains("'blend' :: pixel buffer not initialized"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(target.pixels[i], 0xFF010203u);
}

TEST(ImageBlend, OnADenseSurfaceTheBufferRectangleIsScaledAndReported) {
    velumo_test::PixelTestGraphics graphics(3, 3, 2); // 6 x 6 buffer
    std::fill(graphics.colorbuffer.begin(), graphics.colorbuffer.end(), color_pack_bytes(100, 100, 100, 255));
    PImage source = filled(1, 1, color_pack_bytes(200, 200, 200, 255));
    // The rectangles are in logical units: pixel (1, 1) of size 1 x 1 becomes the buffer rectangle
    // at (2, 2) of size 2 x 2.
    graphics.blend(&source, 0, 0, 1, 1, 1, 1, 1, 1, SUBTRACT);
    // Asserted because back() on an empty list is undefined.
    ASSERT_FALSE(graphics.changed.empty());
    EXPECT_EQ(graphics.changed.back(), (velumo_test::Region{2, 2, 2, 2}));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 4 && y >= 2 && y < 4;
            // 100 - 200 floors at 0 inside the rectangle while alpha stays 255. Pixels outside
            // must keep their old colour.
            EXPECT_EQ(graphics.colorbuffer[y * 6 + x],
                      inside ? color_pack_bytes(0, 0, 0, 255) : color_pack_bytes(100, 100, 100, 255))
                << x << "," << y;
        }
    }
}
