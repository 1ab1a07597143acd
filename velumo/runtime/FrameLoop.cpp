// One turn of the frame loop: see FrameLoop.h.
#include "velumo/runtime/FrameLoop.h"

#include <optional>
#include <vector>

#include "velumo/core/StopSignals.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/EventDispatch.h"
#include "velumo/runtime/FrameClock.h"
#include "velumo/runtime/FrameSchedule.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SettingChecks.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SubsystemRegistry.h"
#include "velumo/runtime/SubsystemWalk.h"
#include "velumo/runtime/UpdateThread.h"
#include "velumo/shapes/VideoHooks.h"

namespace velumo {

namespace {

constexpr int64_t PAUSED_SLEEP_NS = 16000000;

void run_draw_pre() {
    for_each_registered([](Subsystem& s) {
        if (s.draw_pre) s.draw_pre();
    });
}

void run_draw_post() {
    for_each_registered([](Subsystem& s) {
        if (s.draw_post) s.draw_post();
    });
}

void run_setup_phase() {
    run_draw_pre();
    if (PGraphics* graphics = g.get()) graphics->set_default_state();
    call_setup();
    // a sketch may end its set-up early on a stop; what it left unset-up is
    // never handed input, not even what came before the stop
    stopped_in_setup = take_stop_signal() != 0;
    // after setup(): input that arrived before it must not reach the sketch first
    flush_queued_events(true);
    run_draw_post();
    call_post();
    for_each_registered([](Subsystem& s) {
        if (s.setup_post) s.setup_post();
    });
    last_frame_time = last_rate_time = steady_now_ns();
    if (is_set_true(update_in_thread)) start_update_thread();
}

double seconds_between(int64_t from, int64_t to) {
    return static_cast<double>(to - from) / 1e9;
}

// Asks the graphics subsystem whether its buffer swap paces the frames.
bool query_frame_pacing(double cap) {
    if (subsystem_graphics == nullptr || subsystem_graphics->set_frame_pacing == nullptr) return false;
    const float frame_rate = frame_interval > 0.0 ? static_cast<float>(1.0 / frame_interval) : 0.0f;
    return subsystem_graphics->set_frame_pacing(pacing_request(cap, frame_interval), frame_rate);
}

bool frame_is_due() {
    if (no_loop.load() && frameCount != 0) return redraw_requested.load();
    return true;
}

void draw_frame(int64_t now, double elapsed, bool paced) {
    if (is_set_true(update_in_thread)) {
        request_update();
    } else {
        call_update();
    }
    run_draw_pre();
    movie_update();
    capture_update();
    if (g || !is_set_true(enable_graphics)) call_draw();
    run_draw_post();
    call_post();

    const double since_last_frame = seconds_between(last_rate_time, now);
    frame_rate                    = since_last_frame > 0.0 ? static_cast<float>(1.0 / since_last_frame) : 1.0f;
    ++frameCount;
    last_rate_time  = now;
    last_frame_time = next_schedule_point(last_frame_time, now, elapsed, frame_interval, paced);
    redraw_requested.store(false);
}

void end_of_turn() {
    if (!window_close_requested) return;
    window_close_requested = false;
    if (subsystem_graphics == nullptr) return;
    ignore_next_quit = true;
    call_window_closed();
    close_main_window();
}

platform::AppResult turn_result() {
    if (running.load()) return platform::AppResult::Continue;
    return exit_failed.load() ? platform::AppResult::Failure : platform::AppResult::Success;
}

// A stop signal ends the run as a quit event does, but only after the input
// that came before it: a CTRL+s pressed just before CTRL+C still saves. The
// turn that first sees the stop hands the queued events to the sketch and
// leaves the platform one more pump for the events it still holds; the next
// turn hands those over and ends the run, without drawing. The events are
// handed over with the stop held back (StopSignals.h): each starts, and the
// writes that keep the user's work (a save) end only on a stop that comes
// after them; any other long work they start (a reload of the library)
// still sees the stop and ends at its first look. Input never reaches a
// sketch whose setup had not returned when the stop came: its set-up may be
// cut short, and what was typed while start-up ran is no request made
// before the stop.
// Nor does it when the stop came while the sketch was working through
// input (a key whose command runs for seconds): what was typed meanwhile
// waited behind that work, a backlog rather than a request made just
// before the stop, and handing it over would keep the stop waiting for all
// of it.
platform::AppResult stop_turn() {
    if (!setup_pending && !stopped_in_setup && !stopped_during_input) {
        HeldStop held;
        flush_queued_events();
    }
    if (!stop_seen) {
        stop_seen = true;
        return platform::AppResult::Continue;
    }
    running.store(false);
    return turn_result();
}

int64_t input_read_until_ms = 0; // the start of the last whole turn

platform::AppResult iterate_turn() {
    if (take_stop_signal() != 0) return stop_turn();
    if (paused) {
        sleep_nanoseconds(PAUSED_SLEEP_NS);
        return turn_result();
    }
    ignore_next_quit = false;
    if (setup_pending) {
        setup_pending = false;
        run_setup_phase();
        return turn_result();
    }
    const int64_t now = steady_now_ns();
    for_each_registered([](Subsystem& s) {
        if (s.update_loop) s.update_loop();
    });
    if (flush_queued_events()) stopped_during_input = true;
    // A stop that came while the input was handed over (a long command saw
    // it and ended) ends the turn here: a frame drawn now keeps nothing the
    // stop keeps, and on a loaded machine it would hold the end for seconds.
    if (stop_signal() != 0) return turn_result();
    poll_file_dialogs();

    const bool   due    = frame_is_due();
    const double cap    = idle_sleep_cap.is_set() ? idle_sleep_cap.get() : DEFAULT_IDLE_SLEEP_CAP;
    const bool   paced  = query_frame_pacing(cap);
    const double target = frame_target(frame_interval, paced);

    std::optional<double> remaining;
    if (due) {
        const double elapsed = seconds_between(last_frame_time, now);
        if (elapsed >= target) draw_frame(now, elapsed, paced);
        remaining = target - seconds_between(last_frame_time, steady_now_ns());
    }
    sleep_nanoseconds(turn_sleep_ns(cap, remaining));
    end_of_turn();
    return turn_result();
}

} // namespace

platform::AppResult AppIterate(void*) {
    const int64_t began = millis();
    const platform::AppResult result = iterate_turn();
    input_read_until_ms = began;
    return result;
}

int64_t input_came_after_ms() { return input_read_until_ms; }

} // namespace velumo
