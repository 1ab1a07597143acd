// close_main_window (declared in EventDispatch.h): the main window is gone
// but the run goes on, as an audio-only program.
//
// The graphics subsystem's shutdown destroys the window and the main
// graphics it made, so everything that pointed at them (`g`, the window
// registration, the sketch pixel array) is cleared with it; the input-events
// subsystem goes too, as there is no main window left to take input from.
#include "velumo/runtime/EventDispatch.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/Startup.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo {

namespace {

void drop_graphics_subsystem() {
    if (subsystem_graphics == nullptr) return;
    if (subsystem_graphics->shutdown) subsystem_graphics->shutdown();
    set_sdl_window(nullptr);
    remove_subsystem(subsystem_graphics);
    release_pixel_buffer();
    if (subsystem_ownership.graphics) delete subsystem_graphics;
    subsystem_ownership.graphics = false;
    subsystem_graphics           = nullptr;
    g                            = nullptr;
}

void drop_hid_events_subsystem() {
    if (subsystem_hid_events == nullptr) return;
    if (subsystem_hid_events->shutdown) subsystem_hid_events->shutdown();
    remove_subsystem(subsystem_hid_events);
    if (subsystem_ownership.hid_events) delete subsystem_hid_events;
    subsystem_ownership.hid_events = false;
    subsystem_hid_events           = nullptr;
}

} // namespace

void close_main_window() {
    drop_graphics_subsystem();
    drop_hid_events_subsystem();
}

} // namespace velumo
