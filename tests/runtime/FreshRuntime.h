#pragma once
// Puts the runtime's process-wide state (settings, input state, registry,
// listeners, g and a, sketch callbacks) back to its load state, so each test
// starts from a fresh settings phase.
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SubsystemLibraries.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo_test {

inline void reset_runtime_state() {
    velumo::reset_settings_to_defaults();
    velumo::reset_input_state();
    velumo::clear_subsystems();
    velumo::library_listeners.clear();
    velumo::subsystem_graphics   = nullptr;
    velumo::subsystem_audio      = nullptr;
    velumo::subsystem_libraries  = nullptr;
    velumo::subsystem_hid_events = nullptr;
    velumo::g                    = nullptr;
    velumo::a                    = nullptr;
    velumo::install_sketch_callbacks();
}

} // namespace velumo_test
