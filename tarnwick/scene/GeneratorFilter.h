#pragma once
// GeneratorFilter: the two-pole low-pass every generator puts after its raw
// signal, a trapezoidal state-variable filter.
//
// The tangent in the coefficients is the only costly step, so the generator
// recomputes them only when its clamped cutoff or Q actually changes; a
// sample costs a handful of multiplications. At the cutoff the low-pass gain
// is exactly Q (-3.01 dB for Q 0.707).
namespace tarnwick {

struct GeneratorFilter {
    float sample_rate = 48000.0f;
    float cutoff      = 0.0f;
    float q           = 0.707f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float ic1 = 0.0f, ic2 = 0.0f;

    // q 0.707, cutoff the smaller of 0.49 x rate and 22000, states 0
    explicit GeneratorFilter(float rate);

    // from sample_rate, cutoff and q
    void compute_coefficients();

    // one sample in, the low-pass output out
    float process(float x) {
        const float d    = x - ic2;
        const float band = a1 * ic1 + a2 * d;
        const float low  = ic2 + a2 * ic1 + a3 * d;
        ic1              = 2.0f * band - ic1;
        ic2              = 2.0f * low - ic2;
        return low;
    }
};

} // namespace tarnwick
