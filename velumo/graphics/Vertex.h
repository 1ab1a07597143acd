#pragma once
// The vertex every drawing operation produces.
//
// Exactly 64 bytes with this member order: renderers upload vectors of
// Vertex to the GPU as one interleaved array and read the members as the
// shader attributes a_position, a_normal, a_color, a_tex_coord,
// a_transform_id and a_user_data (locations 0 to 5). Do not reorder, pad or
// add members.
#include <cstddef>
#include <cstdint>

namespace velumo {

struct Vertex {
    float    position[4]{0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, w
    float    normal[4]{0.0f, 0.0f, 0.0f, 0.0f};
    float    color[4]{0.0f, 0.0f, 0.0f, 0.0f};    // RGBA, 0..1
    float    tex_coord[3]{0.0f, 0.0f, 0.0f};      // u, v, and a third component kept 0 by the builders
    uint16_t transform_id = 0;                    // renderers may number batched model matrices here
    uint16_t user_data    = 0;
};

static_assert(sizeof(Vertex) == 64, "the GPU reads Vertex as a 64-byte record");
static_assert(offsetof(Vertex, normal) == 16);
static_assert(offsetof(Vertex, color) == 32);
static_assert(offsetof(Vertex, tex_coord) == 48);
static_assert(offsetof(Vertex, transform_id) == 60);
static_assert(offsetof(Vertex, user_data) == 62);

} // namespace velumo
