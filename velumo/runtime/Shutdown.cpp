// Quit: see Shutdown.h.
#include "velumo/runtime/Shutdown.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/StopWatchdog.h"
#include "velumo/runtime/FileDialogs.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/Startup.h"
#include "velumo/runtime/SubsystemRegistry.h"
#include "velumo/runtime/UpdateThread.h"

namespace velumo {

namespace {

bool is_registered(const std::vector<Subsystem*>& subsystems, const Subsystem* subsystem) {
    for (const Subsystem* registered : subsystems) {
        if (registered != nullptr && registered == subsystem) return true;
    }
    return false;
}

template <typename Record>
void free_if_owned(Record*& record, bool& owned) {
    if (owned) delete record;
    record = nullptr;
    owned  = false;
}

void free_subsystem_records() {
    free_if_owned(subsystem_graphics, subsystem_ownership.graphics);
    free_if_owned(subsystem_audio, subsystem_ownership.audio);
    free_if_owned(subsystem_libraries, subsystem_ownership.libraries);
    free_if_owned(subsystem_hid_events, subsystem_ownership.hid_events);
}

// The audio subsystem's shutdown closes every device and frees `a`.
void close_audio(bool registered) {
    if (registered && subsystem_audio->shutdown != nullptr) subsystem_audio->shutdown();
    a = nullptr;
}

// Closing a device waits for its thread, which a device that takes no more
// sound holds in the driver's write for as long as it takes none (a hung
// sound server). So the devices close on a thread of their own while this
// one waits in pieces, hearing the stops. After an orderly end, once
// closing has taken a second it says so on one line (all it knows: a
// working device on a busy machine takes that long too), and a
// stop that arrives meanwhile ends the process at once with the run's
// status. A run that a stop ended waits for no further stop: its own stop
// ends the wait once closing has taken that second, without a line (a
// working device has closed by then, and the subsystems after it close as
// on any end). The sketch's shutdown has run; the process's end ends the
// device's thread, as an end in place leaves it (EndInPlace.h).
void close_audio_hearing_stops(bool registered, bool stopped) {
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> closed{false};
    std::thread       closer([&closed, registered] {
        close_audio(registered);
        closed.store(true);
    });
    std::optional<HeldStop> the_runs_own_stop;
    if (!stopped) the_runs_own_stop.emplace();
    const Clock::time_point say_at = Clock::now() + std::chrono::seconds(1);
    bool                    said   = false;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (closed.load()) break;
        // a stopped run's own stop ends the wait once the device has had
        // the second an orderly end gives it before it says it waits
        if (stop_signal_unless_held() != 0 && (!stopped || Clock::now() >= say_at)) {
            take_stop_signal();
            flush_standard_streams_at_end();
            std::_Exit(ended_run_status.load());
        }
        if (!said && !stopped && Clock::now() >= say_at) {
            said = true;
            warning("closing the audio devices has taken over a second: the program ends once they have closed, "
                    "or on a stop");
        }
    }
    closer.join();
}

} // namespace

void AppQuit(void*, platform::AppResult result) {
    // a stop that finds the end under way waits for it, as the frame loop's
    // end would: the sketch's shutdown keeps the user's work
    note_orderly_end();
    stop_update_thread();
    close_file_dialogs();
    const std::vector<Subsystem*> subsystems = registered_subsystems();
    // the audio hooks read what the sketch's shutdown frees, so they stop
    // first; the devices close after the work is kept (Subsystem.h)
    const bool audio        = is_registered(subsystems, subsystem_audio);
    const bool closes_later = audio && subsystem_audio->stop_callbacks != nullptr;
    if (closes_later) {
        subsystem_audio->stop_callbacks();
    } else {
        close_audio(audio);
    }
    if (!sketch_shutdown_called) {
        sketch_shutdown_called = true;
        call_shutdown();
    }
    // the road's status: the work is kept, a later stop only ends waits
    const bool stopped = take_stop_signal() != 0;
    ended_run_status.store(stopped ? stopped_exit_status() : result == platform::AppResult::Failure ? 1 : 0);
    if (closes_later) close_audio_hearing_stops(audio, stopped);
    for (auto it = subsystems.rbegin(); it != subsystems.rend(); ++it) {
        if (*it != nullptr && *it != subsystem_audio && (*it)->shutdown != nullptr) (*it)->shutdown();
    }
    // the graphics subsystem's shutdown has destroyed the main window and `g`
    set_sdl_window(nullptr);
    g = nullptr;
    free_subsystem_records();
    release_pixel_buffer();
    clear_subsystems();
    sdl_quit();
    initialized = false;
    reset_run_state();
}

} // namespace velumo
