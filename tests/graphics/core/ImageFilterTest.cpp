// PImage::filter on small images with known results: the colour filters,
// BLUR's symmetry, energy and bounds, ERODE/DILATE on a single dot, the
// parameters' defaults and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "PixelTestGraphics.h"
#include "support/LogCapture.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PImage.h"

using namespace velumo;
using velumo_test::LogCapture;

namespace {

// Lays the colours out as an image one pixel high, so pixels[i] is colours[i]. A pixel's only
// neighbours are then the ones to its left and right, which the blur and morphology cases rely on.
PImage single_row(const std::vector<PackedColor>& colours) {
    PImage image(static_cast<int>(colours.size()), 1);
    std::copy(colours.begin(), colours.end(), image.pixels);
    return image;
}

// a black square image with one opaque white pixel at its centre
PImage dot(int size) {
    // An odd size gives a true centre: size 5 puts the dot at 2 * 5 + 2 = 12, size 9 at 4 * 9 + 4
    // = 40. The tests index these positions directly.
    PImage image(size, size);
    // A new image starts as transparent black. The fill makes alpha 255 everywhere, so BLUR's
    // weighing by alpha cannot influence the dot tests.
    std::fill(image.pixels, image.pixels + size * size, color_pack_bytes(0, 0, 0, 255));
    image.pixels[(size / 2) * size + size / 2] = color_pack_bytes(255, 255, 255, 255);
    return image;
}

// Red is the lowest byte and alpha the highest: 0xFF336699 has red 0x99 and alpha 0xFF.
int red_of(PackedColor c) { return static_cast<int>(c & 0xFFu); }
int alpha_of(PackedColor c) { return static_cast<int>(c >> 24); }

} // namespace

