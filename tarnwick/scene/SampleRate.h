#pragma once
// The render rate every sound-making entity checks once when it is built.
//
// A rate that is not a positive finite number becomes 48,000 Hz with one
// warning, so the filter, gate, release and envelope steps that divide by the
// rate never divide by zero or carry NaN into the audio thread.
namespace tarnwick {

constexpr float fallback_sample_rate = 48000.0f;

// the rate when it is positive and finite; otherwise fallback_sample_rate and
// the warning "'validate_sample_rate' :: sample_rate <= 0 is invalid; clamping to 48000."
float validate_sample_rate(float rate);

} // namespace tarnwick
