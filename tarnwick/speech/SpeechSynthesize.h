// The speech synthesizer's entry point.
//
// The driver reads the least it needs of a speech generator through
// SpeechRequest, which the generator fills from itself (text, phonemes,
// sing, the four voice values and its sample rate). The result is the
// framework's sample player over the finished float frames;
// speech_make_player is the one place that builds it.
#pragma once

#include "velumo/audio/SamplerT.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tarnwick {

struct SpeechRequest {
    std::string_view text;
    bool phonemes = false;  // the text already is phoneme code
    bool sing = false;
    int voice_speed = 72;   // each voice value is used as a byte
    int voice_pitch = 64;
    int mouth = 128;
    int throat = 128;
    float sample_rate = 22050.0f; // the generator's rate
};

// What speech_synthesize returns: a player that owns its frames.
using SpeechPlayer = velumo::SamplerT<float>;

// The conversion of finished samples into the caller's player.
std::unique_ptr<SpeechPlayer> speech_make_player(std::vector<float>&& frames, int sample_rate);
// What the tests and tools read of a player: its frames and its rate.
std::vector<float> speech_player_frames(const SpeechPlayer& player);
int speech_player_rate(const SpeechPlayer& player);

// A voice value as the speech generator stores it: the nearest integer
// (halves away from zero), raised to `minimum` (1 for the speed, 0 for
// pitch, mouth and throat), lowered to 255; a value that is not a number
// gives `minimum`.
int speech_voice_value(double value, int minimum);

// Runs text conversion, phoneme rules and rendering and converts the
// result; null when there is
// nothing to play (empty or rejected text, an output that still fills the
// buffer after the retry, fewer than 2 frames, or a rate that is not a
// finite number between 0 and 1 MHz, or a result over 2^26 frames).
std::unique_ptr<SpeechPlayer> speech_synthesize(const SpeechRequest& request);

// The 8-bit output converted to float frames at `rate` with the fades
// (byte b becomes (b - 128) / 128, so silence carries no DC offset); empty
// when fewer than 2 frames result.
std::vector<float> speech_convert(const unsigned char* output, int n, double rate, int target_rate);

} // namespace tarnwick
