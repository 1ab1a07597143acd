// Fuzz target for the speech synthesizer: text and voice values from the
// fuzzer's bytes. Any input must render or give null; what renders must be
// frames in -1..1 at the requested rate, and rendering twice must give the
// same frames.
//
// What one input may ask for is bounded so that the fuzzer runs thousands of
// inputs a second: the time to render grows with the length of the speech,
// which grows with the text, the voice's slowness and the rate, so the text
// is at most 4 bytes (a short word, or two phonemes: letter rules whose
// context is longer are not reached) and a raw rate the synthesizer takes is
// at most 48 kHz, the highest of the plain rates; rates it refuses (above
// 1 MHz, NaN, negative) pass unchanged.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "tarnwick/speech/SpeechSynthesize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velumo_fuzz::Reader in{data, size};
    const uint8_t flags = in.byte();
    tarnwick::SpeechRequest r;
    r.phonemes = flags & 1;
    r.sing = flags & 2;
    r.voice_speed = in.byte() + ((flags & 4) ? 256 : 0); // byte 0 after the cast: the retry path
    r.voice_pitch = in.byte();
    r.mouth = in.byte();
    r.throat = in.byte();
    // a few plain rates most of the time, raw floats (NaN, huge) otherwise
    const float rates[4] = {22050.0f, 44100.0f, 8000.0f, 48000.0f};
    r.sample_rate = (flags & 8) ? in.raw_float() : rates[(flags >> 4) & 3];
    if (r.sample_rate > 48000.0f && r.sample_rate <= 1.0e6f) r.sample_rate = 48000.0f;
    constexpr size_t MAX_TEXT = 4;
    const size_t     start    = std::min(in.pos, size);
    const std::string text(reinterpret_cast<const char*>(data + start), std::min(size - start, MAX_TEXT));
    r.text = text;

    auto a = tarnwick::speech_synthesize(r);
    if (!a) return 0;
    const std::vector<float> frames = tarnwick::speech_player_frames(*a);
    if (frames.size() < 2 || tarnwick::speech_player_rate(*a) != static_cast<int>(r.sample_rate)) std::abort();
    for (float v : frames)
        if (!(v >= -1.0f && v <= 1.0f)) std::abort();
    auto b = tarnwick::speech_synthesize(r);
    if (!b || tarnwick::speech_player_frames(*b) != frames) std::abort(); // no hidden state between runs
    return 0;
}
