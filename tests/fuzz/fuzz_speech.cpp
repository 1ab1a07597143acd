// Fuzz target for the speech synthesizer: text and voice values from the
// fuzzer's bytes. Any input must render or give null; what renders must be
// frames in -1..1 at the requested rate, and rendering twice must give the
// same frames.
//
// What one input may ask for is bounded so that the fuzzer runs tens of
// thousands of inputs a minute. The time to render grows with the length of
// the speech: the phonemes' frames times the voice's slowness (ticks a
// frame), plus a fixed burst per noisy consonant frame, and then with the
// rate the 22,050 Hz render is converted to. So the text is at most 8 bytes
// (a short word, or four phonemes), the voice takes 1 to 8 ticks a frame (the
// default voice takes 72) and the rate is the lowest plain one, 8 kHz. Each
// costlier case has a flag bit of its own: the higher plain rates; a raw
// float rate (one the synthesizer takes is held to 48 kHz; those it refuses,
// above 1 MHz, NaN or negative, pass unchanged); a slow voice, any speed byte
// including 0 (256 ticks a frame, which the estimate misses, so the retry
// renders again), with a text of one byte; and the second render that checks
// for hidden state between runs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "tarnwick/speech/SpeechSynthesize.h"

namespace {

enum Flags : uint8_t {
    PHONEMES     = 0x01, // the text is phoneme code
    SING         = 0x02,
    SPEED_CAST   = 0x04, // the speed passes a byte; the synthesizer keeps its low byte
    RAW_RATE     = 0x08, // the rate is the next 4 bytes as a float
    HIGHER_RATE  = 0x10, // 22.05, 44.1 or 48 kHz by the next byte instead of 8 kHz
    RENDER_TWICE = 0x20, // the determinism check
    SLOW_VOICE   = 0x40, // any speed byte, with a text of one byte
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velumo_fuzz::Reader in{data, size};
    const uint8_t flags = in.byte();
    tarnwick::SpeechRequest r;
    r.phonemes = flags & PHONEMES;
    r.sing = flags & SING;
    const uint8_t speed = in.byte();
    r.voice_speed = ((flags & SLOW_VOICE) ? speed : 1 + speed % 8) + ((flags & SPEED_CAST) ? 256 : 0);
    r.voice_pitch = in.byte();
    r.mouth = in.byte();
    r.throat = in.byte();
    const float higher_rates[3] = {22050.0f, 44100.0f, 48000.0f};
    if (flags & RAW_RATE) {
        r.sample_rate = in.raw_float();
        if (r.sample_rate > 48000.0f && r.sample_rate <= 1.0e6f) r.sample_rate = 48000.0f;
    } else {
        r.sample_rate = (flags & HIGHER_RATE) ? higher_rates[in.byte() % 3] : 8000.0f;
    }
    const size_t      max_text = (flags & SLOW_VOICE) ? 1 : 8;
    const size_t      start    = std::min(in.pos, size);
    const std::string text(reinterpret_cast<const char*>(data + start), std::min(size - start, max_text));
    r.text = text;

    auto a = tarnwick::speech_synthesize(r);
    if (!a) return 0;
    const std::vector<float> frames = tarnwick::speech_player_frames(*a);
    if (frames.size() < 2 || tarnwick::speech_player_rate(*a) != static_cast<int>(r.sample_rate)) std::abort();
    for (float v : frames)
        if (!(v >= -1.0f && v <= 1.0f)) std::abort();
    if (flags & RENDER_TWICE) {
        auto b = tarnwick::speech_synthesize(r);
        if (!b || tarnwick::speech_player_frames(*b) != frames) std::abort(); // no hidden state between runs
    }
    return 0;
}
