// Quit: see Shutdown.h.
#include "velumo/runtime/Shutdown.h"

#include <vector>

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

// Last-registered first, the records from `from` down to `down_to`.
void shut_down_in_reverse(const std::vector<Subsystem*>& subsystems, size_t from, size_t down_to) {
    for (size_t i = from; i > down_to; --i) {
        Subsystem* subsystem = subsystems[i - 1];
        if (subsystem != nullptr && subsystem->shutdown != nullptr) subsystem->shutdown();
    }
}

// Where the graphics subsystem stands in the registry: what was registered
// after it shuts down before the sketch's shutdown, it and the rest after.
size_t position_after_graphics(const std::vector<Subsystem*>& subsystems) {
    for (size_t i = subsystems.size(); i > 0; --i) {
        if (subsystems[i - 1] != nullptr && subsystems[i - 1] == subsystem_graphics) return i;
    }
    return 0;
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

} // namespace

void AppQuit(void*, platform::AppResult) {
    // a stop that finds the end under way waits for it, as the frame loop's
    // end would: the sketch's shutdown keeps the user's work
    note_orderly_end();
    stop_update_thread();
    close_file_dialogs();
    const std::vector<Subsystem*> subsystems = registered_subsystems();
    const size_t                  graphics   = position_after_graphics(subsystems);
    shut_down_in_reverse(subsystems, subsystems.size(), graphics);
    // the audio subsystem's shutdown has closed the main device and freed `a`
    a = nullptr;
    if (!sketch_shutdown_called) {
        sketch_shutdown_called = true;
        call_shutdown();
    }
    shut_down_in_reverse(subsystems, graphics, 0);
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
