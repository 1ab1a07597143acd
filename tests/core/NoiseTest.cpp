// Simplex noise and its fractal sums.
//
// The reference values were computed outside this code from the published
// algorithm (Perlin's permutation, the skew factors and gradient rules) with
// every step rounded to single precision.
#include "velumo/core/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace velumo;

TEST(Noise, ZeroAtIntegerLatticePoints) {
    for (int a = -300; a <= 300; a += 7) EXPECT_EQ(noise(static_cast<float>(a)), 0.0f) << a;
    EXPECT_EQ(noise(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(noise(0.0f, 0.0f, 0.0f), 0.0f);
}

// In 2-D and 3-D the lattice is the skewed one: its points, unskewed, are the
// simplex corners, where every corner's kernel has faded to nothing. The
// inputs are rounded to float, hence the small tolerance.
TEST(Noise, ZeroAtSimplexCorners) {
    const double G2 = (3.0 - std::sqrt(3.0)) / 6.0;
    const double G3 = 1.0 / 6.0;
    for (int i = -40; i <= 40; i += 3) {
        for (int j = -40; j <= 40; j += 5) {
            const double t2 = (i + j) * G2;
            EXPECT_NEAR(noise(static_cast<float>(i - t2), static_cast<float>(j - t2)), 0.0f, 1e-4f) << i << "," << j;
            const int    k  = (i * 7 + j * 3) % 11;
            const double t3 = (i + j + k) * G3;
            EXPECT_NEAR(noise(static_cast<float>(i - t3), static_cast<float>(j - t3), static_cast<float>(k - t3)),
                        0.0f, 1e-4f)
                << i << "," << j << "," << k;
        }
    }
}

TEST(Noise, MatchesReferenceValues) {
    constexpr float tolerance = 2e-6f;
    EXPECT_NEAR(noise(0.5f), 0.43743163f, tolerance);
    EXPECT_NEAR(noise(-2.3f), 0.29407200f, tolerance);
    EXPECT_NEAR(noise(7.75f), 0.087442935f, tolerance);
    EXPECT_NEAR(noise(0.3f, 0.7f), -0.66149789f, tolerance);
    EXPECT_NEAR(noise(-1.25f, 3.5f), -0.46243834f, tolerance);
    EXPECT_NEAR(noise(10.1f, -20.6f), 0.23672949f, tolerance);
    EXPECT_NEAR(noise(0.1f, 0.2f, 0.3f), 0.78371716f, tolerance);
    EXPECT_NEAR(noise(-4.6f, 1.1f, 7.9f), 0.22740972f, tolerance);
    EXPECT_NEAR(noise(2.25f, -3.75f, 0.6f), 0.71158105f, tolerance);
}

TEST(Noise, StaysInRangeAndIsSmooth) {
    float low = 0, high = 0;
    for (int step = 0; step < 20000; ++step) {
        const float x = -50.0f + step * 0.00731f;
        const float y = 13.0f - step * 0.00517f;
        const float values[] = {noise(x), noise(x, y), noise(x, y, 0.37f * x - y)};
        for (float v : values) {
            ASSERT_TRUE(std::isfinite(v));
            low  = std::min(low, v);
            high = std::max(high, v);
        }
        // neighbouring samples differ a little, never jump
        EXPECT_NEAR(noise(x + 1e-3f, y), noise(x, y), 0.05f);
    }
    EXPECT_GE(low, -1.05f);
    EXPECT_LE(high, 1.05f);
    // and it is not flat
    EXPECT_LT(low, -0.5f);
    EXPECT_GT(high, 0.5f);
}

TEST(Noise, HugeAndNonFiniteCoordinatesAreHarmless) {
    const float inputs[] = {3.0e9f, -3.0e9f, 1.0e30f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float v : inputs) {
        // only that nothing undefined happens (the sanitizers watch)
        (void)noise(v);
        (void)noise(v, 0.5f);
        (void)noise(0.5f, v, v);
    }
    EXPECT_EQ(noise(3.0e9f), 0.0f); // such a float is an integer: a lattice point
}

TEST(Noise, FractalIsTheWeightedMeanOfOctaves) {
    SimplexNoise fractal{2.0f, 3.0f, 2.0f, 0.5f};
    EXPECT_TRUE(std::isnan(fractal.fractal(0, 0.3f)));
    // one octave: the amplitude cancels
    EXPECT_FLOAT_EQ(fractal.fractal(1, 0.3f), SimplexNoise::noise(0.6f));
    EXPECT_FLOAT_EQ(fractal.fractal(1, 0.3f, 0.4f), SimplexNoise::noise(0.6f, 0.8f));
    EXPECT_FLOAT_EQ(fractal.fractal(1, 0.3f, 0.4f, 0.5f), SimplexNoise::noise(0.6f, 0.8f, 1.0f));
    // two octaves: (3 n(2p) + 1.5 n(4p)) / 4.5
    const float expected = (3.0f * noise(0.6f, 0.8f) + 1.5f * noise(1.2f, 1.6f)) / 4.5f;
    EXPECT_FLOAT_EQ(fractal.fractal(2, 0.3f, 0.4f), expected);
}

} // namespace
