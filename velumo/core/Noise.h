#pragma once
// Simplex noise in one, two and three dimensions, and fractal sums of it.
//
// The noise is deterministic: it uses Ken Perlin's fixed reference
// permutation, takes no seed, and returns the raw simplex value (roughly
// -1..1, exactly 0 at every integer lattice point), not a value remapped
// to 0..1. It reads only constant data, so any thread may call it.
#include <cstdint>

namespace velumo {

class SimplexNoise {
public:
    // Read only by the fractal sums.
    float frequency   = 1.0f; // coordinate scale of the first octave
    float amplitude   = 1.0f; // weight of the first octave
    float lacunarity  = 2.0f; // frequency factor per octave
    float persistence = 0.5f; // amplitude factor per octave

    static float noise(float x);
    static float noise(float x, float y);
    static float noise(float x, float y, float z);

    // The amplitude-weighted mean of `octaves` octaves; NaN for 0 octaves.
    float fractal(uint64_t octaves, float x) const;
    float fractal(uint64_t octaves, float x, float y) const;
    float fractal(uint64_t octaves, float x, float y, float z) const;
};

float noise(float x);
float noise(float x, float y);
float noise(float x, float y, float z);

} // namespace velumo
