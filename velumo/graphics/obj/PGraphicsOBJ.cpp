// The OBJ export graphics: recording and the emission operations (see
// PGraphicsOBJ.h).
#include "velumo/graphics/obj/PGraphicsOBJ.h"

#include <cmath>
#include <utility>

#include "velumo/core/Logging.h"
#include "velumo/graphics/obj/ObjFileWriter.h"

namespace velumo {

namespace {

using Vec3 = std::array<float, 3>;

// Mat4 is read as column-major: row 0, column 3 is element 12.
float at(const Mat4& m, int row, int column) { return m[static_cast<size_t>(4 * column + row)]; }

// The transformed w is dropped without a divide, which is exact for affine matrices and points
// with w 1.
Vec3 transform_position(const Mat4& m, const Vertex& vertex) {
    float out[4];
    transform_point_mat4(m, vertex.position[0], vertex.position[1], vertex.position[2], vertex.position[3], out);
    return {out[0], out[1], out[2]};
}

// The inverse transpose of m's upper 3 x 3 part, row-major: its cofactors
// over its determinant. A singular part keeps its cofactors undivided, which
// still maps normals onto what is left of the surface (a flattening scale
// turns every normal towards the flattened axis) instead of dividing by 0.
std::array<float, 9> normal_matrix(const Mat4& m) {
    const float a = at(m, 0, 0), b = at(m, 0, 1), c = at(m, 0, 2);
    const float d = at(m, 1, 0), e = at(m, 1, 1), f = at(m, 1, 2);
    const float g = at(m, 2, 0), h = at(m, 2, 1), i = at(m, 2, 2);
    // A scale of (2, 1, 1) has the cofactor diagonal 1, 2, 2 and determinant 2, which gives 0.5,
    // 1, 1: normals shrink along the axis the surface was stretched on.
    std::array<float, 9> cofactors{e * i - f * h, f * g - d * i, d * h - e * g,
                                   c * h - b * i, a * i - c * g, b * g - a * h,
                                   b * f - c * e, c * d - a * f, a * e - b * d};
    const float determinant = a * cofactors[0] + b * cofactors[1] + c * cofactors[2];
    // As transform_normal rescales its result to unit length, the division matters mainly for its
    // sign: a mirroring matrix has a negative determinant, which turns the cofactors round.
    if (determinant != 0.0f && std::isfinite(determinant)) {
        for (float& value : cofactors) value /= determinant;
    }
    return cofactors;
}

Vec3 transform_normal(const std::array<float, 9>& n, const Vertex& vertex) {
    const float x = vertex.normal[0], y = vertex.normal[1], z = vertex.normal[2];
    if (x * x + y * y + z * z <= 0.0f) return {0.0f, 0.0f, 0.0f};
    Vec3        out{n[0] * x + n[1] * y + n[2] * z, n[3] * x + n[4] * y + n[5] * z, n[6] * x + n[7] * y + n[8] * z};
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    // The negated comparison also catches a NaN length, so a normal that vanishes or overflows is
    // written as zero.
    if (!(length > 0.0f) || !std::isfinite(length)) return {0.0f, 0.0f, 0.0f};
    for (float& value : out) value /= length;
    return out;
}

std::array<float, 4> color_of(const Vertex& vertex) {
    return {vertex.color[0], vertex.color[1], vertex.color[2], vertex.color[3]};
}

} // namespace

PGraphicsOBJ::PGraphicsOBJ(int w, int h, std::string file_name)
    : PGraphics(false), file_name_(std::move(file_name)), renderer_(std::make_unique<UShapeRendererOBJ>()) {
    // In the constructor body the object already is a PGraphicsOBJ, so the dynamic_cast in the
    // renderer's init succeeds. renderer_ keeps ownership; shape_renderer is only a plain pointer
    // to it.
    renderer_->init(this);
    shape_renderer     = renderer_.get();
    shape_render_order = SHAPE_RENDER_ORDER_IMMEDIATE;
    stroke_render_mode = STROKE_RENDER_MODE_TUBE_3D;
    width              = static_cast<float>(w);
    height             = static_cast<float>(h);
}

// The recording is finished while renderer_ and the record vectors still exist. Members die before
// the base class destructor runs, so the base pointer is cleared to keep it from dangling there.
PGraphicsOBJ::~PGraphicsOBJ() {
    if (drawing_) finish_recording();
    shape_renderer = nullptr;
}

void PGraphicsOBJ::init(PackedColor*, int w, int h, bool) {
    width  = static_cast<float>(w);
    height = static_cast<float>(h);
}

void PGraphicsOBJ::beginDraw() {
    if (drawing_) {
        warning("PGraphicsOBJ::beginDraw() called while already drawing");
        return;
    }
    // Records are dropped here and not at endDraw, so triangles() and line_segments() still show
    // the last drawing after its file was written.
    triangles_.clear();
    line_segments_.clear();
    drawing_ = true;
    PGraphics::beginDraw();
}

void PGraphicsOBJ::endDraw() {
    if (!drawing_) {
        warning("PGraphicsOBJ::endDraw() called without beginDraw()");
        return;
    }
    finish_recording();
}

// The flush must come before the write, and while drawing_ is still true, because the emission
// operations ignore shapes otherwise. A failed write has already reported its error, and the
// drawing ends all the same.
void PGraphicsOBJ::finish_recording() {
    PGraphics::flush();
    write_obj_file(file_name_, triangles_, line_segments_);
    drawing_ = false;
    PGraphics::endDraw();
}

void PGraphicsOBJ::emit_shape_fill_triangles(UShape* shape) {
    if (!drawing_ || shape == nullptr) return;
    const Mat4&                 m       = shape->model_matrix;
    const std::array<float, 9>  normals = normal_matrix(m);
    const std::vector<Vertex>&  v       = shape->vertices;
    // Vertices are taken in threes and an incomplete last group is skipped: 7 vertices give 2
    // triangles.
    for (size_t first = 0; first + 3 <= v.size(); first += 3) {
        ObjTriangle triangle;
        for (size_t c = 0; c < 3; ++c) {
            triangle.positions[c] = transform_position(m, v[first + c]);
            triangle.normals[c]   = transform_normal(normals, v[first + c]);
            triangle.colors[c]    = color_of(v[first + c]);
        }
        triangles_.push_back(triangle);
    }
}

void PGraphicsOBJ::emit_shape_stroke_line_segments(UShape* shape) {
    if (!drawing_ || shape == nullptr) return;
    const Mat4&                m = shape->model_matrix;
    const std::vector<Vertex>& v = shape->vertices;
    if (v.size() < 2) return;
    auto append = [&](const Vertex& from, const Vertex& to) {
        line_segments_.push_back({{transform_position(m, from), transform_position(m, to)}, color_of(from)});
    };
    // Four points give three segments, or four when closed. A closed strip of two points gets no
    // closing segment, which would only retrace the first one backwards. Each segment takes the
    // colour of its start point.
    for (size_t i = 1; i < v.size(); ++i) append(v[i - 1], v[i]);
    if (shape->closed && v.size() >= 3) append(v.back(), v.front());
}

void PGraphicsOBJ::emit_shape_stroke_points(UShape* shape) {
    if (!drawing_ || shape == nullptr) return;
    for (const Vertex& vertex : shape->vertices) {
        const Vec3 at_point = transform_position(shape->model_matrix, vertex);
        // A point is kept as a segment of zero length, so it reaches the file as two equal "v"
        // lines joined by one "l" element.
        line_segments_.push_back({{at_point, at_point}, color_of(vertex)});
    }
}

} // namespace velumo