TEST(ImageFilter, ColourFiltersGiveTheirKnownBytes) {
    struct Case {
        const char*  name;
        int          mode;
        // GRAY, INVERT and OPAQUE take no parameter, so their rows pass 0.
        float        param;
        PackedColor  in, out;
    };
    // THRESHOLD compares the largest of the three colour channels with param * 255. At 0.5 the cut
    // is 127.5, so 127 turns black and 128 white. Parameters are clamped to 0..1: 2.0 acts as 1,
    // which 255 still reaches and 254 does not. POSTERIZE at 4 levels picks level v * 4 / 256,
    // rounded down, and spreads the levels over 0..255 in steps of 85: 63 gives 0, 64 gives 85,
    // 191 gives 170 and 192 gives 255. Apart from OPAQUE, the rows keep their alpha.
    const Case cases[] = {
        {"gray of red", GRAY, 0, color_pack_bytes(255, 0, 0, 200), color_pack_bytes(76, 76, 76, 200)},
        {"gray of white", GRAY, 0, color_pack_bytes(255, 255, 255, 9), color_pack_bytes(255, 255, 255, 9)},
        {"invert", INVERT, 0, color_pack_bytes(0, 100, 255, 33), color_pack_bytes(255, 155, 0, 33)},
        {"opaque", OPAQUE, 0, color_pack_bytes(1, 2, 3, 0), color_pack_bytes(1, 2, 3, 255)},
        {"threshold 127", THRESHOLD, 0.5f, color_pack_bytes(127, 0, 5, 10), color_pack_bytes(0, 0, 0, 10)},
        {"threshold 128", THRESHOLD, 0.5f, color_pack_bytes(0, 128, 5, 10), color_pack_bytes(255, 255, 255, 10)},
        {"threshold 2.0, 254", THRESHOLD, 2.0f, color_pack_bytes(254, 254, 254, 255), color_pack_bytes(0, 0, 0, 255)},
        {"threshold 2.0, 255", THRESHOLD, 2.0f, color_pack_bytes(0, 0, 255, 255), color_pack_bytes(255, 255, 255, 255)},
        {"threshold -1", THRESHOLD, -1.0f, color_pack_bytes(0, 0, 0, 255), color_pack_bytes(255, 255, 255, 255)},
        {"threshold NaN is 0.5", THRESHOLD, std::numeric_limits<float>::quiet_NaN(), color_pack_bytes(128, 0, 0, 255),
         color_pack_bytes(255, 255, 255, 255)},
        {"threshold inf is 0.5", THRESHOLD, std::numeric_limits<float>::infinity(), color_pack_bytes(127, 0, 0, 255),
         color_pack_bytes(0, 0, 0, 255)},
        {"posterize 4", POSTERIZE, 4.0f, color_pack_bytes(63, 64, 200, 7), color_pack_bytes(0, 85, 255, 7)},
        {"posterize 4, 128", POSTERIZE, 4.0f, color_pack_bytes(128, 191, 192, 7), color_pack_bytes(170, 170, 255, 7)},
        {"posterize 1 is 2 levels", POSTERIZE, 1.0f, color_pack_bytes(127, 128, 0, 1), color_pack_bytes(0, 255, 0, 1)},
        {"posterize NaN is 4", POSTERIZE, std::numeric_limits<float>::quiet_NaN(), color_pack_bytes(64, 0, 0, 1),
         color_pack_bytes(85, 0, 0, 1)},
        {"posterize -inf is 4", POSTERIZE, -std::numeric_limits<float>::infinity(), color_pack_bytes(128, 0, 0, 1),
         color_pack_bytes(170, 0, 0, 1)},
        {"posterize 1000 is 255 levels", POSTERIZE, 1000.0f, color_pack_bytes(77, 0, 255, 1),
         color_pack_bytes(76, 0, 255, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // filter works in place, so each case needs its own image.
        PImage image = single_row({c.in});
        image.filter(c.mode, c.param);
        EXPECT_EQ(image.pixels[0], c.out);
    }
}

TEST(ImageFilter, ModeAloneSuppliesItsDefault) {
    // 127 and 128 lie on either side of 0.5 * 255, so this pair fails if the default threshold
    // moves by more than a fraction of a step.
    PImage threshold = single_row({color_pack_bytes(127, 0, 0, 255), color_pack_bytes(128, 0, 0, 255)});
    threshold.filter(THRESHOLD);
    EXPECT_EQ(threshold.pixels[0], color_pack_bytes(0, 0, 0, 255));
    EXPECT_EQ(threshold.pixels[1], color_pack_bytes(255, 255, 255, 255));
    // With four levels 64 falls in level 1 (85) and 128 in level 2 (170); a default of two levels
    // would give 0 and 255 instead.
    PImage posterize = single_row({color_pack_bytes(64, 128, 255, 255)});
    posterize.filter(POSTERIZE);
    EXPECT_EQ(posterize.pixels[0], color_pack_bytes(85, 170, 255, 255));
}

TEST(ImageFilter, BlurIsSymmetricAndKeepsTheEnergyOfADot) {
    PImage image = dot(9);
    image.filter(BLUR, 1.0f);
    int total = 0;
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            // The dot is grey, so red stands for all three colour channels.
            const int v = red_of(image.pixels[y * 9 + x]);
            total += v;
            // the kernel is even: mirrored and transposed pixels agree
            ASSERT_EQ(v, red_of(image.pixels[y * 9 + (8 - x)])) << x << "," << y;
            ASSERT_EQ(v, red_of(image.pixels[(8 - y) * 9 + x])) << x << "," << y;
            ASSERT_EQ(v, red_of(image.pixels[x * 9 + y])) << x << "," << y;
            // Blurring a constant alpha must give the same alpha back, which holds only if the
            // kernel's weights sum to 1.
            ASSERT_EQ(alpha_of(image.pixels[y * 9 + x]), 255);
        }
    }
    // the dot spreads (the centre dims, its neighbours light up) while the sum stays about 255
    EXPECT_LT(red_of(image.pixels[4 * 9 + 4]), 255);
    // Brightness has to fall with distance from the centre, and light must still arrive two pixels
    // away, so the kernel for sigma 1 has a radius of at least 2.
    EXPECT_GT(red_of(image.pixels[4 * 9 + 5]), red_of(image.pixels[4 * 9 + 6]));
    EXPECT_GT(red_of(image.pixels[4 * 9 + 6]), 0);
    EXPECT_NEAR(total, 255, 12); // each pixel rounds on its own
}

TEST(ImageFilter, BlurEdgeCases) {
    {
        // sigma 0 or below changes nothing and reports nothing, also NaN
        for (float sigma : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
            // Each sigma gets a fresh dot, so a change made by one cannot hide behind the next.
            PImage     image = dot(5);
            LogCapture log;
            image.filter(BLUR, sigma);
            EXPECT_TRUE(log.problems().empty());
            EXPECT_EQ(red_of(image.pixels[12]), 255);
        }
    }
    {
        // a tiny sigma still uses a kernel of radius 1 (whose outer weights are almost 0)
        PImage image = dot(5);
        // For a Gaussian of sigma 0.1 the weight one pixel away is exp(-50) of the centre's, far
        // too little to move 255 by a rounding step.
        image.filter(BLUR, 0.1f);
        EXPECT_EQ(red_of(image.pixels[12]), 255);
    }
    {
        // With alpha 0 everywhere the colour weights add up to 0. The result must be plain 0, not
        // the outcome of a division by that sum.
        PImage image(4, 4);
        image.filter(BLUR, 2.0f);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(image.pixels[i], 0u); // transparent stays 0
    }
    {
        // a huge sigma: the kernel is capped at the larger side and nearly flat,
        // so a 2 x 3 image becomes close to its mean, without running for ages
        PImage image(2, 3);
        std::fill(image.pixels, image.pixels + 6, color_pack_bytes(0, 0, 0, 255));
        image.pixels[0] = color_pack_bytes(255, 255, 255, 255);
        image.filter(BLUR, 1e30f);
        // The mean is 255 / 6 = 42 in integers, so up to 87 is accepted. That is loose enough for
        // a kernel that is not quite flat, yet fails if the white pixel keeps most of its light.
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(red_of(image.pixels[i]), 255 / 6, 45) << i;
        // This runs on the image already blurred above, so only alpha is checked: it must stay 255
        // even when sigma is infinite.
        image.filter(BLUR, std::numeric_limits<float>::infinity());
        for (int i = 0; i < 6; ++i) EXPECT_EQ(alpha_of(image.pixels[i]), 255) << i;
    }
}

