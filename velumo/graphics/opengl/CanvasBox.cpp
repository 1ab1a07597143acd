/*
 * Projects points to canvas pixels and folds them into boxes by keeping the smallest low edge and
 * the largest high edge. A box starts out reversed, so that its first point sets all four edges,
 * or as one to be extended. Points go in first and pad_box comes last, as its margin depends on
 * the final coordinates.
 */
#include "velumo/graphics/opengl/CanvasBox.h"

#include <algorithm>
#include <cmath>

namespace velumo {

namespace {

float canvas_x_of_ndc(float x, float width) { return (x * 0.5f + 0.5f) * width; }
// Canvas y runs down, hence the minus: at height 100, y = 1 gives 0 and y = -1 gives 100.
float canvas_y_of_ndc(float y, float height) { return (0.5f - y * 0.5f) * height; }

} // namespace

bool is_canvas_box(const float box[4]) { return box[0] <= box[2] && box[1] <= box[3]; }

void grow_box(float box[4], float x, float y) {
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
}

bool add_projected_point(const Mat4& m, float x, float y, float z, float w, float width, float height,
                         float box[4]) {
    float clip[4];
    transform_point_mat4(m, x, y, z, w, clip);
    // Negated so that a NaN w is refused along with zero and negative ones.
    if (!(clip[3] > 0.0f)) return false;
    grow_box(box, canvas_x_of_ndc(clip[0] / clip[3], width), canvas_y_of_ndc(clip[1] / clip[3], height));
    return true;
}

// After false, `box` may already hold some of the corners.
bool add_projected_box(const Mat4& m, const float lo[3], const float hi[3], float width, float height,
                       float box[4]) {
    for (int corner = 0; corner < 8; ++corner) {
        if (!add_projected_point(m, (corner & 1) != 0 ? hi[0] : lo[0], (corner & 2) != 0 ? hi[1] : lo[1],
                                 (corner & 4) != 0 ? hi[2] : lo[2], 1.0f, width, height, box))
            return false;
    }
    return true;
}

bool pad_box(float box[4]) {
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(box[i])) return false;
    }
    // With a largest coordinate of 5000 the pad is 1.5 pixels.
    const float pad = 1.0f + 1e-4f * std::max({std::fabs(box[0]), std::fabs(box[1]), std::fabs(box[2]),
                                                std::fabs(box[3])});
    box[0] -= pad;
    box[1] -= pad;
    box[2] += pad;
    box[3] += pad;
    return true;
}

void canvas_box_of_ndc(const float ndc[4], float width, float height, float reach, float box[4]) {
    const float grow = reach + 1.0f;
    box[0]           = canvas_x_of_ndc(ndc[0], width) - grow;
    box[1]           = canvas_y_of_ndc(ndc[3], height) - grow;
    box[2]           = canvas_x_of_ndc(ndc[2], width) + grow;
    box[3]           = canvas_y_of_ndc(ndc[1], height) + grow;
}

} // namespace velumo
