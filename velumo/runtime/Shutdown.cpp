// Quit: see Shutdown.h.
#include "velumo/runtime/Shutdown.h"

#include <vector>

#include "velumo/core/StopSignals.h"
#include "velumo/core/StopWatchdog.h"
#include "velumo/runtime/FileDialogs.h"
#include "velumo/runtime/ModuleShutdowns.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/Startup.h"
#include "velumo/runtime/SubsystemRegistry.h"
#include "velumo/runtime/TeardownBound.h"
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

} // namespace

void AppQuit(void*, platform::AppResult result) {
    // a stop that finds the end under way waits for it, as the frame loop's
    // end would: the sketch's and the modules' shutdowns keep the user's work
    note_orderly_end();
    stop_update_thread();
    close_file_dialogs();
    const std::vector<Subsystem*> subsystems = registered_subsystems();
    // the audio hooks read what the shutdowns free, so they stop
    // first; the devices close after the work is kept (Subsystem.h)
    const bool audio        = is_registered(subsystems, subsystem_audio);
    const bool closes_later = audio && subsystem_audio->stop_callbacks != nullptr;
    if (closes_later) {
        subsystem_audio->stop_callbacks();
    } else {
        close_audio(audio);
    }
    run_work_keeping_shutdowns();
    // the road's status: the work is kept, a later stop only ends waits
    const bool stopped = take_stop_signal() != 0;
    ended_run_status.store(stopped ? stopped_exit_status() : result == platform::AppResult::Failure ? 1 : 0);
    // nothing of the user's is left to keep: no wait of the way out holds the process
    TeardownBound bound(stopped);
    if (closes_later) {
        bound.closing_audio();
        close_audio(audio);
        bound.closed_audio();
    }
    for (auto it = subsystems.rbegin(); it != subsystems.rend(); ++it) {
        if (*it != nullptr && *it != subsystem_audio) tear_down_subsystem(**it);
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
