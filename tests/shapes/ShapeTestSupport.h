#pragma once
// Small builders for the PShape tests: shapes recorded from point lists and
// a colour check that reads like the expectation it states.
#include <array>
#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

#include "velumo/shapes/PShape.h"

namespace velumo_test {

using XY = std::array<float, 2>;

// beginShape(mode), one vertex per point, endShape(close)
inline void record(velumo::PShape& shape, std::initializer_list<XY> points, int mode = velumo::POLYGON,
                   bool close = true) {
    shape.beginShape(mode);
    for (const XY& p : points) shape.vertex(p[0], p[1]);
    shape.endShape(close);
}

// the axis-aligned square (x, y) .. (x + size, y + size), counter-clockwise in y-down terms
inline void square(velumo::PShape& shape, float x, float y, float size) {
    record(shape, {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}});
}

inline ::testing::AssertionResult color_is(const float* color, std::array<float, 4> expected,
                                           float tolerance = 1e-5f) {
    for (int k = 0; k < 4; ++k) {
        if (std::abs(color[k] - expected[static_cast<size_t>(k)]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "colour (" << color[0] << ", " << color[1] << ", " << color[2] << ", " << color[3]
                   << ") expected (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
                   << expected[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace velumo_test
