// Defaults and byte-wise comparison of a lighting state.
#include "velumo/graphics/LightState.h"

#include <cstring>

namespace velumo {

LightState::LightState() {
    // This must come first, since it would wipe any default set before it.
    std::memset(static_cast<void*>(this), 0, sizeof(LightState));
    current_falloff[0] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        material_ambient[i]  = 0.5f;
        material_specular[i] = 0.5f;
        material_emissive[i] = 0.1f;
    }
    material_ambient[3]  = 1.0f;
    material_specular[3] = 1.0f;
    material_emissive[3] = 1.0f;
    material_shininess   = 64.0f;
}

bool LightState::same_bytes_as(const LightState& other) const {
    // Stricter than comparing values: 0.0f and -0.0f differ here, so states that light alike may
    // count as distinct.
    return std::memcmp(this, &other, sizeof(LightState)) == 0;
}

} // namespace velumo
