#pragma once
// The mouse in scene units, as the editor's commands and held operations use
// it: a point on screen maps back through the view (ViewState.h), so a scene
// point p lands at (p + view_pan) x view_zoom + the canvas centre.
//
// Main thread only.
#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

// the mouse in scene units, unsnapped (picking, selection rectangles)
extern Vec3 mouse_scene;
// the same snapped to the grid while SNAP is on (creation, DRAG, path points)
extern Vec3 mouse_scene_snapped;

// Updates both from mouseX, mouseY, the window size and the view; returns the snapped point.
Vec3 mouse_scene_position();

// The snapped point mouse_scene_position() would set now, setting nothing:
// where a hold would carry what it holds at the next frame.
Vec3 snapped_mouse_scene();

// Snaps x and y to the nearest multiples of the spacing (halves away from
// zero) and z to 0; unchanged when the spacing is not a positive finite number.
Vec3 snap_to_grid(const Vec3& p, float spacing);

} // namespace tarnwick
