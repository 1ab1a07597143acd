// The four uniform generators and the polar-method Gaussian (see Random.h).
//
// Every generator yields 24 bits that become u = bits * 2^-24, so u is
// exactly representable as a float and never reaches 1.
#include "velumo/core/Random.h"

#include <chrono>
#include <cmath>

namespace velumo {

// Turns generator bits into floats: random scales the u made from next_24_bits, which switches on
// random_kind and advances that generator's field in the one shared GeneratorState. randomGaussian
// and the pcg32 functions ignore random_kind and step their own field directly. Each draw changes
// that state, so call order decides the values.
int random_kind = RANDOM_LCG;

namespace random_detail {

namespace {

uint32_t clock_seed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits of the nanosecond count, which wrap about every 4.3 seconds.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

GeneratorState state = {clock_seed(), pcg_initial_state, counter_initial_state, false, 0.0f};

} // namespace

GeneratorState& generator_state() { return state; }

} // namespace random_detail

namespace {

using random_detail::generator_state;

constexpr float two_to_minus_24 = 5.9604645e-8f;

uint32_t lcg_step(uint32_t s) { return s * 1664525u + 1013904223u; }

uint32_t xorshift32_step(uint32_t s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

uint32_t pcg32_step(uint64_t& pcg_state) {
    const uint64_t old = pcg_state;
    pcg_state          = old * 6364136223846793005ull + 1u;
    const auto     x   = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const uint32_t r   = static_cast<uint32_t>(old >> 59);
    // Rotates x right by r, the old state's top five bits. At r = 0 the mask turns a left shift by
    // 32, which is undefined, into 0, so x comes out unchanged.
    return (x >> r) | (x << ((32u - r) & 31u));
}

uint32_t counter_hash_bits(uint64_t& counter) {
    counter += 0xA0761D6478BD642Full;
    // The shift leaves the top 24 bits of the product, so next_24_bits needs no mask for this
    // kind.
    return static_cast<uint32_t>(((counter ^ (counter >> 32)) * 0xE7037ED1A0B428DBull) >> 40);
}

uint32_t next_24_bits() {
    auto& s = generator_state();
    switch (random_kind) {
    case RANDOM_XORSHIFT32:
        s.state32 = xorshift32_step(s.state32);
        return s.state32 & 0xFFFFFFu;
    case RANDOM_PCG32: return pcg32_step(s.pcg_state) & 0xFFFFFFu;
    case RANDOM_COUNTER_HASH: return counter_hash_bits(s.counter);
    default:
        s.state32 = lcg_step(s.state32);
        return s.state32 & 0xFFFFFFu;
    }
}

float unit_from_bits(uint32_t bits) { return static_cast<float>(bits) * two_to_minus_24; }

} // namespace

void randomSeed(int seed) { generator_state().state32 = static_cast<uint32_t>(seed); }

float random(float max) { return random(0.0f, max); }

float random(float min, float max) {
    const float d = max - min;
    const float u = unit_from_bits(next_24_bits());
    return min + d * u;
}

float randomGaussian() {
    auto& state = generator_state();
    if (state.has_spare) {
        state.has_spare = false;
        return state.spare;
    }
    uint32_t s = state.state32;
    float    a, b, w;
    // Redraws until (a, b) lies inside the unit circle and off its centre, since w = 0 would break
    // the logarithm and the division.
    do {
        s = lcg_step(s);
        a = 2.0f * unit_from_bits(s & 0xFFFFFFu) - 1.0f;
        s = lcg_step(s);
        b = 2.0f * unit_from_bits(s & 0xFFFFFFu) - 1.0f;
        w = a * a + b * b;
    } while (w >= 1.0f || w == 0.0f);
    state.state32   = s;
    // Here 0 < w < 1, so the logarithm is negative and the root's argument positive: a = b = 0.5
    // gives w = 0.5, f about 1.665 and two values near 0.83.
    const float f   = std::sqrt(std::log(w) * -2.0f / w);
    state.spare     = b * f;
    state.has_spare = true;
    return a * f;
}

uint32_t pcg32_next() { return pcg32_step(generator_state().pcg_state); }

float pcg32_next_float() { return unit_from_bits(pcg32_next() & 0xFFFFFFu); }

} // namespace velumo
