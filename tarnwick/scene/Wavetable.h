#pragma once
// Wavetable: one cycle of a waveform read without interpolation at a
// frequency, and the nine waveforms that fill it.
//
// The phase wraps with fmod and a phase that is not finite starts again at 0,
// so no frequency (however large) makes a read spin or index outside the
// table. Fills compute up to 16 x 1024 cosines: main thread only, never in
// the audio loop. NOISE draws from one process-wide xorshift state shared by
// every table (main thread, like every fill).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

enum Waveform : int {
    WAVEFORM_SINE               = 0,
    WAVEFORM_TRIANGLE           = 1,
    WAVEFORM_SQUARE             = 2,
    WAVEFORM_SAWTOOTH           = 3,
    WAVEFORM_TRIANGLE_HARMONICS = 4,
    WAVEFORM_SQUARE_HARMONICS   = 5,
    WAVEFORM_SAWTOOTH_HARMONICS = 6,
    WAVEFORM_NOISE              = 7,
    WAVEFORM_PULSE              = 8,
};
constexpr int waveform_count = 9;

// "SINE" .. "PULSE" in index order
const std::vector<std::string>& waveform_names();

// the next value of the shared noise state (initially 23), in [-1, 1)
float shared_noise_value();
// puts the shared state back to 23
void reset_shared_noise();

class Wavetable {
public:
    int                waveform = WAVEFORM_SINE;
    std::vector<float> data;
    uint32_t           table_size;
    float              sample_rate;
    float              amplitude = 1.0f;
    float              phase     = 0.0f; // in [0, table_size)
    float              frequency = 0.0f; // never negative
    float              increment = 0.0f; // table entries per sample

    // a rate that is not positive is replaced by 48,000 with a warning; the table starts silent
    Wavetable(uint32_t size, float rate);

    // SINE, TRIANGLE, SQUARE, SAWTOOTH or NOISE (the others fall back to their defaults)
    void fill(int wave);
    // TRIANGLE/SQUARE/SAWTOOTH_HARMONICS with `parameter` harmonics, PULSE with
    // `parameter` percent duty; other waveforms as fill(wave)
    void fill(int wave, float parameter);

    // a magnitude equal to the current frequency changes nothing
    void set_frequency(float f) {
        if (f == frequency) return;
        frequency = std::fabs(f);
        increment = static_cast<float>(table_size) / sample_rate * frequency;
    }

    // the entry at the phase's integer part times amplitude; advances the phase
    float read() {
        const auto size = static_cast<float>(table_size);
        // `phase` is a public field: one set from outside the table is wrapped
        // before it becomes an index (reading first read past the table)
        if (!(phase >= 0.0f && phase < size)) wrap_phase();
        const float s = data[static_cast<uint32_t>(phase)];
        phase += increment;
        if (phase >= size || phase < 0.0f) wrap_phase();
        return amplitude * s;
    }

private:
    void wrap_phase();
};

} // namespace tarnwick
