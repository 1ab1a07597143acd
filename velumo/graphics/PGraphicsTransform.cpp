// The model matrix of a PGraphics: the matrix stack, the transforms and the
// queries that apply the model matrix to points.
//
// Every transform multiplies the model matrix on the right and touches only
// the columns it changes; no general matrix product is computed here.
#include <cmath>
#include <cstdio>
#include <iostream>

#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

float* column(Mat4& m, int index) { return m.data() + 4 * index; }

// a, b = c a + s b, -s a + c b, on two columns
void rotate_columns(Mat4& m, int first, int second, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    float*      a = column(m, first);
    float*      b = column(m, second);
    for (int row = 0; row < 4; ++row) {
        const float old_a = a[row];
        const float old_b = b[row];
        a[row]            = c * old_a + s * old_b;
        b[row]            = -s * old_a + c * old_b;
    }
}

} // namespace

void PGraphics::pushMatrix() { matrix_stack.push_back(model_matrix); }

void PGraphics::popMatrix() {
    if (matrix_stack.empty()) return;
    model_matrix = matrix_stack.back();
    matrix_stack.pop_back();
}

void PGraphics::resetMatrix() { model_matrix = mat4_identity(); }

void PGraphics::translate(float x, float y, float z) {
    translate_mat4(model_matrix, x, y, z);
    model_matrix_changed = true;
}

void PGraphics::scale(float s) { scale(s, s, s); }

void PGraphics::scale(float x, float y) {
    scale_mat4(model_matrix, x, y, 1.0f);
    model_matrix_changed = true;
}

void PGraphics::scale(float x, float y, float z) {
    scale_mat4(model_matrix, x, y, z);
    model_matrix_changed = true;
}

void PGraphics::rotateX(float angle) {
    rotate_columns(model_matrix, 1, 2, angle);
    model_matrix_changed = true;
}

void PGraphics::rotateY(float angle) {
    // column 0 = c col0 - s col2, column 2 = s col0 + c col2
    rotate_columns(model_matrix, 2, 0, angle);
    model_matrix_changed = true;
}

void PGraphics::rotateZ(float angle) {
    rotate_columns(model_matrix, 0, 1, angle);
    model_matrix_changed = true;
}

void PGraphics::rotate(float angle) { rotateZ(angle); }

void PGraphics::rotate(float angle, float x, float y, float z) {
    // a zero axis divides by zero and gives NaNs, stored as they are
    const float length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float r[3][3] = {
        {t * x * x + c, t * x * y + s * z, t * x * z - s * y},
        {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
        {t * x * z + s * y, t * y * z - s * x, t * z * z + c},
    };
    Mat4 old = model_matrix;
    for (int out = 0; out < 3; ++out) {
        for (int row = 0; row < 4; ++row) {
            model_matrix[4 * out + row] =
                old[row] * r[out][0] + old[4 + row] * r[out][1] + old[8 + row] * r[out][2];
        }
    }
    model_matrix_changed = true;
}

void PGraphics::printMatrix(const Mat4& matrix) {
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) std::cout << matrix[4 * col + row] << '\t';
        std::cout << std::endl;
    }
    std::cout << std::endl;
}

void PGraphics::printMatrix() { printMatrix(model_matrix); }

void PGraphics::apply_model_matrix(float point[3]) const {
    float out[4];
    transform_point_mat4(model_matrix, point[0], point[1], point[2], 1.0f, out);
    point[0] = out[0];
    point[1] = out[1];
    point[2] = out[2];
}

float PGraphics::modelX(float x, float y, float z) {
    float p[3] = {x, y, z};
    apply_model_matrix(p);
    return p[0];
}

float PGraphics::modelY(float x, float y, float z) {
    float p[3] = {x, y, z};
    apply_model_matrix(p);
    return p[1];
}

float PGraphics::modelZ(float x, float y, float z) {
    float p[3] = {x, y, z};
    apply_model_matrix(p);
    return p[2];
}

} // namespace velumo