TEST(ImageFilter, BlurWeighsColourByAlpha) {
    // a transparent neighbour contributes no colour: red stays fully red
    PImage image = single_row({color_pack_bytes(255, 0, 0, 255), color_pack_bytes(0, 255, 0, 0)});
    // Averaging the channels without alpha would mix the hidden green into both pixels and dim the
    // red. Weighted by alpha, green counts 0 times and the colour stays (255, 0, 0), while alpha
    // itself spreads from the left pixel to the right one.
    image.filter(BLUR, 1.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(red_of(image.pixels[i]), 255) << i;
        EXPECT_EQ((image.pixels[i] >> 8) & 0xFFu, 0u) << i;
    }
    EXPECT_GT(alpha_of(image.pixels[1]), 0);
    EXPECT_LT(alpha_of(image.pixels[0]), 255);
}

TEST(ImageFilter, DilateGrowsADotIntoAPlusAndErodeRemovesIt) {
    PImage dilated = dot(5);
    dilated.filter(DILATE);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Only the four direct neighbours count, so the diagonals stay black. It also shows
            // that neighbours are read as they were before the call: scanning in place, (3, 1)
            // would pick up the white just written to (2, 1).
            const bool plus = (x == 2 && y >= 1 && y <= 3) || (y == 2 && x >= 1 && x <= 3);
            EXPECT_EQ(red_of(dilated.pixels[y * 5 + x]), plus ? 255 : 0) << x << "," << y;
        }
    }
    PImage eroded = dot(5);
    eroded.filter(ERODE);
    // The centre takes the value of a darker neighbour and everything else was black already.
    // Comparing whole pixels checks that alpha stays 255 too.
    for (int i = 0; i < 25; ++i) EXPECT_EQ(eroded.pixels[i], color_pack_bytes(0, 0, 0, 255)) << i;
}

TEST(ImageFilter, MorphologyTakesTheWholeNeighbourAndKeepsTheFirstOfATie) {
    // equal luminance: the pixel itself stays; a brighter neighbour brings its alpha along
    PImage image = single_row({color_pack_bytes(10, 10, 10, 255), color_pack_bytes(10, 10, 10, 7),
                               color_pack_bytes(90, 90, 90, 3)});
    // Pixel 0 ties with its neighbour at 10 and keeps its own alpha 255 instead of taking 7. Pixel
    // 1 sees 90 on its right and takes that whole pixel, alpha 3 included.
    image.filter(DILATE);
    EXPECT_EQ(image.pixels[0], color_pack_bytes(10, 10, 10, 255));
    EXPECT_EQ(image.pixels[1], color_pack_bytes(90, 90, 90, 3));
    EXPECT_EQ(image.pixels[2], color_pack_bytes(90, 90, 90, 3));
}

TEST(ImageFilter, UnknownModesAndMissingPixelsAreReported) {
    PImage     image = single_row({0xFF336699u});
    LogCapture log;
    image.filter(223);
    // The form with a parameter must refuse an unknown mode as well; the call before it covers the
    // form without one.
    image.filter(232, 1.0f);
    EXPECT_TRUE(log.contains("'filter' :: unknown filter mode: 223"));
    EXPECT_TRUE(log.contains("'filter' :: unknown filter mode: 232"));
    EXPECT_EQ(image.pixels[0], 0xFF336699u);
    PImage empty;
    // The mode is valid here, so the complaint can only be about the image having no pixels.
    empty.filter(GRAY);
    EXPECT_TRUE(log.contains("'filter' :: pixel buffer not initialized"));
}

TEST(ImageFilter, OnADenseSurfaceTheWholeBufferIsFilteredAndReported) {
    velumo_test::PixelTestGraphics graphics(2, 1, 2); // 4 x 2 buffer
    std::fill(graphics.colorbuffer.begin(), graphics.colorbuffer.end(), color_pack_bytes(0, 100, 255, 255));
    graphics.filter(INVERT);
    // back() on an empty vector is undefined, so the test must stop here if no change was
    // reported.
    ASSERT_FALSE(graphics.changed.empty());
    // The region is in buffer pixels: 2 x 1 at density 2 is reported as 4 x 2, not at its logical
    // size.
    EXPECT_EQ(graphics.changed.back(), (velumo_test::Region{0, 0, 4, 2}));
    for (PackedColor c : graphics.colorbuffer) EXPECT_EQ(c, color_pack_bytes(255, 155, 0, 255));
}
