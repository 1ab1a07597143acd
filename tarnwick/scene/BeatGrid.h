#pragma once
// The QUANTIZE grid divisions and the quantised start beat of beat-synced
// transporters.
//
// The start beat is computed on the audio thread (the tick's restart detector)
// and on the main thread (rewinds, SYNC changes), always under `scene_mutex`,
// which also guards the transport clock and the global settings it reads.
#include <string>
#include <vector>

namespace tarnwick {

struct QuantizeDivision {
    std::string name;
    double      beats;
};

// "1/16" 0.0625, "1/8", "1/4", "1/2", "1", "2", "4"; built once, thread-safely
const std::vector<QuantizeDivision>& quantize_divisions();

// The index of the division with exactly this name, or -1.
int find_quantize_index(const std::string& name);

// The start beat for grid division index `quantize` at beat b: the nearest grid
// point when it lies within 1/24 beat (also in the past), else the next grid
// point after b. An index outside the list counts as the default "1".
double quantized_start_beat(int quantize, double beat);

// The same from the global settings' QUANTIZE and the transport clock's beat.
double quantized_start_beat();

} // namespace tarnwick
