// The OBJ export renderer's shape back end (see UShapeRendererOBJ.h).
#include "velumo/graphics/obj/UShapeRendererOBJ.h"

#include <utility>

#include "velumo/core/Logging.h"
#include "velumo/graphics/FillConversion.h"
#include "velumo/graphics/Matrix4.h"
#include "velumo/graphics/StrokeConversion.h"
#include "velumo/graphics/TubeStroke.h"
#include "velumo/graphics/obj/PGraphicsOBJ.h"

namespace velumo {

namespace {

// Shared by all renderers in the process and never reset, so an unsupported mode is reported once
// and not for every stroke of every frame.
bool unsupported_mode_warning_given = false;

// model_matrix keeps the default of a new UShape; the callers hand over vertices that already went
// through the stroke's own matrix.
UShape triangle_record(std::vector<Vertex> vertices, bool transparent) {
    UShape record;
    record.kind        = TRIANGLES;
    record.vertices    = std::move(vertices);
    record.transparent = transparent;
    return record;
}

} // namespace

// A failed cast leaves owner_ null, and flush then discards what was submitted.
void UShapeRendererOBJ::init(PGraphics* graphics) { owner_ = dynamic_cast<PGraphicsOBJ*>(graphics); }

void UShapeRendererOBJ::submit_shape(UShape* shape) {
    if (shape == nullptr) return;
    // The copy has to come before the clear. It also freezes the model matrix and style, so later
    // changes to the caller's record do not touch the pending one.
    shapes_.push_back(*shape);
    shape->vertices.clear();
}

void UShapeRendererOBJ::set_shader_program(int, PShader*) {}

void UShapeRendererOBJ::flush(const Mat4&, const Mat4&) {
    if (owner_ != nullptr) {
        const int mode = owner_->stroke_render_mode;
        for (UShape& shape : shapes_) {
            // A record is either a fill or a stroke, and filled wins. An unfilled record without a
            // positive stroke weight produces nothing.
            if (shape.filled) {
                UShape fill = std::move(shape);
                convert_fill_shape_to_triangles(owner_, fill);
                owner_->emit_shape_fill_triangles(&fill);
            } else if (shape.stroke_weight > 0.0f) {
                emit_stroke(shape, mode);
            }
        }
    }
    // Runs without an owner too, so pending shapes cannot pile up; it also discards the records
    // moved from above.
    shapes_.clear();
}

void UShapeRendererOBJ::emit_stroke(UShape& stroke, int mode) {
    std::vector<UShape> strips;
    convert_stroke_shape_to_line_strips(stroke, strips);
    switch (mode) {
    case STROKE_RENDER_MODE_TUBE_3D:
        emit_strokes_as_tubes(stroke, strips);
        break;
    case STROKE_RENDER_MODE_NATIVE:
        // The strips go out untransformed, since the emission operation applies the model matrix
        // each strip carries.
        for (UShape& strip : strips) owner_->emit_shape_stroke_line_segments(&strip);
        break;
    case STROKE_RENDER_MODE_TRIANGULATE_2D:
        emit_strokes_triangulated_2d(stroke, strips);
        break;
    default:
        if (!unsupported_mode_warning_given) {
            unsupported_mode_warning_given = true;
            warning("'", "emit_stroke", "' :: ",
                    "UShapeRendererOBJ: unsupported stroke render mode :: use NATIVE, TRIANGULATE_2D, or TUBE_3D");
        }
        break;
    }
}

void UShapeRendererOBJ::emit_strokes_triangulated_2d(const UShape& stroke, const std::vector<UShape>& strips) {
    std::vector<Vertex> triangles;
    for (const UShape& strip : strips) {
        convert_stroke_shape_to_triangles_2d(*owner_, stroke.model_matrix, strip.vertices, stroke_settings_of(strip),
                                             strip.closed, triangles);
    }
    // All strips of the stroke share one record here, and unlike the tube path an empty result
    // emits nothing.
    if (triangles.empty()) return;
    UShape record = triangle_record(std::move(triangles), stroke.transparent);
    owner_->emit_shape_fill_triangles(&record);
}

// Each strip becomes a tube of radius weight / 2 around its points, taken
// through the stroke's model matrix, and goes out as a triangle record with
// the stroke's transparency (also when empty, as the fill path does).
void UShapeRendererOBJ::emit_strokes_as_tubes(const UShape& stroke, const std::vector<UShape>& strips) {
    for (const UShape& strip : strips) {
        std::vector<Vertex> points = strip.vertices;
        for (Vertex& p : points) {
            float out[4];
            transform_point_mat4(stroke.model_matrix, p.position[0], p.position[1], p.position[2], p.position[3], out);
            // Transforming the points before the tube is built keeps the model scale out of its
            // thickness: with a scale of 2 and a weight of 6 the points move apart, but the radius
            // stays 3.
            for (int k = 0; k < 4; ++k) p.position[k] = out[k];
        }
        std::vector<Vertex> tube;
        convert_polyline_to_tube_triangles(tube, points, strip.closed, strip.stroke_weight * 0.5f);
        UShape record = triangle_record(std::move(tube), stroke.transparent);
        owner_->emit_shape_fill_triangles(&record);
    }
}

} // namespace velumo
