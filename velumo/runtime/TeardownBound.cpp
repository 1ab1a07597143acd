// The watch over the way out: see TeardownBound.h.
#include "velumo/runtime/TeardownBound.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "velumo/core/Logging.h"
#include "velumo/core/ProcessEnd.h"
#include "velumo/core/StopSignals.h"
#include "velumo/runtime/RunState.h"

namespace velumo {

namespace {

using Clock = std::chrono::steady_clock;

// The status is read at the moment of the end, so the process exits with what the run stored
// before the teardown began.
[[noreturn]] void end_with_the_runs_status() {
    take_stop_signal();
    end_process_now(ended_run_status.load());
}

} // namespace

// Shared by the main thread and the watcher: `done` and `audio_closing` change while both run, so
// they are atomic, and the rest is set before the thread starts.
struct TeardownBound::Watch {
    const bool        stopped;
    const Clock::time_point began = Clock::now();
    std::atomic<bool> done{false};
    std::atomic<bool> audio_closing{false};
    // an orderly end hears only the stops that arrive from here on
    std::optional<HeldStop> the_runs_own_stop;
    std::thread       watcher;

    // The thread starts last, since `watch()` reads the members at once and must not see a stop
    // that `the_runs_own_stop` has yet to hold.
    explicit Watch(bool was_stopped) : stopped(was_stopped) {
        if (!stopped) the_runs_own_stop.emplace();
        watcher = std::thread([this] { watch(); });
    }

    void watch() {
        bool said = false;
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const Clock::time_point now = Clock::now();
            // Both cases need a stop that is not held. After an orderly end it acts at the next
            // look; in a stopped run it does nothing at 990 ms and ends the process from 1000 ms
            // on.
            if (stop_signal_unless_held() != 0 &&
                (!stopped || now - began >= std::chrono::milliseconds(stopped_teardown_bound_ms)))
                end_with_the_runs_status();
            // the audio devices close first, as the teardown begins
            if (!said && !stopped && audio_closing.load() && now - began >= std::chrono::seconds(1)) {
                said = true;
                warning("closing the audio devices has taken over a second: the program ends once they have closed, "
                        "or on a stop");
            }
        }
    }
};

TeardownBound::TeardownBound(bool stopped) : watch_(new Watch(stopped)) {}

TeardownBound::~TeardownBound() {
    // `done` must be set before the join, or the loop would never return; the watcher reads the
    // members until then, so the delete comes last.
    watch_->done.store(true);
    watch_->watcher.join();
    delete watch_;
}

void TeardownBound::closing_audio() { watch_->audio_closing.store(true); }

void TeardownBound::closed_audio() { watch_->audio_closing.store(false); }

} // namespace velumo
