// Degrees and radians.
#include "velumo/core/Angles.h"

#include <gtest/gtest.h>

namespace {

using namespace velumo;

TEST(Angles, ConversionTable) {
    const float pi = 3.14159265f;
    const struct {
        float radians;
        float degrees;
    } cases[] = {{0.0f, 0.0f}, {pi, 180.0f}, {pi / 2, 90.0f}, {-pi / 4, -45.0f}, {2 * pi, 360.0f}};
    // Each pair is checked in both directions within gtest's four-ULP tolerance, since scaling by
    // pi may round.
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(degrees(c.radians), c.degrees);
        EXPECT_FLOAT_EQ(radians(c.degrees), c.radians);
    }
    // These two compare exactly: a half turn and the 45-degree round trip must not drift by even
    // one bit.
    EXPECT_EQ(radians(180.0f), 3.14159265f);
    EXPECT_EQ(degrees(radians(45.0f)), 45.0f);
}

} // namespace
