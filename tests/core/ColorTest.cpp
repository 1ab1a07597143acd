/*
 * Checks packed colours and the RGB/HSB conversions against tables of known values, then ties them
 * together in a round trip. Packed results are mostly split back into channels before comparison,
 * so the tables depend on packing and unpacking agreeing. The literal hex values pin the bit
 * layout separately.
 */
#include <gtest/gtest.h>

#include <vector>

#include "velumo/core/Color.h"

using namespace velumo;

namespace {
struct Bytes {
    int r, g, b, a;
};
// Widens the four unpacked uint8_t channels to int, so they compare and print as plain numbers.
Bytes bytes_of(PackedColor c) {
    uint8_t r, g, b, a;
    color_unpack_bytes(c, r, g, b, a);
    return {r, g, b, a};
}
} // namespace

TEST(Color, PackingBytesWrapsAndFillsMissingChannels) {
    struct Case {
        PackedColor packed;
        Bytes       expected;
    };
    // Out-of-range channels wrap modulo 256 instead of clamping: 300 gives 44, and 1.2f scales to
    // 306, which gives 50. color_pack truncates toward zero, so 0.5f becomes 127 and -0.1f becomes
    // -25, then 231. color_pack_hsb rounds, so 0.5f becomes 128, and its hue wraps by full turns:
    // -120 is 240, 420 is 60.
    const std::vector<Case> cases = {
        {color(300), {44, 44, 44, 255}},
        {color(-1), {255, 255, 255, 255}},
        {color(10, 20, 30), {10, 20, 30, 255}},
        {color(255, 0, 0, 128), {255, 0, 0, 128}},
        {color(7, 9), {7, 7, 7, 9}},
        {color_pack(1.0f, 0.5f, 0.0f, 1.0f), {255, 127, 0, 255}},
        {color_pack(1.2f, 0, 0, 1), {50, 0, 0, 255}},
        {color_pack(-0.1f, 0, 0, 1), {231, 0, 0, 255}},
        {color_pack(0.999f, 0, 0, 1), {254, 0, 0, 255}},
        {color_pack_hsb(0, 0, 0.5f, 1), {128, 128, 128, 255}},
        {color_pack_hsb(-120, 1, 1, 1), {0, 0, 255, 255}},
        {color_pack_hsb(420, 1, 1, 1), {255, 255, 0, 255}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Bytes got = bytes_of(cases[i].packed);
        EXPECT_EQ(got.r, cases[i].expected.r) << "case " << i;
        EXPECT_EQ(got.g, cases[i].expected.g) << "case " << i;
        EXPECT_EQ(got.b, cases[i].expected.b) << "case " << i;
        EXPECT_EQ(got.a, cases[i].expected.a) << "case " << i;
    }
    // Alpha sits in the top byte and red in the lowest; a channel swap made in both packing and
    // unpacking would pass the table but fail here.
    EXPECT_EQ(color(255, 0, 0, 128), 0x800000FFu);
}

TEST(Color, UnpackingToFloats) {
    float r, g, b, a;
    color_unpack(0x80FF0000u, r, g, b, a);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_FLOAT_EQ(a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(color_alpha(0x80FF0000u), 128.0f / 255.0f);
}

TEST(Color, RgbToHsb) {
    struct Case {
        float r, g, b, h, s, v;
    };
    // Greys and black have no hue, and must report hue and saturation as 0. Magenta must come out
    // as 300, not -60.
    const std::vector<Case> cases = {
        {1, 0, 0, 0, 1, 1},     {0, 0, 0, 0, 0, 0},   {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {1, 0, 1, 300, 1, 1},   {0, 0, 1, 240, 1, 1}, {1, 1, 0, 60, 1, 1},
        {0, 1, 0, 120, 1, 1},   {0, 1, 1, 180, 1, 1},
    };
    for (const auto& c : cases) {
        float h, s, v;
        rgb_to_hsb(c.r, c.g, c.b, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-4) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_NEAR(v, c.v, 1e-6);
    }
}

TEST(Color, HsbToRgb) {
    struct Case {
        float h, s, v, r, g, b;
    };
    // Hue 360 must equal hue 0.
    const std::vector<Case> cases = {
        {0, 1, 1, 1, 0, 0},       {120, 1, 1, 0, 1, 0},     {240, 1, 1, 0, 0, 1},
        {360, 1, 1, 1, 0, 0},     {0, 0, 0.25f, 0.25f, 0.25f, 0.25f},
        {60, 1, 1, 1, 1, 0},      {300, 1, 1, 1, 0, 1},
    };
    for (const auto& c : cases) {
        float r, g, b;
        hsb_to_rgb(c.h, c.s, c.v, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-6) << c.h;
        EXPECT_NEAR(g, c.g, 1e-6) << c.h;
        EXPECT_NEAR(b, c.b, 1e-6) << c.h;
    }
}

TEST(Color, HsbRoundTripOverTheCube) {
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 15) {
            for (int b = 0; b <= 255; b += 15) {
                float h, s, v, r2, g2, b2;
                rgb_to_hsb(r / 255.0f, g / 255.0f, b / 255.0f, h, s, v);
                // Hue stays in the half-open range, so red is 0 and never 360.
                ASSERT_GE(h, 0.0f);
                ASSERT_LT(h, 360.0f);
                hsb_to_rgb(h, s, v, r2, g2, b2);
                EXPECT_NEAR(r2 * 255.0f, r, 1e-2);
                EXPECT_NEAR(g2 * 255.0f, g, 1e-2);
                EXPECT_NEAR(b2 * 255.0f, b, 1e-2);
                const PackedColor packed = color_pack_hsb(h, s, v, 1.0f);
                // Exact equality needs the rounding in color_pack_hsb: a channel returning as
                // 14.9999 would truncate to 14.
                EXPECT_EQ(packed, color(r, g, b)) << r << "," << g << "," << b;
            }
        }
    }
}
