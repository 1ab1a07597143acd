#pragma once
// loadSample: a WAV or MP3 file as a mono sample player at the main audio
// device's rate (velumo/audio/SampleLoading.h says how and what it logs).
#include <string>

#include "velumo/audio/SampleLoading.h"

namespace velumo {

// load_sample with the rate the main audio device `a` opened with (0, "no
// device", while there is none or it has not opened). Reads the rate without
// a lock: call it on the main thread.
SamplerT<float>* loadSample(const std::string& path, bool resample);

} // namespace velumo
