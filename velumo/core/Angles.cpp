// Angle conversion (see Angles.h).
#include "velumo/core/Angles.h"

namespace velumo {

namespace {
constexpr double pi = 3.141592653589793;
}

// the product is taken in single precision before widening, as sketches expect
float degrees(float radians) { return static_cast<float>(static_cast<double>(radians * 180.0f) / pi); }

float radians(float degrees) { return static_cast<float>(static_cast<double>(degrees) * pi / 180.0); }

} // namespace velumo
