// The reach weight.
#include "tarnwick/scene/ReachLine.h"

#include <algorithm>
#include <cmath>

#include "tarnwick/scene/Generator.h"

namespace tarnwick {

float reach_weight(float d2, float r, float curve, float curve_norm) {
    if (!(r > 0.0f) || !(d2 < r * r)) return 0.0f;
    const float t = std::clamp(1.0f - std::sqrt(d2) / r, 0.0f, 1.0f);
    if (std::fabs(curve) < 0.0001f) return t;
    const float w = std::expm1(-curve * t) / curve_norm;
    return !(w >= 0.0f) ? 0.0f : std::min(w, 1.0f);
}

float reach_weight(TarnwickGenerator& generator, const Vec3& p) {
    const float dx = p.x - generator.place.x, dy = p.y - generator.place.y;
    return reach_weight(dx * dx + dy * dy, generator.radius(), generator.curve, generator.curve_norm);
}

} // namespace tarnwick
