// Speech synthesis driver: estimate, render with retry,
// conversion to the generator's rate with short fades.
#include "tarnwick/speech/SpeechSynthesize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tarnwick/speech/SpeechState.h"

namespace tarnwick {

namespace {

constexpr size_t WORK_SIZE = 1024;
constexpr double MAX_RATE = 1.0e6;
// At four bytes a float this is 256 MiB of frames, and it keeps the frame count well inside the
// range of int.
constexpr double MAX_FRAMES = 67108864.0; // 2^26

// Text preparation: fills `input` with the phoneme text ended by 155.
void prepare_text(SpeechState& s, const SpeechRequest& r, uint8_t (&input)[256], size_t& input_length) {
    uint8_t work[WORK_SIZE] = {};
    const size_t n = r.text.size();
    if (r.phonemes) {
        // Copying at most 1023 bytes into the zeroed buffer leaves a zero at the end for the
        // length scan below.
        std::memcpy(work, r.text.data(), n < WORK_SIZE - 1 ? n : WORK_SIZE - 1);
    } else {
        // Two bytes stay reserved, one for the "[" that stops the conversion and one for the
        // closing zero.
        const size_t m = n < WORK_SIZE - 2 ? n : WORK_SIZE - 2;
        std::memcpy(work, r.text.data(), m);
        work[m] = '[';
        speech_text_to_phonemes(s, work, WORK_SIZE);
    }
    // After a conversion this scan runs on past the 155 into what remains of the source text. That
    // does no harm, as parsing stops at the first 155.
    size_t len = 0;
    while (len < WORK_SIZE && work[len] != 0) ++len;
    // Leaves room for the end byte: at most 254 characters plus 155 make a length of 255.
    if (len > 254) len = 254;
    std::memcpy(input, work, len);
    input[len] = SPEECH_TEXT_END;
    input_length = len + 1;
}

// The caller must have set mouth and throat in the record before this, because the formant scaling
// happens here. False means the phoneme text was rejected.
bool run_text_steps(SpeechState& s, const SpeechRequest& r) {
    uint8_t input[256] = {};
    size_t length = 0;
    prepare_text(s, r, input, length);
    speech_set_mouth_throat(s);
    return speech_process_phonemes(s, input, length);
}

} // namespace

int speech_voice_value(double value, int minimum) {
    // NaN fails every comparison, so it would slip through the range tests below and reach the
    // cast to int, which is undefined for it.
    if (std::isnan(value)) return minimum;
    const double v = std::round(value); // halves away from zero
    if (v < minimum) return minimum;
    if (v > 255) return 255;
    // The test for below 0 matters only when `minimum` itself is negative.
    return v < 0 ? 0 : static_cast<int>(v);
}

std::unique_ptr<SpeechPlayer> speech_make_player(std::vector<float>&& frames, int sample_rate) {
    // The player owns a new[] copy: it frees its data with delete[].
    const auto n = static_cast<int32_t>(frames.size());
    auto* data = new float[frames.size()];
    std::copy(frames.begin(), frames.end(), data);
    return std::make_unique<SpeechPlayer>(data, n, static_cast<float>(sample_rate), true);
}

std::vector<float> speech_player_frames(const SpeechPlayer& player) {
    if (player.data == nullptr || player.frame_count <= 0) return {};
    return std::vector<float>(player.data, player.data + player.frame_count);
}

int speech_player_rate(const SpeechPlayer& player) {
    return static_cast<int>(player.sample_rate);
}

// Resamples by linear interpolation. At a target of 44100 the step is 0.5, so frame 3 sits at
// position 1.5, halfway between samples 1 and 2.
std::vector<float> speech_convert(const unsigned char* output, int n, double rate, int target_rate) {
    std::vector<float> frames;
    // Written as negated comparisons so that a NaN rate is rejected too.
    if (!(rate > 0.0) || !(rate <= MAX_RATE) || n < 0) return frames;
    const double k_exact = std::ceil(static_cast<double>(n) * rate / 22050.0);
    if (!(k_exact >= 2.0) || k_exact > MAX_FRAMES) return frames;
    const int k_frames = static_cast<int>(k_exact);
    frames.assign(static_cast<size_t>(k_frames), 0.0f);
    if (n > 0 && target_rate > 0) {
        // The frame count comes from `rate` but the step from the whole-number `target_rate`, so
        // reading may reach n before the frames run out.
        const double increment = 22050.0 / target_rate;
        double q = 0.0;
        for (int f = 0; f < k_frames; ++f) {
            const int i = static_cast<int>(q);
            if (i >= n) break; // every remaining frame is 0
            // The last sample has no right neighbour and is paired with itself, which holds its
            // value.
            const int j = i + 1 < n ? i + 1 : i;
            const double a = (output[i] - 128) / 128.0;
            const double b = (output[j] - 128) / 128.0;
            frames[static_cast<size_t>(f)] = static_cast<float>(a + (b - a) * (q - i));
            q += increment;
        }
    }
    const int half = k_frames / 2;
    const int five_ms = static_cast<int>(0.005 * rate);
    // Capping at half the frames keeps the two fades of a short result from overlapping. At 22050
    // five milliseconds are 110 frames.
    const int m = half < five_ms ? half : five_ms;
    for (int i = 0; i < m; ++i) {
        // The gain starts at 0, so the first and last frames become exactly 0; with m = 110, i =
        // 55 gives 0.5.
        const float g = static_cast<float>(i) / static_cast<float>(m);
        frames[static_cast<size_t>(i)] *= g;
        frames[static_cast<size_t>(k_frames - 1 - i)] *= g;
    }
    return frames;
}

std::unique_ptr<SpeechPlayer> speech_synthesize(const SpeechRequest& r) {
    const double rate = r.sample_rate;
    if (!std::isfinite(rate) || rate < 0.0 || rate > MAX_RATE) return nullptr;
    // The cast keeps the low byte only, so 300 would become 44.
    const uint8_t speed = static_cast<uint8_t>(r.voice_speed);

    // estimation pass
    int buffer_length = 1024;
    {
        auto a = std::make_unique<SpeechState>();
        // Only the phoneme lengths are taken from this pass, so the record keeps its default
        // voice.
        speech_init_state(*a, 1024, SPEECH_RATE);
        if (run_text_steps(*a, r)) {
            int sum = 0;
            for (int i = 0; i < SPEECH_LIST && a->phoneme_code[i] != SPEECH_END; ++i) sum += a->phoneme_length[i];
            // A length sum of 100 at speed 72 gives 34560 + 1024 = 35584 bytes. If parsing fails,
            // the initial 1024 stays.
            buffer_length = static_cast<int>(static_cast<float>(sum) * static_cast<float>(speed) * 4.8f) + 1024;
        }
        speech_free_output(*a);
    }

    // synthesis pass, at most twice
    const int target_rate = static_cast<int>(rate);
    // Each attempt needs a new record, since the steps alter the lists and tables of the one they
    // work on.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto b = std::make_unique<SpeechState>();
        speech_init_state(*b, buffer_length, target_rate);
        b->speed = speed;
        b->pitch = static_cast<uint8_t>(r.voice_pitch);
        b->mouth = static_cast<uint8_t>(r.mouth);
        b->throat = static_cast<uint8_t>(r.throat);
        b->sing = r.sing;
        // After a failed parse nothing is rendered: the position stays 0, the conversion yields no
        // frames and the result is null.
        if (run_text_steps(*b, r)) speech_render_list(*b);
        const int n = b->output_position / 50;
        // An output that reaches the end of the buffer may have been cut off, so it is not
        // accepted. The conversion reads the buffer and must come before the free.
        if (n + 1 < buffer_length) {
            std::vector<float> frames = speech_convert(b->output.data(), n, rate, b->sample_rate);
            speech_free_output(*b);
            if (frames.empty()) return nullptr;
            return speech_make_player(std::move(frames), target_rate);
        }
        // Sizes the second attempt from the position just reached plus 1024 spare bytes.
        buffer_length = n + 1024;
        speech_free_output(*b);
    }
    return nullptr;
}

} // namespace tarnwick
