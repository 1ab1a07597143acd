// Matrix products and right-multiplications used by transforms, primitives
// and renderers. See Matrix4.h for the layout.
#include "velumo/graphics/Matrix4.h"

namespace velumo {

Mat4 mat4_identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

void multiply_mat4(Mat4& result, const Mat4& a, const Mat4& b) {
    // Built in a local so that result may be a or b, whose elements are still being read until the
    // last column is done.
    Mat4 product{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * b[4 * column + k];
            product[4 * column + row] = sum;
        }
    }
    result = product;
}

void translate_mat4(Mat4& m, float x, float y, float z) {
    // Only column 3 changes, and the offset goes through m's own axes: after a scale by 2, a
    // translation of x = 3 moves by 6.
    for (int row = 0; row < 4; ++row) m[12 + row] += x * m[row] + y * m[4 + row] + z * m[8 + row];
}

void scale_mat4(Mat4& m, float x, float y, float z) {
    for (int row = 0; row < 4; ++row) {
        m[row] *= x;
        m[4 + row] *= y;
        m[8 + row] *= z;
    }
}

Mat4 mat4_instance_placement(const Mat4& model, float tx, float ty, float sx, float sy) {
    Mat4 translation = mat4_identity();
    translate_mat4(translation, tx, ty, 0.0f);
    Mat4 scaling = mat4_identity();
    scale_mat4(scaling, sx, sy, 1.0f);
    Mat4 result;
    multiply_mat4(result, model, translation);
    // The scaling is the rightmost factor, so it acts first: with an identity model, tx = 10 and
    // sx = 4, x = 1 lands at 14.
    multiply_mat4(result, result, scaling);
    return result;
}

void transform_point_mat4(const Mat4& m, float x, float y, float z, float w, float out[4]) {
    // There is no division by w, so after a projection out still holds clip coordinates.
    for (int row = 0; row < 4; ++row) out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row] * w;
}

} // namespace velumo
