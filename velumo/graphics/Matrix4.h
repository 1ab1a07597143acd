#pragma once
// 4 x 4 single-precision matrices as the graphics core stores them.
//
// Column-major: element (row r, column c) is at index 4c + r, points are
// column vectors, so column 3 holds the translation. That is the layout the
// GPU reads, so a Mat4 goes to a shader uniform without conversion.
#include <array>

namespace velumo {

using Mat4 = std::array<float, 16>;

Mat4 mat4_identity();

// result = a x b; result may be the same object as a or b
void multiply_mat4(Mat4& result, const Mat4& a, const Mat4& b);

// m = m x translation(x, y, z)
void translate_mat4(Mat4& m, float x, float y, float z);

// m = m x scaling(x, y, z)
void scale_mat4(Mat4& m, float x, float y, float z);

// model x translation(tx, ty, 0) x scaling(sx, sy, 1): where a unit square or
// unit circle lands, formed as full products rather than column updates so
// that whoever recomputes a placement gets the same floats
Mat4 mat4_instance_placement(const Mat4& model, float tx, float ty, float sx, float sy);

// m x (x, y, z, w), written to out[0..3]
void transform_point_mat4(const Mat4& m, float x, float y, float z, float w, float out[4]);

} // namespace velumo
