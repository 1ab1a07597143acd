#pragma once
// TarnwickLoadContext: what loading entities from JSON needs beyond the JSON
// itself, the sample rate for every new generator and transporter and the
// lookup that turns a stored sample name into a player. A room keeps a copy
// of the lookup for its nested scene's load.
#include <functional>
#include <memory>
#include <string>

#include "velumo/audio/SamplerT.h"

namespace tarnwick {

// a sample name to a new player (owned by the caller), or null; may be empty
using SampleLookup = std::function<std::unique_ptr<velumo::SamplerT<float>>(const std::string&)>;

struct TarnwickLoadContext {
    float        sample_rate = 48000.0f;
    SampleLookup find_sample;
};

} // namespace tarnwick
