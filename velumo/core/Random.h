#pragma once
// Uniform and Gaussian random numbers for sketches.
//
// Four small generators share the uniform draws; the process-wide
// `random_kind` picks one at every draw. Only the 32-bit state (LCG and
// xorshift32) can be seeded; PCG32 and the counter hash start from fixed
// constants in every run. The Gaussian always runs on the LCG step, so with
// the LCG or xorshift32 it advances the same state as the uniform draws.
//
// The state is plain process-wide data with no lock: draw from one thread at
// a time (the audio thread and the main thread must not draw at once).
#include <cstdint>

namespace velumo {

constexpr int RANDOM_LCG          = 224; // linear congruential (also every unknown kind)
constexpr int RANDOM_XORSHIFT32   = 225;
constexpr int RANDOM_PCG32        = 226;
constexpr int RANDOM_COUNTER_HASH = 227;

extern int random_kind; // RANDOM_LCG at start

void     randomSeed(int seed);         // sets the 32-bit state to the seed's bits
float    random(float max);            // 0 + max * u, u in [0, 1)
float    random(float min, float max); // min + (max - min) * u; may round to max
float    randomGaussian();             // mean 0, deviation 1; values come in pairs
uint32_t pcg32_next();                 // the raw PCG32 output, whatever random_kind says
float    pcg32_next_float();           // 24 bits of the next PCG32 output in [0, 1)

namespace random_detail {

// The generators' whole state, open so that tests can start from a known
// point; sketches use randomSeed.
struct GeneratorState {
    uint32_t state32;   // LCG, xorshift32 and the Gaussian
    uint64_t pcg_state;
    uint64_t counter;   // counter hash
    bool     has_spare; // the Gaussian's second value is waiting
    float    spare;
};

GeneratorState& generator_state();

constexpr uint64_t pcg_initial_state     = 0x853C49E6748FEA9Bull;
constexpr uint64_t counter_initial_state = 0xA5A5A5A5A5A5A5A5ull;

} // namespace random_detail

} // namespace velumo
