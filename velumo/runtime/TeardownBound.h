#pragma once
// The way out after the sketch's and the modules' shutdowns have kept the
// user's work (ModuleShutdowns.h): closing the audio devices, the input
// events', the windows' and the GL contexts' teardown and SDL's end. Each of
// them may wait on something outside the program: a device that takes no
// more sound holds its closing in the driver's write, and the window
// server may never send what SDL's teardown of a window another program
// destroyed waits for (its hide waits in XIfEvent for an UnmapNotify).
// Nothing of the user's is left to keep by then, so no such wait may hold
// the process: a thread of its own watches the teardown and ends the
// process at once with the run's status (`ended_run_status`, after the
// last flush of C's streams: ProcessEnd.h) when
// - a stop arrives during an orderly end's teardown: the user asks again;
// - a run a stop ended has spent `stopped_teardown_bound_ms` on it by the
//   clock: its stop already asked for the end, whether or not it owns its
//   stops (a program that keeps a recovery copy hears no later stop).
// After an orderly end, an audio device that takes over a second to close
// is named on one line (all that is known: a working device on a busy
// machine takes that long too), and the end waits for it or for a stop.
namespace velumo {

// how long by the clock the teardown of a run a stop ended may take
inline constexpr int stopped_teardown_bound_ms = 1000;

class TeardownBound {
public:
    // Main thread, once the run's status is stored; `stopped`: a stop ended
    // the run (its status is the stop's).
    explicit TeardownBound(bool stopped);
    // The teardown is done: the watch ends.
    ~TeardownBound();
    TeardownBound(const TeardownBound&)            = delete;
    TeardownBound& operator=(const TeardownBound&) = delete;

    // The audio devices are closing until `closed_audio()`.
    void closing_audio();
    void closed_audio();

private:
    struct Watch;
    Watch* watch_;
};

} // namespace velumo
