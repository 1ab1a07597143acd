// The switches the key commands flip: see ModeToggles.h.
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/WindowSizes.h"
#include "tarnwick/scene/EntityLabel.h"

#include <algorithm>
#include <memory>
#include <string>

#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/Selection.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/Listener.h"
#include "tarnwick/scene/Manipulator.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/Transporter.h"
#include "velumo/core/Logging.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/platform/WindowFlags.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/PlatformWrappers.h"

namespace tarnwick {

// Flips the editor's switches, most of them flags shared with other modules, and logs the new
// state on the console. Solo, play and the two overlays only invert a flag. Fullscreen and mute
// return without change or log line when there is no window, no current entity or no mute flag.
// Keyboard selection also ends a running text edit and closes the parameter editor. end_audition
// stands apart: it releases a generator started elsewhere.
void (*select_next_entity)() = nullptr;

namespace {

const char* on_off(bool on) { return on ? "on" : "off"; }

} // namespace

// at the root scene the flag changes nothing audible, but the key still answers
void toggle_solo() {
    solo = !solo;
    velumo::console("SOLO ", on_off(solo));
}

void toggle_play() {
    playing = !playing;
    velumo::console(playing ? "PLAY on" : "PLAY off ( transporters hold )");
}

void toggle_info() {
    show_info = !show_info;
    velumo::console("INFO ", on_off(show_info));
}

void toggle_ops() {
    show_ops = !show_ops;
    velumo::console("OPS ", on_off(show_ops));
}

// Width and height fall back separately: with 1280 x 0 saved, the result is 1280 x window_height.
void windowed_size_to_restore(int& width, int& height) {
    width  = saved_window_width < 1 ? window_width : saved_window_width;
    height = saved_window_height < 1 ? window_height : saved_window_height;
}

void toggle_fullscreen() {
    velumo::platform::Window* window = velumo::get_sdl_window();
    if (window == nullptr) return;
    // The window itself is asked, not app_state.fullscreen, so the toggle works from the state the
    // window is really in.
    const bool is_fullscreen = (velumo::platform::get_window_flags(window) & velumo::platform::WINDOW_FULLSCREEN) != 0;
    if (is_fullscreen) {
        int w = 0, h = 0;
        windowed_size_to_restore(w, h);
        velumo::platform::set_window_size(window, w, h);
        const int centred = velumo::platform::window_pos_centered(0);
        velumo::platform::set_window_position(window, centred, centred);
    } else {
        // Must come before the switch below; afterwards the window would report its fullscreen
        // size.
        velumo::platform::get_window_size(window, saved_window_width, saved_window_height);
    }
    const bool now = !is_fullscreen;
    // In SDL a null mode means borderless fullscreen at the desktop's resolution.
    velumo::platform::set_window_fullscreen_mode(window, nullptr);
    if (!velumo::platform::set_window_fullscreen(window, now)) {
        velumo::warning("fullscreen: ", velumo::platform::platform_error(), " :: staying windowed");
        return;
    }
    // Written only after the switch succeeded, so a refused one leaves the recorded state as it
    // was.
    app_state.fullscreen = now;
    velumo::console(now ? "fullscreen on" : "fullscreen off");
}

void toggle_mute() {
    TarnwickEntity* target = current_entity;
    if (target == nullptr) return;
    // A part that has an owner mutes the whole owner, not itself.
    if (TarnwickEntity* owner = target->owner()) target = owner;
    bool muted = false;
    if (!entity_mute(target, muted)) return;
    entity_set_mute(target, !muted);
    velumo::console(!muted ? "MUTE " : "UNMUTE ", entity_label(*target));
}

void toggle_keyboard_select() {
    keyboard_select = !keyboard_select;
    if (TarnwickTextEditable* text = editing_text()) {
        // Commits only the text edit's own step; another kind of pending step stays open. The text
        // typed so far is kept.
        if (pending_undo == pending_undo_text_edit) commit_pending_undo();
        text->end_edit();
    }
    global_parameter_mode = false;
    parameter_target      = nullptr;
    if (keyboard_select) {
        hover_suspended = false;
        if (current_entity == nullptr && select_next_entity != nullptr) select_next_entity();
        velumo::console("KEYBOARD SELECT on ( UP/DOWN to cycle )");
    } else {
        hover_suspended        = true;
        hover_suspend_position = {velumo::mouseX, velumo::mouseY};
        velumo::console("KEYBOARD SELECT off");
    }
}

void end_audition() {
    TarnwickGenerator* g = audition_generator;
    // Cleared before the checks, so each early return forgets the generator too.
    audition_generator   = nullptr;
    if (g == nullptr || current_scene == nullptr) return;
    // compare addresses only: a generator deleted meanwhile is never dereferenced
    const auto& list  = current_scene->generators;
    const bool  still = std::any_of(list.begin(), list.end(), [g](const auto& p) { return p.get() == g; });
    // `still` has to be tested first: only then may g be dereferenced. A generator no longer
    // TRIGGERED is left alone.
    if (still && g->playback == PLAYBACK_TRIGGERED) g->release();
}

} // namespace tarnwick
