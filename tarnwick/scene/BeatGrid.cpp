// Grid divisions and the quantised start beat.
#include "tarnwick/scene/BeatGrid.h"

#include <cmath>

#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"

namespace tarnwick {

const std::vector<QuantizeDivision>& quantize_divisions() {
    static const std::vector<QuantizeDivision> divisions{
        {"1/16", 0.0625}, {"1/8", 0.125}, {"1/4", 0.25}, {"1/2", 0.5}, {"1", 1.0}, {"2", 2.0}, {"4", 4.0},
    };
    return divisions;
}

// The -1 for an unknown name may go straight into quantized_start_beat, which replaces an index
// outside the list by the default.
int find_quantize_index(const std::string& name) {
    const auto& divisions = quantize_divisions();
    for (size_t i = 0; i < divisions.size(); ++i) {
        if (divisions[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

double quantized_start_beat(int quantize, double beat) {
    const auto& divisions = quantize_divisions();
    if (quantize < 0 || quantize >= static_cast<int>(divisions.size())) quantize = default_quantize_index();
    const double d       = divisions[static_cast<size_t>(quantize)].beats;
    const double nearest = d * std::round(beat / d); // halves away from zero
    // With d = 0.25, beat 1.03 is 0.03 from the point 1.0, which is returned although it has
    // passed; beat 1.10 is 0.10 away, so ceil gives 1.25. In the "1/16" grid no beat is more than
    // 0.03125 from a point, so the nearest is taken each time.
    if (std::fabs(beat - nearest) <= 1.0 / 24.0) return nearest;
    return d * std::ceil(beat / d);
}

double quantized_start_beat() { return quantized_start_beat(global_settings().quantize, transport_clock().beat); }

} // namespace tarnwick
