#pragma once
// The shape back end of the OBJ export renderer: at each flush it turns the
// submitted records into triangles and line segments and hands them to its
// PGraphicsOBJ's emission operations, which transform and keep them.
//
// Fills become triangle lists. Strokes are first cut into line strips, then
// follow the graphics' stroke render mode: TUBE_3D makes a four-sided tube
// per strip, NATIVE keeps each strip as line segments, TRIANGULATE_2D strokes
// the strips as seen through the current camera (flat, in normalized device
// coordinates). Textures, lights and shaders are ignored: OBJ carries only
// geometry and colours here.
#include <vector>

#include "velumo/graphics/UShape.h"
#include "velumo/graphics/UShapeRenderer.h"

namespace velumo {

class PGraphicsOBJ;

class UShapeRendererOBJ : public UShapeRenderer {
public:
    // view and projection are ignored: the emission works in world coordinates
    void flush(const Mat4& view_matrix, const Mat4& projection_matrix) override;
    ~UShapeRendererOBJ() override = default;
    // binds to a PGraphicsOBJ; any other graphics leaves the renderer unbound
    void init(PGraphics* graphics) override;
    // takes the record's vertices, copies the rest
    void submit_shape(UShape* shape) override;
    void set_shader_program(int role, PShader* shader) override;

    size_t pending_shapes() const { return shapes_.size(); }

private:
    void emit_stroke(UShape& stroke, int mode);
    // the triangles of the strips stroked in 2D through the current camera
    void emit_strokes_triangulated_2d(const UShape& stroke, const std::vector<UShape>& strips);
    void emit_strokes_as_tubes(const UShape& stroke, const std::vector<UShape>& strips);

    PGraphicsOBJ*       owner_ = nullptr;
    std::vector<UShape> shapes_;
};

} // namespace velumo
