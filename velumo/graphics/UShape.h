#pragma once
// The finished shape record a PGraphics hands to its UShapeRenderer.
//
// A plain value: the renderer copies or moves what it keeps (it may steal
// `vertices`), and after submitting it the builder takes back whatever list
// `vertices` still holds (its own, lent to the record, when the renderer
// copied) and forgets the record, so nothing ever holds a pointer into a
// submitted UShape. The defaults below
// are those of a record whose builder does not copy the graphics' stroke
// settings (fill and mesh records).
#include <cstdint>
#include <vector>

#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/Matrix4.h"
#include "velumo/graphics/Vertex.h"

namespace velumo {

class PShader;
class VertexBuffer;

// instance_kind values of the instanced fast paths
inline constexpr uint8_t INSTANCE_NONE          = 0;
inline constexpr uint8_t INSTANCE_UNIT_RECT     = 1;
inline constexpr uint8_t INSTANCE_UNIT_ELLIPSE  = 2;
inline constexpr uint8_t INSTANCE_BUILTIN_GLYPH = 3;

struct UShape {
    int32_t             kind                         = POLYGON;
    int32_t             draw_kind                    = SHAPE_KIND_NONE; // anything else overrides kind
    float               point_size                   = 1.0f;
    float               stroke_weight                = 1.0f;
    int32_t             stroke_join                  = STROKE_JOIN_BEVEL;
    int32_t             stroke_cap                   = STROKE_CAP_BUTT;
    float               stroke_join_round_resolution = DEFAULT_ROUND_RESOLUTION;
    float               stroke_cap_round_resolution  = DEFAULT_ROUND_RESOLUTION;
    float               stroke_miter_limit_angle     = DEFAULT_MITER_LIMIT_ANGLE;
    bool                filled                       = true; // false: the vertices are a stroke
    std::vector<Vertex> vertices;
    Mat4                model_matrix        = mat4_identity();
    bool                transparent         = false;
    bool                closed              = false;
    bool                closed_primitive_3d = false; // box or sphere
    int32_t             texture_id          = 0;
    bool                lights_enabled      = false;
    int32_t             light_index         = 0; // into the building graphics' light_states, until its next flush
    PShader*            shader              = nullptr;
    VertexBuffer*       vertex_buffer       = nullptr; // mesh(): draw this instead of vertices
    // the box the shape covers on the canvas in pixels (x0, y0, x1, y1, y down), where the renderer's converter
    // knows it (its 2-D strokes and outlines); reversed (as by default): not known
    float               canvas_box[4]{0.0f, 0.0f, -1.0f, -1.0f};
    uint8_t             instance_kind = INSTANCE_NONE;
    Mat4                instance_transform = mat4_identity();
    float               instance_color[4]{1.0f, 1.0f, 1.0f, 1.0f};
    float               instance_uv_rect[4]{0.0f, 0.0f, 1.0f, 1.0f};
    uint8_t             shader_role = 0;

    // the kind a renderer should draw with
    int32_t effective_kind() const { return draw_kind == SHAPE_KIND_NONE ? kind : draw_kind; }
};

} // namespace velumo
