#pragma once
// Degrees and radians for sketches.
//
// Both go through double precision with pi = 3.141592653589793 and narrow
// the result to float once, so degrees(radians(x)) comes back as close to x
// as a float allows.

namespace velumo {

float degrees(float radians);
float radians(float degrees);

} // namespace velumo
