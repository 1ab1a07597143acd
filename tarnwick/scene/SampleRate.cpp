// Checking a render rate once at construction.
#include "tarnwick/scene/SampleRate.h"

#include <cmath>

#include "velumo/core/Logging.h"

namespace tarnwick {

float validate_sample_rate(float rate) {
    if (rate > 0.0f && std::isfinite(rate)) return rate;
    velumo::warning("'", "validate_sample_rate", "' :: ", "sample_rate <= 0 is invalid; clamping to 48000.");
    return fallback_sample_rate;
}

} // namespace tarnwick
