#pragma once
// The uniform location cache of one GPU program: its program name and the
// locations of the 10 standard and 12 lighting uniforms the renderers feed.
// Held by every PShader and by each shader role of the OpenGL shape renderer.
//
// A location is -2 until it is looked up, -1 when the program lacks the
// uniform, else the location. Entries are indexed by the constants below.
#include <cstdint>
#include <string>

namespace velumo {

inline constexpr int UNIFORM_MODEL_MATRIX           = 0;
inline constexpr int UNIFORM_PROJECTION_MATRIX      = 1;
inline constexpr int UNIFORM_VIEW_MATRIX            = 2;
inline constexpr int UNIFORM_VIEW_PROJECTION_MATRIX = 3;
inline constexpr int UNIFORM_TEXTURE_UNIT           = 4;
inline constexpr int UNIFORM_USE_TEXTURE            = 5;
inline constexpr int UNIFORM_VIEWPORT               = 6;
inline constexpr int UNIFORM_PERSPECTIVE            = 7;
inline constexpr int UNIFORM_SCALE                  = 8;
inline constexpr int UNIFORM_NORMAL_MATRIX          = 9;
inline constexpr int UNIFORM_AMBIENT                = 10;
inline constexpr int UNIFORM_SPECULAR               = 11;
inline constexpr int UNIFORM_EMISSIVE               = 12;
inline constexpr int UNIFORM_SHININESS              = 13;
inline constexpr int UNIFORM_LIGHT_COUNT            = 14;
inline constexpr int UNIFORM_LIGHT_POSITION         = 15;
inline constexpr int UNIFORM_LIGHT_NORMAL           = 16;
inline constexpr int UNIFORM_LIGHT_AMBIENT          = 17;
inline constexpr int UNIFORM_LIGHT_DIFFUSE          = 18;
inline constexpr int UNIFORM_LIGHT_SPECULAR         = 19;
inline constexpr int UNIFORM_LIGHT_FALLOFF          = 20;
inline constexpr int UNIFORM_LIGHT_SPOT             = 21;
inline constexpr int UNIFORM_TABLE_SIZE             = 22;
inline constexpr int STANDARD_UNIFORM_COUNT         = 10;

inline constexpr int32_t UNIFORM_NOT_LOOKED_UP = -2;
inline constexpr int32_t UNIFORM_ABSENT        = -1;

struct UniformLocationEntry {
    int32_t     location = UNIFORM_NOT_LOOKED_UP;
    const char* name     = "";
};

struct UniformLocationTable {
    uint32_t             program = 0;
    UniformLocationEntry entries[UNIFORM_TABLE_SIZE];

    UniformLocationTable(); // every location -2, names in entry order

    int32_t& location(int entry) { return entries[entry].location; }
    int32_t  location(int entry) const { return entries[entry].location; }
    // a location that can receive a value (neither -1 nor -2)
    bool     usable(int entry) const { return entries[entry].location >= 0; }
};

// The name of an entry ("u_model_matrix" ... "lightSpot").
const char* uniform_table_name(int entry);

// True when none of the checked entries holds -1; otherwise one warning
// "<context>: uniform '<name>' not found" per missing uniform, and false.
// Checked: the model, view, projection and view-projection matrices, the
// texture unit and the twelve lighting uniforms; entries still at -2 pass.
bool check_uniform_locations(const std::string& context, const UniformLocationTable& table);

} // namespace velumo
