#pragma once
// The frame loop's run state and the small API sketches use to steer it
// (`exit`, `exit_with_failure`, `noLoop`, `loop`, `redraw`,
// `request_window_close`).
//
// Only `running`, `exit_failed`, `no_loop` and `redraw_requested` are atomic:
// they are the flags another thread (the update thread, the audio thread) may
// write. The rest belongs to the main thread. Frame times are steady-clock
// nanoseconds.
#include <atomic>
#include <cstdint>

namespace velumo {

extern std::atomic<bool> running;          // cleared by exit, quit events, Escape
extern std::atomic<bool> exit_failed;      // set by exit_with_failure: the run ends with status 1
extern std::atomic<bool> no_loop;          // after the first frame, draw only on redraw
extern std::atomic<bool> redraw_requested; // one frame although no_loop is set

extern bool setup_pending;          // the next turn runs the setup phase
extern bool paused;                 // in the background: turns only sleep
extern bool window_close_requested; // close the main window at the end of this turn
extern bool ignore_next_quit;       // swallow the quit that follows a closed main window
extern bool stop_seen;              // a turn saw a stop signal: the next turn ends the run
extern bool stopped_in_setup;       // a stop came before setup() returned: no input reaches the sketch
extern bool stopped_during_input;   // a stop came while input was handed over: what waits behind it is dropped
extern bool sketch_shutdown_called; // the quit has called the sketch's shutdown (never twice)

// The run's exit status as it stood once the sketch's shutdown had run (-1
// before): a stop that arrives after it only ends the waits of the way out,
// and the process ends with the status of the road that ended the run.
// Not reset by reset_run_state; the process entry takes it (exchange -1).
extern std::atomic<int> ended_run_status;

extern int64_t last_frame_time; // schedule point of the current frame
extern int64_t last_rate_time;  // when the previous frame was drawn
extern int     frameCount;      // frames drawn so far
extern float   frame_rate;      // measured frames per second of the last frame

void exit();

// The one door of every request to quit: the platform's quit event (from
// any source), the main window's close request (while `window_close_quits`
// holds; the quit the platform sends after it is the same request), Escape
// (while `escape_quits` holds), and a sketch's own quit key. The run ends
// unless the sketch's guard keeps it going (work the user must first agree
// to lose). Main thread.
void request_quit();
// The sketch's answer to a request to quit: true ends the run; false keeps
// it, and the guard tells the user why. Null (the default): every request
// ends it.
using QuitGuard = bool (*)();
void set_quit_guard(QuitGuard guard);
// Ends the run like `exit`, but the process's exit status says it failed
// (a benchmark whose report could not be written).
void exit_with_failure();
bool is_running();
void noLoop();
void loop();
void redraw();
void request_window_close();

// Back to the load-time values (what quit does at its end), the guard
// removed.
void reset_run_state();

} // namespace velumo
