// A PShape's local matrix and its bounding box (see PShape.h).
//
// Every transform post-multiplies (matrix = matrix x T), as the graphics'
// own matrix stack does, so the newest call acts first on the vertices:
// rotate then translate moves the shape along the rotated axis. The box is
// kept in the shape's own space: its children's matrices are applied to
// their boxes, its own matrix is left to whoever draws or measures it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "velumo/shapes/PShape.h"

namespace velumo {

namespace {

Mat4 columns(const float c0[3], const float c1[3], const float c2[3]) {
    return {c0[0], c0[1], c0[2], 0.0f, c1[0], c1[1], c1[2], 0.0f, c2[0], c2[1], c2[2], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
}

} // namespace

void PShape::translate(float x, float y) { translate(x, y, 0.0f); }

void PShape::translate(float x, float y, float z) {
    translate_mat4(matrix, x, y, z);
    markChanged();
}

void PShape::rotate(float angle) { rotateZ(angle); }

void PShape::rotateX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float c0[3]{1, 0, 0}, c1[3]{0, c, s}, c2[3]{0, -s, c};
    applyMatrix(columns(c0, c1, c2));
}

void PShape::rotateY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float c0[3]{c, 0, -s}, c1[3]{0, 1, 0}, c2[3]{s, 0, c};
    applyMatrix(columns(c0, c1, c2));
}

void PShape::rotateZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float c0[3]{c, s, 0}, c1[3]{-s, c, 0}, c2[3]{0, 0, 1};
    applyMatrix(columns(c0, c1, c2));
}

void PShape::rotate(float angle, float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    // no direction to turn about; dividing by it would fill the matrix with NaN
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    x /= length;
    y /= length;
    z /= length;
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float c0[3]{t * x * x + c, t * x * y + s * z, t * x * z - s * y};
    const float c1[3]{t * x * y - s * z, t * y * y + c, t * y * z + s * x};
    const float c2[3]{t * x * z + s * y, t * y * z - s * x, t * z * z + c};
    applyMatrix(columns(c0, c1, c2));
}

void PShape::scale(float s) { scale(s, s, s); }
void PShape::scale(float x, float y) { scale(x, y, 1.0f); }

void PShape::scale(float x, float y, float z) {
    scale_mat4(matrix, x, y, z);
    markChanged();
}

void PShape::applyMatrix(const Mat4& m) {
    multiply_mat4(matrix, matrix, m);
    markChanged();
}

void PShape::resetMatrix() {
    matrix = mat4_identity();
    markChanged();
}

// ---- bounds ------------------------------------------------------------------------

void PShape::update_bounds() {
    if (bounds_dirty) compute_bounds();
}

void PShape::compute_bounds() {
    // Children before parents, without recursion: gather the dirty shapes
    // below this one in pre-order (a clean shape has only clean descendants,
    // so the walk stops at clean ones) and compute them in reverse.
    std::vector<PShape*> order{this};
    for (size_t i = 0; i < order.size(); ++i) {
        for (const auto& child : order[i]->children_) {
            if (child != nullptr && child->bounds_dirty) order.push_back(child.get());
        }
    }
    for (size_t i = order.size(); i > 0; --i) order[i - 1]->compute_own_bounds();
}

void PShape::compute_own_bounds() {
    bool   any = false;
    Point3 low{0.0f, 0.0f, 0.0f}, high{0.0f, 0.0f, 0.0f};
    auto   widen = [&](float x, float y, float z) {
        const Point3 p{x, y, z};
        if (!any) {
            low = high = p;
            any        = true;
            return;
        }
        for (size_t k = 0; k < 3; ++k) {
            low[k]  = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    };
    for (const Vertex& v : vertices) widen(v.position[0], v.position[1], v.position[2]);

    for (const auto& child : children_) {
        if (child == nullptr) continue;
        const Point3& cl   = child->bounds_min;
        const Point3& ch   = child->bounds_max;
        const bool    flat = cl[0] == ch[0] && cl[1] == ch[1] && cl[2] == ch[2];
        if (flat && child->vertices.empty() && child->children_.empty()) continue;
        const Mat4& m = child->matrix;
        for (int corner = 0; corner < 8; ++corner) {
            const float x = (corner & 1) ? ch[0] : cl[0];
            const float y = (corner & 2) ? ch[1] : cl[1];
            const float z = (corner & 4) ? ch[2] : cl[2];
            widen(m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                  m[2] * x + m[6] * y + m[10] * z + m[14]);
        }
    }
    bounds_min   = low;
    bounds_max   = high;
    bounds_dirty = false;
}

float PShape::getWidth() {
    update_bounds();
    return bounds_max[0] - bounds_min[0];
}

float PShape::getHeight() {
    update_bounds();
    return bounds_max[1] - bounds_min[1];
}

float PShape::getDepth() {
    update_bounds();
    return bounds_max[2] - bounds_min[2];
}

} // namespace velumo
