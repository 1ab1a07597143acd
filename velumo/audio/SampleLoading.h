#pragma once
// load_sample: a WAV or MP3 file decoded whole into a mono sample player
// (SamplerT<float>), converted to a given rate on request. The sketch-facing
// loadSample (velumo/runtime/LoadSample.h) passes the main audio device's
// rate; this layer knows no device.
#include <cstdint>
#include <string>

#include "velumo/audio/SamplerT.h"

namespace velumo {

// The path is resolved through dataPath; the type comes from the resolved
// path's extension alone (what follows its last '.', lower-cased): "wav"
// or "mp3". Only the first channel is kept. `device_rate` is the main audio
// device's rate in Hz, 0 when there is no device; with `resample` set and a
// device rate other than the file's, the sample is converted to it
// (resample_buffer). A new sample that owns its data, with the construction
// values of SamplerT (section over all frames, no loop, not playing), or null.
//
// Messages (the path as given):
//   error   "loadSample() failed: '<path>'"                      missing, unreadable, empty
//   error   "loadSample(): unsupported format '<ext>': '<path>'" before any decoding
//   error   "loadSample(): decode failed: '<path>'"              refused, damaged, cut short
//   warning "only mono samples are supported for sampler. using first channel only."
//   warning "'loadSample' :: no audio device available. using sample rate of the sample: <rate> Hz."
//           (device_rate 0, with or without `resample`)
//   console "'loadSample' :: resampling sample from <file rate> Hz to <device rate> Hz."
//
// A stop signal (velumo/core/StopSignals.h) ends the reading, the decoding,
// the taking of the first channel or the conversion of a long file between
// two blocks: null, with no message. Once a stop has arrived after the
// decoding, none of the lines after it comes.
//
// Main thread (or any thread that owns the result); touches nothing shared.
SamplerT<float>* load_sample(const std::string& path, bool resample, uint32_t device_rate);

} // namespace velumo
