// The runtime's one reset: see RuntimeReset.h. Each part resets its own state
// through its own function; this file only makes sure every part is called.
#include "velumo/runtime/RuntimeReset.h"

#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/runtime/EventDispatch.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/Startup.h"
#include "velumo/runtime/SubsystemLibraries.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo {

void reset_runtime_state() {
    reset_settings_to_defaults();
    reset_run_state();
    reset_input_state();
    event_queue.clear();

    clear_subsystems();
    subsystem_graphics                 = nullptr;
    subsystem_audio                    = nullptr;
    subsystem_libraries                = nullptr;
    subsystem_hid_events               = nullptr;
    subsystem_ownership                = {};
    create_subsystem_graphics_callback = nullptr;
    create_subsystem_audio_callback    = nullptr;
    library_listeners.clear();

    release_pixel_buffer();
    g = nullptr;
    a = nullptr;

    install_sketch_callbacks();
}

} // namespace velumo
