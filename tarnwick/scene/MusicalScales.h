#pragma once
// The table of named scales that the SCALE setting indexes.
// Built once, thread-safely, on first use; read-only afterwards.
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

struct NamedScale {
    std::string                 name;
    const std::vector<uint8_t>& semitones; // ascending offsets from the root, starting with 0, all below 12
};

// the 19 scales in their fixed order: CHROMATIC (0) .. MINOR_CHORD_7 (18)
const std::vector<NamedScale>& named_scales();

// the index of the scale with exactly this name, or -1
int find_scale_index(const std::string& name);

} // namespace tarnwick
