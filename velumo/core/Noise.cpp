// Simplex noise (see Noise.h).
//
// All arithmetic is single precision. Lattice coordinates are kept as 64-bit
// integers so that sums such as i + perm(j) cannot overflow for any finite
// float; non-finite or enormous coordinates give a meaningless but harmless
// value, never undefined behaviour.
#include "velumo/core/Noise.h"

namespace velumo {

namespace {

// Ken Perlin's reference permutation of 0..255.
constexpr uint8_t permutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask keeps the index in 0..255 for negative coordinates too: -1 reads the last entry. The
// pattern therefore repeats every 256 lattice steps.
int64_t perm(int64_t i) { return permutation[i & 255]; }

int64_t fastfloor(float v) {
    // outside this range (and for NaN) the conversion itself would be undefined
    if (!(v > -9.0e18f && v < 9.0e18f)) return 0;
    // The cast cuts toward zero, so negative fractions come out one too high: -1.25 becomes -1,
    // which is above v, and is lowered to -2. A whole -2.0 stays -2.
    const auto i = static_cast<int64_t>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
}

float pow4(float t) {
    const float t2 = t * t;
    return t2 * t2;
}

float grad1(int64_t h, float x) {
    // The low three bits pick a slope from 1 to 8 and the next bit its sign: h = 10 gives 1 + 2 =
    // 3, negated to -3.
    float g = 1.0f + static_cast<float>(h & 7);
    if (h & 8) g = -g;
    return g * x;
}

// Dot product with a gradient that has weight 1 on one axis and 2 on the other. The low two bits
// set the signs, and values of 4 and up swap the axes: h = 5 gives 2x - y.
float grad2(int64_t h, float x, float y) {
    const int64_t h6 = h & 63;
    const float   u  = h6 < 4 ? x : y;
    const float   v  = h6 < 4 ? y : x;
    return ((h & 1) ? -u : u) + ((h & 2) ? -2.0f * v : 2.0f * v);
}

// Adds two of the three coordinates with signs from the low two bits, so each gradient points at
// the middle of a cube's edge. The twelve edges need 16 codes, so four gradients occur twice: 12
// gives x + y, as 0 does.
float grad3(int64_t h, float x, float y, float z) {
    const int64_t h16 = h & 15;
    const float   u   = h16 < 8 ? x : y;
    const float   v   = h16 < 4 ? y : (h16 == 12 || h16 == 14) ? x : z;
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

float corner2(int64_t gradient, float x, float y) {
    const float t = 0.5f - x * x - y * y;
    // The cut is needed because the fourth power loses the sign: at x = 1, y = 0, t is -0.5 and
    // would add a weight of 0.0625 instead of nothing.
    return t < 0.0f ? 0.0f : pow4(t) * grad2(gradient, x, y);
}

float corner3(int64_t gradient, float x, float y, float z) {
    const float t = 0.6f - x * x - y * y - z * z;
    return t < 0.0f ? 0.0f : pow4(t) * grad3(gradient, x, y, z);
}

struct Offset3 {
    int64_t i, j, k;
};

// Which simplex of the skewed cube holds the point: the offsets of its
// second and third corners.
void simplex_corners(float x0, float y0, float z0, Offset3& first, Offset3& second) {
    // The walk from the cell's first corner to its last steps along the largest coordinate first,
    // then the middle one. With (0.5, 0.2, 0.3) it goes by x and then z, giving {1, 0, 0} and {1,
    // 0, 1}.
    if (x0 >= y0) {
        if (y0 >= z0) {
            first = {1, 0, 0}, second = {1, 1, 0};
        } else if (x0 >= z0) {
            first = {1, 0, 0}, second = {1, 0, 1};
        } else {
            first = {0, 0, 1}, second = {1, 0, 1};
        }
    } else {
        if (y0 < z0) {
            first = {0, 0, 1}, second = {0, 1, 1};
        } else if (x0 < z0) {
            first = {0, 1, 0}, second = {0, 1, 1};
        } else {
            first = {0, 1, 0}, second = {1, 1, 0};
        }
    }
}

// Weighted mean of the octaves. With amplitude 1 and persistence 0.5, two octaves give (n0 + 0.5 *
// n1) / 1.5, so a larger starting amplitude does not make the result larger.
template <typename NoiseAt>
float fractal_sum(uint64_t octaves, float frequency, float amplitude, float lacunarity, float persistence,
                  NoiseAt noise_at) {
    float output = 0.0f, denominator = 0.0f;
    for (uint64_t octave = 0; octave < octaves; ++octave) {
        // Summed before amplitude is scaled, so that the divisor holds exactly the weights used.
        denominator += amplitude;
        output += amplitude * noise_at(frequency);
        frequency *= lacunarity;
        amplitude *= persistence;
    }
    return output / denominator;
}

} // namespace

float SimplexNoise::noise(float x) {
    const int64_t i0 = fastfloor(x);
    const int64_t i1 = i0 + 1;
    // Distances to the two neighbouring lattice points: x = 2.25 gives 0.25 and -0.75. Neither
    // exceeds 1 in size, so the falloff below needs no cut at zero. At a whole x both terms vanish
    // and the noise is 0.
    const float   x0 = x - static_cast<float>(i0);
    const float   x1 = x0 - 1.0f;
    const float   n0 = pow4(1.0f - x0 * x0) * grad1(perm(i0), x0);
    const float   n1 = pow4(1.0f - x1 * x1) * grad1(perm(i1), x1);
    return 0.395f * (n0 + n1);
}

float SimplexNoise::noise(float x, float y) {
    // F2 is (sqrt(3) - 1) / 2 and G2 is (3 - sqrt(3)) / 6. The first skews the plane so that its
    // triangles pair up into unit squares, the second undoes that; they must change together.
    constexpr float F2 = 0.3660254f;
    constexpr float G2 = 0.21132487f;
    const float     s  = (x + y) * F2;
    const int64_t   i  = fastfloor(x + s);
    const int64_t   j  = fastfloor(y + s);
    const float     t  = static_cast<float>(i + j) * G2;
    // Offset from the cell's first corner, back in unskewed space. For (1, 0.5) the cell is (1,
    // 1), t is about 0.423, and the offset is about (0.423, -0.077).
    const float     x0 = x - (static_cast<float>(i) - t);
    const float     y0 = y - (static_cast<float>(j) - t);
    // The diagonal splits the square into two triangles; the larger offset tells which one holds
    // the point and so which middle corner to use.
    const int64_t   i1 = x0 > y0 ? 1 : 0;
    const int64_t   j1 = x0 > y0 ? 0 : 1;
    // Each lattice step along one axis moves both unskewed coordinates by G2, hence one G2 for the
    // middle corner and two for the far one.
    const float     x1 = x0 - static_cast<float>(i1) + G2;
    const float     y1 = y0 - static_cast<float>(j1) + G2;
    const float     x2 = x0 - 1.0f + 2.0f * G2;
    const float     y2 = y0 - 1.0f + 2.0f * G2;
    // The corner's y is hashed first and the result shifts the lookup for x. All corners must hash
    // in this order, so that cells sharing a corner get the same gradient there and the noise
    // joins without a seam.
    const float     n0 = corner2(perm(i + perm(j)), x0, y0);
    const float     n1 = corner2(perm(i + i1 + perm(j + j1)), x1, y1);
    const float     n2 = corner2(perm(i + 1 + perm(j + 1)), x2, y2);
    return 45.23065f * (n0 + n1 + n2);
}

float SimplexNoise::noise(float x, float y, float z) {
    // The same skew pair for three dimensions, 1/3 and 1/6.
    constexpr float F3 = 0.33333334f;
    constexpr float G3 = 0.16666667f;
    const float     s  = (x + y + z) * F3;
    const int64_t   i  = fastfloor(x + s);
    const int64_t   j  = fastfloor(y + s);
    const int64_t   k  = fastfloor(z + s);
    const float     t  = static_cast<float>(i + j + k) * G3;
    const float     x0 = x - (static_cast<float>(i) - t);
    const float     y0 = y - (static_cast<float>(j) - t);
    const float     z0 = z - (static_cast<float>(k) - t);
    Offset3         o1{}, o2{};
    simplex_corners(x0, y0, z0, o1, o2);
    // The second, third and fourth corners lie one, two and three steps from the first, so they
    // add G3 once, twice and three times.
    const float x1 = x0 - static_cast<float>(o1.i) + G3;
    const float y1 = y0 - static_cast<float>(o1.j) + G3;
    const float z1 = z0 - static_cast<float>(o1.k) + G3;
    const float x2 = x0 - static_cast<float>(o2.i) + 2.0f * G3;
    const float y2 = y0 - static_cast<float>(o2.j) + 2.0f * G3;
    const float z2 = z0 - static_cast<float>(o2.k) + 2.0f * G3;
    const float x3 = x0 - 1.0f + 3.0f * G3;
    const float y3 = y0 - 1.0f + 3.0f * G3;
    const float z3 = z0 - 1.0f + 3.0f * G3;
    // Hashed from z inward to x, alike for all four corners.
    const float n0 = corner3(perm(i + perm(j + perm(k))), x0, y0, z0);
    const float n1 = corner3(perm(i + o1.i + perm(j + o1.j + perm(k + o1.k))), x1, y1, z1);
    const float n2 = corner3(perm(i + o2.i + perm(j + o2.j + perm(k + o2.k))), x2, y2, z2);
    const float n3 = corner3(perm(i + 1 + perm(j + 1 + perm(k + 1))), x3, y3, z3);
    return 32.0f * (n0 + n1 + n2 + n3);
}

float SimplexNoise::fractal(uint64_t octaves, float x) const {
    // The fields are passed by value, so the scaling per octave leaves the object unchanged.
    return fractal_sum(octaves, frequency, amplitude, lacunarity, persistence,
                       [&](float f) { return noise(x * f); });
}

float SimplexNoise::fractal(uint64_t octaves, float x, float y) const {
    return fractal_sum(octaves, frequency, amplitude, lacunarity, persistence,
                       [&](float f) { return noise(x * f, y * f); });
}

float SimplexNoise::fractal(uint64_t octaves, float x, float y, float z) const {
    // One factor scales all axes, so an octave is the same pattern at another size, not stretched.
    return fractal_sum(octaves, frequency, amplitude, lacunarity, persistence,
                       [&](float f) { return noise(x * f, y * f, z * f); });
}

// The class name is required in these wrappers: a bare noise(x) would find the wrapper itself and
// recurse without end.
float noise(float x) { return SimplexNoise::noise(x); }
float noise(float x, float y) { return SimplexNoise::noise(x, y); }
float noise(float x, float y, float z) { return SimplexNoise::noise(x, y, z); }

} // namespace velumo
