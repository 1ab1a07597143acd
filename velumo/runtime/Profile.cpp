// `profile` (declared in SketchSettings.h): HEADLESS switches graphics and
// events off during the settings phase; PROFILE_2D and PROFILE_3D set the
// main graphics' render order and stroke and point modes once it exists.
#include "velumo/core/Logging.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/Hint.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SketchSettings.h"

namespace velumo {

namespace {

void profile_headless() {
    if (settings_locked) {
        if (!settings_once_messages.headless_after_lock) {
            warning("'", "profile", "' :: ", "'profile(HEADLESS)' must be called in 'settings()' :: call ignored.");
            settings_once_messages.headless_after_lock = true;
        }
        return;
    }
    if (enable_graphics.is_set() && enable_graphics.get()) {
        warning("'", "profile", "' :: ", "'profile(HEADLESS)' overrides 'size()' :: graphics disabled ( last-wins ).");
    }
    enable_graphics = false;
    enable_events   = false;
    frameRate(1);
}

// For the main graphics the hint is broadcast (subsystems first, then `g`);
// a graphics given by the caller gets it alone, so profiling an offscreen
// canvas never switches the main one's options.
void apply_render_profile(PGraphics& graphics, unsigned kind, bool is_main) {
    const auto send_hint = [&](uint16_t code) {
        if (is_main) {
            hint(code);
        } else {
            graphics.hint(code);
        }
    };
    if (kind == PROFILE_2D) {
        graphics.shape_render_order = SHAPE_RENDER_ORDER_SUBMISSION;
        graphics.stroke_render_mode = STROKE_RENDER_MODE_TRIANGULATE_2D;
        graphics.point_render_mode  = POINT_RENDER_MODE_TRIANGULATE;
        send_hint(ENABLE_SMOOTH_LINES);
    } else {
        graphics.shape_render_order = SHAPE_RENDER_ORDER_SORTED;
        graphics.stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
        graphics.point_render_mode  = POINT_RENDER_MODE_POINT_SHADER;
        send_hint(ENABLE_DEPTH_TEST);
    }
}

} // namespace

void profile(unsigned kind) {
    if (kind == HEADLESS) {
        profile_headless();
        return;
    }
    PGraphics* graphics = g.get();
    if (graphics == nullptr) {
        if (!settings_once_messages.profile_without_g) {
            warning("'", "profile", "' :: ", "use 'profile' only in 'setup()' or 'draw()' ( not in 'settings()' ).");
            settings_once_messages.profile_without_g = true;
        }
        return;
    }
    if (kind == PROFILE_2D || kind == PROFILE_3D) apply_render_profile(*graphics, kind, true);
}

void profile(unsigned kind, PGraphics* graphics) {
    if (graphics != nullptr && (kind == PROFILE_2D || kind == PROFILE_3D)) {
        apply_render_profile(*graphics, kind, graphics == g.get());
    }
}

} // namespace velumo
