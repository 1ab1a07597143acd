// The mouse in scene units: see MousePosition.h.
#include "tarnwick/editor/MousePosition.h"

#include <cmath>

#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/SketchGlobals.h"

namespace tarnwick {

Vec3 mouse_scene;
Vec3 mouse_scene_snapped;

Vec3 snap_to_grid(const Vec3& p, float spacing) {
    if (!std::isfinite(spacing) || spacing <= 0.0f) return p;
    return {std::round(p.x / spacing) * spacing, std::round(p.y / spacing) * spacing, 0.0f};
}

Vec3 mouse_scene_position() {
    const float zoom = effective_view_zoom();
    mouse_scene = {(velumo::mouseX - velumo::width * 0.5f) / zoom - view_pan.x,
                   (velumo::mouseY - velumo::height * 0.5f) / zoom - view_pan.y, 0.0f / zoom - view_pan.z};
    const TarnwickGlobalSettings& settings = global_settings();
    mouse_scene_snapped = settings.snap ? snap_to_grid(mouse_scene, settings.grid) : mouse_scene;
    return mouse_scene_snapped;
}

} // namespace tarnwick
