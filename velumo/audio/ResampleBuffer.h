#pragma once
// resample_buffer: converts a sample's data in place to another rate
// (linear, LinearResampler.h) and rescales every frame position the player
// keeps (section, loop points, crossfade, edge fade, playback position) so
// that they point at the same moments of the sound.
#include <cstdint>

#include "velumo/audio/LinearResampler.h"
#include "velumo/audio/SamplerT.h"

namespace velumo {

// `from_rate` is the rate the data has now, `to_rate` the wanted one (Hz).
// On success the sample owns a new array of about n x to / from frames, its
// rate is `to_rate`, and each position p becomes lround(p x to / from) (an
// end at the last frame stays at the new last frame; -1 loop points stay -1).
//
// A failed conversion keeps the sample's data, rate and positions as they
// were and logs one error: "resample_buffer: failed to init resampler" (a
// rate of 0 or a ratio beyond 1:256), "resample_buffer: failed to estimate
// output frame count", "resample_buffer: resampling failed".
//
// A stop signal (velumo/core/StopSignals.h) ends the conversion between two
// blocks (LinearResampler.h) and likewise keeps the sample as it was, with
// nothing said: STOPPED, so that the caller can drop the sample and end.
// The result is the conversion's (OK on success).
//
// Not for a sample that is playing: the old array is deleted (when the
// sample owns it) and replaced. The caller keeps the audio thread away from
// the sample and from every player that borrows its array for the whole call
// by holding the lock its audio callback takes (the application's scene
// mutex); a sketch converts before it starts playing. Players that borrow
// the old array must be rebuilt afterwards.
ResampleResult resample_buffer(SamplerT<float>& sample, uint32_t from_rate, uint32_t to_rate);

} // namespace velumo
