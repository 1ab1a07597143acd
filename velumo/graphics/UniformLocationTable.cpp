/*
 * Gives the entries of a uniform table their names and reports which needed uniforms a program
 * lacks. A new table takes its names from one constant array, and the check later reads names and
 * locations back from the table it is handed.
 */
#include "velumo/graphics/UniformLocationTable.h"

#include "velumo/core/Logging.h"

namespace velumo {

namespace {

// The position is the entry's index, so the order must follow the header's constants: index 14 is
// UNIFORM_LIGHT_COUNT and "lightCount".
constexpr const char* NAMES[UNIFORM_TABLE_SIZE] = {
    "u_model_matrix", "u_projection_matrix", "u_view_matrix", "u_view_projection_matrix", "u_texture_unit",
    "u_use_texture",  "u_viewport",          "u_perspective", "u_scale",                  "u_normal_matrix",
    "ambient",        "specular",            "emissive",      "shininess",                "lightCount",
    "lightPosition",  "lightNormal",         "lightAmbient",  "lightDiffuse",             "lightSpecular",
    "lightFalloff",   "lightSpot"};

// the order in which check_uniform_locations examines (and reports) entries
constexpr int CHECKED[] = {UNIFORM_MODEL_MATRIX,   UNIFORM_VIEW_MATRIX,   UNIFORM_PROJECTION_MATRIX,
                           UNIFORM_VIEW_PROJECTION_MATRIX, UNIFORM_TEXTURE_UNIT, UNIFORM_AMBIENT,
                           UNIFORM_SPECULAR,       UNIFORM_EMISSIVE,      UNIFORM_SHININESS,
                           UNIFORM_LIGHT_COUNT,    UNIFORM_LIGHT_POSITION, UNIFORM_LIGHT_NORMAL,
                           UNIFORM_LIGHT_AMBIENT,  UNIFORM_LIGHT_DIFFUSE, UNIFORM_LIGHT_SPECULAR,
                           UNIFORM_LIGHT_FALLOFF,  UNIFORM_LIGHT_SPOT};

} // namespace

UniformLocationTable::UniformLocationTable() {
    // The entries point at string literals, which outlive every table.
    for (int i = 0; i < UNIFORM_TABLE_SIZE; ++i) entries[i].name = NAMES[i];
}

const char* uniform_table_name(int entry) {
    // An index outside the table gives an empty string instead of reading past the array.
    return entry >= 0 && entry < UNIFORM_TABLE_SIZE ? NAMES[entry] : "";
}

bool check_uniform_locations(const std::string& context, const UniformLocationTable& table) {
    bool all_found = true;
    for (int entry : CHECKED) {
        // The loop carries on after a missing uniform, so one call names them all.
        if (table.entries[entry].location != UNIFORM_ABSENT) continue;
        warning(context, ": uniform '", table.entries[entry].name, "' not found");
        all_found = false;
    }
    return all_found;
}

} // namespace velumo
