// The settings hook and the input hooks: see InputHooks.h.
//
// The wheel zooms about the mouse: a scene point s shows at
// centre + (s + pan) x zoom, so keeping the point under the mouse in place
// means pan += (mouse - centre) x (1/new zoom - 1/old zoom).
#include "tarnwick/app/InputHooks.h"
#include "tarnwick/editor/WindowSizes.h"
#include "tarnwick/engine/AudioDeviceSettings.h"

#include <cmath>

#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/EmptyPlaceholder.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SketchSettings.h"

namespace tarnwick {

void settings() {
    velumo::size(window_width, window_height, -1);
    velumo::ignore_key_repeat.set(true);
    velumo::fullscreen.set(fullscreen_request);
    velumo::audio(0, 2, audio_sample_rate, audio_buffer_size, -1, -1, true);
    velumo::escape_quits = false;
    guard_quit_requests();
}

void keyReleased() {
    if (is_ctrl_scancode(velumo::keyCode)) ctrl_held = false;
    if (audition_generator != nullptr) {
        MainThreadSceneLock lock;
        end_audition();
    }
    held_operation_label = empty_placeholder;
}

void mouseMoved() {
    if (!view_held) return;
    const float zoom = effective_view_zoom();
    view_pan.x += (velumo::mouseX - velumo::pmouseX) / zoom;
    view_pan.y += (velumo::mouseY - velumo::pmouseY) / zoom;
}

void mouseWheel(float, float y) {
    if (!view_held) return;
    const float old_zoom = effective_view_zoom();
    const float new_zoom = old_zoom + y * 0.01f;
    if (!std::isfinite(new_zoom)) return; // a broken wheel value leaves the view alone
    float inverse_new = 0.0f;
    if (new_zoom < min_view_zoom) {
        view_zoom   = min_view_zoom;
        inverse_new = 10.0f;
    } else {
        view_zoom   = new_zoom;
        inverse_new = 1.0f / new_zoom;
    }
    const float factor = inverse_new - 1.0f / old_zoom;
    view_pan.x += (velumo::mouseX - velumo::width / 2.0f) * factor;
    view_pan.y += (velumo::mouseY - velumo::height / 2.0f) * factor;
}

} // namespace tarnwick
