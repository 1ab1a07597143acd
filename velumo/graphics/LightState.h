#pragma once
// One lighting state: up to eight lights and the material.
//
// A graphics object keeps the distinct states of one flush in a list and lit
// shape records point into it by index. States are told apart by comparing
// their bytes, so the record holds plain numbers only and is zeroed whole
// (padding included) before its defaults are set: never add a member with a
// constructor or a pointer.
#include <cstdint>
#include <type_traits>

namespace velumo {

inline constexpr int MAX_LIGHTS = 8;

struct LightState {
    int32_t light_type[MAX_LIGHTS];          // 0 ambient, 1 directional, 2 point, 3 spot
    float   light_position[MAX_LIGHTS][4];   // in view space
    float   light_direction[MAX_LIGHTS][3];  // in view space
    float   light_ambient[MAX_LIGHTS][3];
    float   light_diffuse[MAX_LIGHTS][3];
    float   light_specular[MAX_LIGHTS][3];
    float   light_falloff[MAX_LIGHTS][3];    // constant, linear, quadratic
    float   light_spot[MAX_LIGHTS][2];       // (max(cos(angle), 0), concentration); (-1, 0) for non-spots
    float   current_specular[3];
    float   current_falloff[3];
    int32_t light_count;
    float   material_ambient[4];
    float   material_specular[4];
    float   material_emissive[4];
    float   material_shininess;

    LightState();

    // byte-wise equality, the rule by which a flush de-duplicates states
    bool same_bytes_as(const LightState& other) const;
};

static_assert(std::is_trivially_copyable_v<LightState>);

} // namespace velumo
