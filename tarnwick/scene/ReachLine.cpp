// The reach weight.
#include "tarnwick/scene/ReachLine.h"

#include <algorithm>
#include <cmath>

#include "tarnwick/scene/Generator.h"

namespace tarnwick {

float reach_weight(TarnwickGenerator& generator, const Vec3& p) {
    const float dx = p.x - generator.place.x, dy = p.y - generator.place.y;
    // The squared distance goes in, so no root is needed outside the radius: offsets 3 and 4 pass
    // 25.
    return reach_weight(dx * dx + dy * dy, generator.radius(), generator.curve, generator.curve_norm);
}

} // namespace tarnwick
