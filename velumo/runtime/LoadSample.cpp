// loadSample: see LoadSample.h.
#include "velumo/runtime/LoadSample.h"

#include "velumo/audio/PAudio.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo {

// Passes load_sample the main device's rate as unsigned; no device or a rate not above 0 becomes
// 0.
SamplerT<float>* loadSample(const std::string& path, bool resample) {
    const uint32_t device_rate = (a != nullptr && a->sample_rate > 0) ? static_cast<uint32_t>(a->sample_rate) : 0;
    return load_sample(path, resample, device_rate);
}

} // namespace velumo
