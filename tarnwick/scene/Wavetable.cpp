// The wavetable oscillator: fills, the shared noise state and the phase wrap.
#include "tarnwick/scene/Wavetable.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tarnwick/scene/SampleRate.h"

namespace tarnwick {

namespace {
// Fills a table with one cycle of a waveform and keeps its read position in range. The
// one-argument fill computes the plain shapes entry by entry; the two-argument one adds pulse and
// harmonic sums and hands other waveforms to the first. Both overwrite the whole table, then
// record the waveform really produced. Noise fills advance this shared state, so their contents
// depend on the draws made since the last reset.
uint32_t noise_state = 23;

// a sine written as the shifted cosine with pi/2 rounded to single precision
float sine_term(double x) {
    // As a result x = 0 gives about -4.4e-8, not exactly 0.
    constexpr double half_pi_single = static_cast<double>(std::numbers::pi_v<float> / 2.0f);
    return static_cast<float>(std::cos(x - half_pi_single));
}

void normalise(std::vector<float>& data) {
    float largest = 0.0f;
    for (float v : data) largest = std::max(largest, std::fabs(v));
    if (largest > 0.0f) {
        for (float& v : data) v /= largest;
    }
}
} // namespace

// Indexed by the Waveform values, so the enum and this list must change together.
const std::vector<std::string>& waveform_names() {
    static const std::vector<std::string> names{
        "SINE",      "TRIANGLE",  "SQUARE",   "SAWTOOTH",  "TRIANGLE_HARMONICS", "SQUARE_HARMONICS",
        "SAWTOOTH_HARMONICS", "NOISE", "PULSE",
    };
    return names;
}

float shared_noise_value() {
    // Zero is a fixed point of the shifts below and would repeat forever, so it is replaced by 1.
    uint32_t s = noise_state == 0 ? 1u : noise_state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    noise_state = s;
    return static_cast<float>(static_cast<double>(s) * (1.0 / 4294967296.0) * 2.0 - 1.0);
}

void reset_shared_noise() { noise_state = 23; }

Wavetable::Wavetable(uint32_t size, float rate)
    : data(size == 0 ? 1 : size, 0.0f), table_size(size == 0 ? 1 : size), sample_rate(validate_sample_rate(rate)) {}

void Wavetable::fill(int wave) {
    const double n = static_cast<double>(table_size);
    for (uint32_t i = 0; i < table_size; ++i) {
        const double position = static_cast<double>(i) / n;
        float        v        = 0.0f;
        switch (wave) {
            case WAVEFORM_TRIANGLE: {
                const float f = static_cast<float>(position);
                // Eight entries give 0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5.
                v             = f < 0.25f ? 4.0f * f : f < 0.75f ? 2.0f - 4.0f * f : 4.0f * f - 4.0f;
                break;
            }
            case WAVEFORM_SQUARE: v = position < 0.5 ? 1.0f : -1.0f; break;
            case WAVEFORM_SAWTOOTH:
                // Dividing by n - 1 makes the last entry 1: five entries give -1, -0.5, 0, 0.5, 1.
                // A single entry would divide by zero.
                v = table_size > 1 ? static_cast<float>(2.0 * i / (n - 1.0) - 1.0) : -1.0f;
                break;
            case WAVEFORM_NOISE: v = shared_noise_value(); break;
            default: v = sine_term(2.0 * std::numbers::pi * position); break;
        }
        data[i] = v;
    }
    // Pulse and harmonic values took the default branch above, so they are recorded as the sine
    // they produced.
    waveform = wave == WAVEFORM_TRIANGLE || wave == WAVEFORM_SQUARE || wave == WAVEFORM_SAWTOOTH ||
                       wave == WAVEFORM_NOISE
                   ? wave
                   : WAVEFORM_SINE;
}

void Wavetable::fill(int wave, float parameter) {
    const double n = static_cast<double>(table_size);
    if (wave == WAVEFORM_PULSE) {
        const double wanted = std::trunc(static_cast<double>(parameter) / 100.0 * n);
        const auto   high   = static_cast<uint32_t>(std::clamp(wanted, 0.0, n));
        for (uint32_t i = 0; i < table_size; ++i) data[i] = i < high ? 1.0f : -1.0f;
        waveform = wave;
        return;
    }
    if (wave != WAVEFORM_TRIANGLE_HARMONICS && wave != WAVEFORM_SQUARE_HARMONICS &&
        wave != WAVEFORM_SAWTOOTH_HARMONICS) {
        fill(wave);
        return;
    }
    // a harmonic count beyond the table's resolution only aliases
    const int harmonics = static_cast<int>(std::clamp(parameter, 0.0f, static_cast<float>(table_size)));
    std::fill(data.begin(), data.end(), 0.0f);
    const bool odd_only = wave != WAVEFORM_SAWTOOTH_HARMONICS;
    // The parameter limits the highest harmonic number, not how many are summed: 4 adds only
    // harmonics 1 and 3 for the odd-only shapes.
    for (int h = 1; h <= harmonics; h += odd_only ? 2 : 1) {
        const double hd = static_cast<double>(h);
        for (uint32_t i = 0; i < table_size; ++i) {
            const double x = 2.0 * std::numbers::pi * hd * static_cast<double>(i) / n;
            if (wave == WAVEFORM_TRIANGLE_HARMONICS) {
                data[i] += static_cast<float>(std::cos(x) / (hd * hd));
            } else {
                data[i] += sine_term(x) / static_cast<float>(hd);
            }
        }
    }
    // The sum's peak varies with the harmonics added, so it is scaled to 1; with no harmonics the
    // table stays silent.
    normalise(data);
    waveform = wave;
}

void Wavetable::wrap_phase() {
    const auto size = static_cast<float>(table_size);
    phase           = std::fmod(phase, size);
    // fmod keeps the sign of the phase, hence the added size: with 8 entries, 19 becomes 3 and -3
    // becomes 5.
    if (phase < 0.0f) phase += size;
    // a tiny negative phase plus the size rounds to the size itself; NaN and
    // infinities (a frequency far beyond any sound) start the cycle again
    if (!(phase >= 0.0f && phase < size)) phase = 0.0f;
}

} // namespace tarnwick
