// The frame loop's run state: see RunState.h.
#include "velumo/runtime/RunState.h"

namespace velumo {

// Keeps the flags and counters that the frame loop reads to decide whether to go on, draw or stop.
// The functions below only set flags and return at once; none of them stops or draws by itself.
std::atomic<bool> running{true};
std::atomic<bool> exit_failed{false};
std::atomic<bool> no_loop{false};
std::atomic<bool> redraw_requested{false};
std::atomic<int>  ended_run_status{-1};

bool setup_pending          = true;
bool paused                 = false;
bool window_close_requested = false;
bool ignore_next_quit       = false;
bool stop_seen              = false;
bool stopped_in_setup       = false;
bool stopped_during_input   = false;
bool sketch_shutdown_called = false;

int64_t last_frame_time = 0;
int64_t last_rate_time  = 0;
int     frameCount      = 0;
float   frame_rate      = 60.0f;

namespace {

QuitGuard quit_guard = nullptr;

} // namespace

void exit() {
    running.store(false);
}

void request_quit() {
    // The guard is asked only on this path: exit and exit_with_failure clear running without
    // consulting it.
    if (quit_guard != nullptr && !quit_guard()) return;
    running.store(false);
}

void set_quit_guard(QuitGuard guard) { quit_guard = guard; }

void exit_with_failure() {
    // Set before running is cleared, so a thread that sees the run ended by this call also sees
    // that it failed.
    exit_failed.store(true);
    running.store(false);
}

bool is_running() {
    return running.load();
}

void noLoop() {
    no_loop.store(true);
}

void loop() {
    no_loop.store(false);
}

void redraw() {
    // A flag and not a counter: several calls before the loop takes it amount to one request.
    redraw_requested.store(true);
}

void request_window_close() {
    window_close_requested = true;
}

void reset_run_state() {
    running.store(true);
    exit_failed.store(false);
    no_loop.store(false);
    redraw_requested.store(false);
    setup_pending          = true;
    paused                 = false;
    window_close_requested = false;
    ignore_next_quit       = false;
    stop_seen              = false;
    stopped_in_setup       = false;
    stopped_during_input   = false;
    sketch_shutdown_called = false;
    // Dropped with the rest, so the next run does not ask a guard left by the previous one.
    quit_guard             = nullptr;
    last_frame_time        = 0;
    last_rate_time         = 0;
    frameCount             = 0;
}

} // namespace velumo
