// The mouse in scene units: see MousePosition.h.
#include "tarnwick/editor/MousePosition.h"

#include <cmath>

#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/SketchGlobals.h"

namespace tarnwick {

// Turns the mouse's window position into scene units by undoing the view: subtract the canvas
// centre, divide by the zoom, subtract the pan. mouse_scene_position stores the raw and the
// snapped point here; snapped_mouse_scene computes the same and stores nothing. Between calls both
// variables keep the last stored position.
Vec3 mouse_scene;
Vec3 mouse_scene_snapped;

Vec3 snap_to_grid(const Vec3& p, float spacing) {
    if (!std::isfinite(spacing) || spacing <= 0.0f) return p;
    // With spacing 10, x = 14 gives round(1.4) * 10 = 10, and x = -15 gives -20.
    return {std::round(p.x / spacing) * spacing, std::round(p.y / spacing) * spacing, 0.0f};
}

namespace {

Vec3 unsnapped_mouse_scene() {
    const float zoom = effective_view_zoom();
    // Width 800, mouseX 600, zoom 2 and pan 10 give (600 - 400) / 2 - 10 = 90.
    return {(velumo::mouseX - velumo::width * 0.5f) / zoom - view_pan.x,
            (velumo::mouseY - velumo::height * 0.5f) / zoom - view_pan.y, 0.0f / zoom - view_pan.z};
}

Vec3 snapped(const Vec3& p) {
    const TarnwickGlobalSettings& settings = global_settings();
    return settings.snap ? snap_to_grid(p, settings.grid) : p;
}

} // namespace

Vec3 mouse_scene_position() {
    mouse_scene         = unsnapped_mouse_scene();
    mouse_scene_snapped = snapped(mouse_scene);
    return mouse_scene_snapped;
}

Vec3 snapped_mouse_scene() { return snapped(unsnapped_mouse_scene()); }

} // namespace tarnwick
