#pragma once
// The scene view of every frame: background, dot grid, origin cross, the
// entities, the interaction marks and one frame per room level entered.
//
// A scene point p lands at (p + view_pan) x view_zoom + the canvas centre.
// The dot grid doubles its spacing until at most 100 cells span the view and
// walks an integer index, never more than `max_grid_dots_per_axis` per axis,
// so no pan or zoom (huge, infinite or NaN) can make it loop long; a spacing
// that is not a positive finite number draws no grid.
//
// Main thread only, while the draw hook holds `scene_mutex`.
#include <vector>

#include "tarnwick/scene/TarnwickEntity.h"
#include "tarnwick/scene/ViewState.h"

namespace velumo {
class PGraphics;
}

namespace tarnwick {

constexpr int max_grid_dots_per_axis = 102;

// The dots of the grid for a canvas of w x h pixels: `columns` x `rows` dots
// at (x0 + i x spacing, y0 + j x spacing). Zero dots when the spacing or the
// view is not usable.
struct DotGrid {
    double spacing = 0.0;
    double x0 = 0.0, y0 = 0.0;
    int    columns = 0, rows = 0;
};
DotGrid dot_grid(float w, float h, float zoom, const ViewPan& pan, float spacing);

// Draws the whole scene view into g (its size is the view's size) with the
// entities in drawing order.
void draw_scene(velumo::PGraphics& g, const std::vector<TarnwickEntity*>& entities);
// The scene-space part: leader lines, entities, marks, stack rings.
void draw_scene_content(const std::vector<TarnwickEntity*>& entities, velumo::PGraphics& g);

} // namespace tarnwick
