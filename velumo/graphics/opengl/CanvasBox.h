#pragma once
// CanvasBox: the box a draw item covers on a canvas, in canvas pixels (x0,
// y0, x1, y1, y down), and the one way a point of clip space lands in it.
// The renderer lays items whose boxes cannot meet in one layer
// (OverlapLayers), so a box may err only towards too large: boxes of
// projected points are grown by a pixel and by the rounding of the GPU's own
// arithmetic, and where no box can be made (a point on or behind the eye, a
// coordinate that is not finite) the item is taken to cover the whole canvas.
// The render-mode converter gives converted strokes their boxes here, the
// renderer every other item (UShapeRendererOpenGL_3::item_box).
#include "velumo/graphics/Matrix4.h"

namespace velumo {

// false for a reversed box, and for one with a NaN
bool is_canvas_box(const float box[4]);
// grows `box` to hold the point (x, y)
void grow_box(float box[4], float x, float y);
// Grows `box` by the point (x, y, z, w) that `m` takes to clip space, on a canvas of width x height; false
// when it lies on or behind the eye.
bool add_projected_point(const Mat4& m, float x, float y, float z, float w, float width, float height,
                         float box[4]);
// Grows `box` by the box (lo, hi) that `m` takes to clip space: the projections of its eight corners bound
// those of every point inside, as long as none lies on or behind the eye (false then).
bool add_projected_box(const Mat4& m, const float lo[3], const float hi[3], float width, float height,
                       float box[4]);
// Grows a box of projected points by a pixel and a little more far from the origin; false when it is not a
// finite box.
bool pad_box(float box[4]);
// The box on a canvas of width x height of a box of normalised device x and y (x0, y0, x1, y1, y up), grown
// by `reach` and a pixel.
void canvas_box_of_ndc(const float ndc[4], float width, float height, float reach, float box[4]);

} // namespace velumo
