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

void shut_down_subsystems_in_reverse() {
    const std::vector<Subsystem*> subsystems = registered_subsystems();
    for (auto it = subsystems.rbegin(); it != subsystems.rend(); ++it) {
        if (*it && (*it)->shutdown) (*it)->shutdown();
    }
    // the graphics subsystem's shutdown has destroyed the main window and `g`
    set_sdl_window(nullptr);
    g = nullptr;
    a = nullptr;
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
    shut_down_subsystems_in_reverse();
    free_subsystem_records();
    release_pixel_buffer();
    clear_subsystems();
    if (!sketch_shutdown_called) {
        sketch_shutdown_called = true;
        call_shutdown();
    }
    sdl_quit();
    initialized = false;
    reset_run_state();
}

} // namespace velumo
