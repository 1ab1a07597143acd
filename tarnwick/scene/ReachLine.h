#pragma once
// ReachLine and the reach weight: how strongly an entity standing at a
// distance from a generator picks it up, shared by listeners and manipulators.
//
// t = 1 - d / r; the weight is t when |curve| < 0.0001, else
// expm1(-curve x t) / expm1(-curve), clamped to 0..1. A generator exactly at
// its radius weighs 0; positive curves hold the weight high until near the
// radius, negative ones keep it low until close to the generator.
#include <algorithm>
#include <cmath>

namespace tarnwick {

class TarnwickGenerator;
struct Vec3;

struct ReachLine {
    float x = 0.0f, y = 0.0f, z = 0.0f; // the generator's position
    float weight = 0.0f;                // 0..1
};

// weight for a squared distance d2 within radius r (0 when r <= 0 or d2 >= r^2);
// inline, since listeners and manipulators ask it per generator per sample
inline float reach_weight(float d2, float r, float curve, float curve_norm) {
    if (!(r > 0.0f) || !(d2 < r * r)) return 0.0f;
    const float t = std::clamp(1.0f - std::sqrt(d2) / r, 0.0f, 1.0f);
    if (std::fabs(curve) < 0.0001f) return t;
    const float w = std::expm1(-curve * t) / curve_norm;
    return !(w >= 0.0f) ? 0.0f : std::min(w, 1.0f);
}

// the weight of the generator for an entity at p, in the x-y plane
float reach_weight(TarnwickGenerator& generator, const Vec3& p);

} // namespace tarnwick
