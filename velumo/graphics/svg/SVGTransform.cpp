// 2x3 affine matrices of the SVG parser: transform lists, products,
// inverses and the tight bounds of one cubic segment.
//
// In a transform list the rightmost function acts first, so each function's
// matrix is put in front of what the functions to its left built.
#include <cmath>
#include <cstring>

#include "velumo/graphics/svg/SVGParserState.h"

namespace velumo {

namespace {

// Parses SVG transform text into one matrix and provides the arithmetic on such matrices, plus the
// bounding box of a cubic. A matrix is six floats, with x' = x * t[0] + y * t[2] + t[4] and y' = x
// * t[1] + y * t[3] + t[5]. The parser looks for a function name, reads its arguments, builds its
// matrix and combines that with the result so far; a function it cannot use leaves the result as
// it was.
constexpr float PI = 3.1415927f;

void set_translation(float* t, float tx, float ty) {
    t[0] = 1.0f; t[1] = 0.0f; t[2] = 0.0f; t[3] = 1.0f; t[4] = tx; t[5] = ty;
}

void set_scale(float* t, float sx, float sy) {
    t[0] = sx; t[1] = 0.0f; t[2] = 0.0f; t[3] = sy; t[4] = 0.0f; t[5] = 0.0f;
}

void set_rotation(float* t, float degrees) {
    const float a = degrees / 180.0f * PI;
    const float cs = std::cos(a), sn = std::sin(a);
    t[0] = cs; t[1] = sn; t[2] = -sn; t[3] = cs; t[4] = 0.0f; t[5] = 0.0f;
}

// Reads the numbers between the '(' after `s` and the next ')'. Returns how
// far to advance: past the ')' when the function is usable, 1 otherwise.
int parse_arguments(const char* s, float* args, int max_args, int* count) {
    *count = 0;
    const char* open = s;
    while (*open && *open != '(') ++open;
    if (!*open) return 1;
    const char* close = open;
    while (*close && *close != ')') ++close;
    if (!*close) return 1;
    const char* cur = open + 1;
    char buffer[64];
    while (cur < close) {
        if (*cur == '-' || *cur == '+' || *cur == '.' || svg_is_digit(*cur)) {
            const char* next = svg_parse_number_token(cur, buffer, 64);
            // Arguments past max_args are counted but not stored, so that the check after the loop
            // can turn the function down.
            if (*count < max_args) args[*count] = static_cast<float>(svg_atof(buffer));
            ++*count;
            cur = next;
        } else {
            ++cur;
        }
    }
    if (*count > max_args) return 1;
    // For "translate(10,5)" the ')' is at index 14, so this returns 15.
    return static_cast<int>(close - s) + 1;
}

// One function of the list into `t`; false when it has no usable matrix.
bool function_matrix(const char* name, const float* a, int n, float* t) {
    if (std::strcmp(name, "matrix") == 0) {
        if (n != 6) return false;
        std::memcpy(t, a, sizeof(float) * 6);
    } else if (std::strcmp(name, "translate") == 0) {
        if (n < 1) return false;
        set_translation(t, a[0], n > 1 ? a[1] : 0.0f);
    } else if (std::strcmp(name, "scale") == 0) {
        if (n < 1) return false;
        set_scale(t, a[0], n > 1 ? a[1] : a[0]);
    } else if (std::strcmp(name, "rotate") == 0) {
        if (n == 1) {
            set_rotation(t, a[0]);
        } else if (n == 3) {
            // Rotation about (a[1], a[2]): move that point to the origin, rotate, move back.
            // svg_xform_multiply applies its second matrix last, so the calls stand in the order
            // the steps act.
            float m[6];
            set_translation(t, -a[1], -a[2]);
            set_rotation(m, a[0]);
            svg_xform_multiply(t, m);
            set_translation(m, a[1], a[2]);
            svg_xform_multiply(t, m);
        } else {
            return false;
        }
    } else if (std::strcmp(name, "skewX") == 0) {
        if (n < 1) return false;
        svg_xform_identity(t);
        t[2] = std::tan(a[0] / 180.0f * PI);
    } else if (std::strcmp(name, "skewY") == 0) {
        if (n < 1) return false;
        svg_xform_identity(t);
        t[1] = std::tan(a[0] / 180.0f * PI);
    } else {
        return false;
    }
    return true;
}

struct TransformFunction {
    const char* name;
    int         length;
    int         max_args;
};

constexpr TransformFunction FUNCTIONS[] = {
    {"matrix", 6, 6}, {"translate", 9, 2}, {"scale", 5, 2}, {"rotate", 6, 3}, {"skewX", 5, 1}, {"skewY", 5, 1},
};

} // namespace

void svg_xform_identity(float* t) { set_scale(t, 1.0f, 1.0f); }

// Leaves in t the transform that applies t first and s second. The even entries wait in
// temporaries because the odd ones still need the old values. s must not be the same array as t.
void svg_xform_multiply(float* t, const float* s) {
    const float t0 = t[0] * s[0] + t[1] * s[2];
    const float t2 = t[2] * s[0] + t[3] * s[2];
    const float t4 = t[4] * s[0] + t[5] * s[2] + s[4];
    t[1] = t[0] * s[1] + t[1] * s[3];
    t[3] = t[2] * s[1] + t[3] * s[3];
    t[5] = t[4] * s[1] + t[5] * s[3] + s[5];
    t[0] = t0;
    t[2] = t2;
    t[4] = t4;
}

// A determinant within 1e-6 of zero gives the identity; a uniform scale of 0.0005, with
// determinant 2.5e-7, falls under that. inv and t must be different arrays, since t is still read
// after inv is partly written.
void svg_xform_inverse(float* inv, const float* t) {
    const double det = static_cast<double>(t[0]) * t[3] - static_cast<double>(t[2]) * t[1];
    if (det > -1e-6 && det < 1e-6) {
        svg_xform_identity(inv);
        return;
    }
    const double invdet = 1.0 / det;
    inv[0] = static_cast<float>(t[3] * invdet);
    inv[2] = static_cast<float>(-t[2] * invdet);
    inv[4] = static_cast<float>((static_cast<double>(t[2]) * t[5] - static_cast<double>(t[3]) * t[4]) * invdet);
    inv[1] = static_cast<float>(-t[1] * invdet);
    inv[3] = static_cast<float>(t[0] * invdet);
    inv[5] = static_cast<float>((static_cast<double>(t[1]) * t[4] - static_cast<double>(t[0]) * t[5]) * invdet);
}

void svg_xform_point(float* dx, float* dy, float x, float y, const float* t) {
    *dx = x * t[0] + y * t[2] + t[4];
    *dy = x * t[1] + y * t[3] + t[5];
}

void svg_parse_transform(float* xform, const char* text) {
    svg_xform_identity(xform);
    const char* s = text;
    while (*s) {
        const TransformFunction* function = nullptr;
        // No name is a prefix of another, so at most one entry matches.
        for (const TransformFunction& f : FUNCTIONS)
            if (std::strncmp(s, f.name, static_cast<size_t>(f.length)) == 0) function = &f;
        if (!function) {
            ++s;
            continue;
        }
        float args[6] = {0, 0, 0, 0, 0, 0};
        int   count   = 0;
        const int advance = parse_arguments(s, args, function->max_args, &count);
        float t[6];
        if (advance > 1 && function_matrix(function->name, args, count, t)) {
            // The new function acts before the earlier ones. For "translate(10,0) scale(2)" the
            // point (1, 0) is first doubled to (2, 0) and then moved to (12, 0).
            svg_xform_multiply(t, xform);
            std::memcpy(xform, t, sizeof(t));
        }
        s += advance;
    }
}

// Writes min x, min y, max x, max y. A cubic stays within the hull of its four points, so when
// both control points lie in the box of the end points, that box is the answer; otherwise each
// axis is widened by its extremes.
void svg_curve_bounds(float* bounds, const float* curve) {
    const double eps = 1e-12;
    const double v0[2] = {curve[0], curve[1]}, v1[2] = {curve[2], curve[3]};
    const double v2[2] = {curve[4], curve[5]}, v3[2] = {curve[6], curve[7]};
    double lo[2] = {std::fmin(v0[0], v3[0]), std::fmin(v0[1], v3[1])};
    double hi[2] = {std::fmax(v0[0], v3[0]), std::fmax(v0[1], v3[1])};
    auto inside = [&](const double* v) { return v[0] >= lo[0] && v[1] >= lo[1] && v[0] <= hi[0] && v[1] <= hi[1]; };
    if (!(inside(v1) && inside(v2))) {
        for (int axis = 0; axis < 2; ++axis) {
            const double p0 = v0[axis], p1 = v1[axis], p2 = v2[axis], p3 = v3[axis];
            // Coefficients of the derivative a * t^2 + b * t + c. For y values 0, 3, 3, 0 they are
            // 0, -18 and 9: the root is 0.5 and the curve reaches 2.25 there, below the control
            // points' 3.
            const double a = -3.0 * p0 + 9.0 * p1 - 9.0 * p2 + 3.0 * p3;
            const double b = 6.0 * p0 - 12.0 * p1 + 6.0 * p2;
            const double c = 3.0 * p1 - 3.0 * p0;
            double roots[2];
            int    count = 0;
            if (std::fabs(a) < eps) {
                if (std::fabs(b) > eps) roots[count++] = -c / b;
            } else {
                const double disc = b * b - 4.0 * c * a;
                // At a double root the derivative touches zero without changing sign, so there is
                // no extreme to add.
                if (disc > eps) {
                    const double r = std::sqrt(disc);
                    roots[count++] = (-b + r) / (2.0 * a);
                    roots[count++] = (-b - r) / (2.0 * a);
                }
            }
            for (int k = 0; k < count; ++k) {
                const double t = roots[k];
                // Only roots strictly inside the curve matter; its end points are in the box
                // already.
                if (t > eps && t < 1.0 - eps) {
                    const double it = 1.0 - t;
                    const double v = it * it * it * p0 + 3.0 * it * it * t * p1 + 3.0 * it * t * t * p2 + t * t * t * p3;
                    lo[axis] = std::fmin(lo[axis], v);
                    hi[axis] = std::fmax(hi[axis], v);
                }
            }
        }
    }
    bounds[0] = static_cast<float>(lo[0]);
    bounds[1] = static_cast<float>(lo[1]);
    bounds[2] = static_cast<float>(hi[0]);
    bounds[3] = static_cast<float>(hi[1]);
}

} // namespace velumo
