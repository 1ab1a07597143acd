// Delivery of framework events: see EventDispatch.h.
#include "velumo/runtime/EventDispatch.h"

#include "velumo/core/StopSignals.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SettingChecks.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SubsystemRegistry.h"
#include "velumo/runtime/SubsystemWalk.h"
#include "velumo/shapes/VideoHooks.h"

namespace velumo {

std::vector<QueuedEvent> event_queue;

namespace {

constexpr uint32_t SCANCODE_ESCAPE = 41;

// The platform's camera device events (added, removed, approved, denied).
constexpr uint32_t CAMERA_EVENT_FIRST = 0x1400;
constexpr uint32_t CAMERA_EVENT_LAST  = 0x1403;

bool is_input_event(const FrameworkEvent& event) {
    return event.type >= EVENT_KEY_DOWN && event.type <= EVENT_DROP_FILE;
}

bool held_back_from(const Subsystem* subsystem, const FrameworkEvent& event) {
    return setup_pending && subsystem != nullptr && subsystem == subsystem_hid_events && is_input_event(event);
}

// A request to quit that came behind input not yet handed to the sketch:
// judged once that input is handed over (flush_queued_events).
bool quit_after_input = false;

bool input_queued() {
    for (const QueuedEvent& queued : event_queue) {
        if (is_input_event(queued.event)) return true;
    }
    return false;
}

// A request to quit (the close button, the platform's quit) is judged after
// the input that came before it: a sketch whose guard asks about unsaved
// work must see what that input did (a key, the mouse moving a drag on)
// as a CTRL+q pressed there would. With nothing queued, at once.
void judge_quit_request() {
    if (input_queued()) {
        quit_after_input = true;
        return;
    }
    request_quit();
}

void deliver_immediately(const FrameworkEvent& event) {
    for_each_registered([&event](Subsystem& subsystem) {
        if (subsystem.event && !held_back_from(&subsystem, event)) subsystem.event(event);
    });
}

void on_window_resized() {
    if (!g || !(is_set_true(enable_graphics))) return;
    int w = -1;
    int h = -1;
    sdl_get_window_size(w, h);
    if (w > 0 && h > 0) call_window_resized(w, h);
}

void on_close_requested(const FrameworkEvent& event) {
    const uint32_t main_window = sdl_get_window_id();
    if (main_window != 0 && event.window_id != main_window && event.window_id != 0) return;
    if (is_set_false(window_close_quits)) {
        ignore_next_quit = true;
        call_window_closed();
        close_main_window();
        return;
    }
    // the platform follows the close of its last window with a quit event:
    // one click is one request, and a second would confirm what the first asked
    ignore_next_quit = true;
    judge_quit_request();
}

void react(const FrameworkEvent& event) {
    switch (event.type) {
    case EVENT_QUIT:
        if (ignore_next_quit) {
            ignore_next_quit = false;
        } else {
            judge_quit_request();
        }
        break;
    case EVENT_WINDOW_RESIZED: on_window_resized(); break;
    case EVENT_WINDOW_CLOSE_REQUESTED: on_close_requested(event); break;
    case EVENT_KEY_DOWN:
        // `key` is left to the input-events subsystem, which sets it together
        // with `keyCode` and `isKeyPressed` and then calls keyPressed(): a
        // write here would let draw() see a new key beside an old keyCode.
        if (escape_quits && event.key.scancode == SCANCODE_ESCAPE) request_quit();
        break;
    case EVENT_WILL_ENTER_BACKGROUND: paused = true; break;
    case EVENT_DID_ENTER_FOREGROUND: paused = false; break;
    default: break;
    }
}

void release_held_input_to(Subsystem* hid) {
    if (hid == nullptr || hid->event == nullptr) return;
    for (QueuedEvent& queued : event_queue) {
        if (stop_signal_unless_held() != 0) return;
        if (!is_input_event(queued.event)) continue;
        prepare_queued_delivery(queued);
        hid->event(queued.event);
    }
}

} // namespace

platform::AppResult AppEvent(void*, const platform::PlatformEvent& event) {
    if (event.native != nullptr) call_sdl_event(*event.native);
    if (event.type >= CAMERA_EVENT_FIRST && event.type <= CAMERA_EVENT_LAST) {
        capture_camera_event(event.type - CAMERA_EVENT_FIRST, event.device.which);
    }
    dispatch_event(convert_sdl_event(event));
    if (running.load()) return platform::AppResult::Continue;
    return exit_failed.load() ? platform::AppResult::Failure : platform::AppResult::Success;
}

void dispatch_event(const FrameworkEvent& event) {
    event_queue.push_back(make_queued_event(event));
    deliver_immediately(event);
    react(event);
}

bool flush_queued_events(bool release_held_input) {
    if (release_held_input) release_held_input_to(subsystem_hid_events);
    bool handed_over = false;
    for_each_registered([&handed_over](Subsystem& subsystem) {
        if (subsystem.event_in_update_loop == nullptr) return;
        for (QueuedEvent& queued : event_queue) {
            if (stop_signal_unless_held() != 0) return;
            prepare_queued_delivery(queued);
            subsystem.event_in_update_loop(queued.event);
            handed_over = true;
        }
    });
    event_queue.clear();
    const bool stopped = handed_over && stop_signal_unless_held() != 0;
    // a stop ends the run whatever the request would have been answered
    if (quit_after_input && stop_signal() == 0) request_quit();
    quit_after_input = false;
    return stopped;
}

} // namespace velumo
