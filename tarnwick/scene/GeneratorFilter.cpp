// The generator's low-pass: construction and coefficients.
#include "tarnwick/scene/GeneratorFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarnwick {

GeneratorFilter::GeneratorFilter(float rate) : sample_rate(rate), cutoff(std::min(0.49f * rate, 22000.0f)) {
    compute_coefficients();
}

void GeneratorFilter::compute_coefficients() {
    // The cutoff must stay below half the rate, where the tangent blows up. Cutoff 12000 at rate
    // 48000 gives k = 1 and, with Q 0.707, all three coefficients near 0.293.
    const float k = std::tan(std::numbers::pi_v<float> * cutoff / sample_rate);
    a1            = 1.0f / ((1.0f / q + k) * k + 1.0f);
    a2            = k * a1;
    a3            = k * a2;
}

} // namespace tarnwick
