#pragma once
// Puts the runtime's process-wide state back to its load state, so each test
// starts from a fresh settings phase (see velumo/runtime/RuntimeReset.h).
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/RuntimeReset.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SubsystemLibraries.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo_test {

inline void reset_runtime_state() {
    velumo::reset_runtime_state();
}

} // namespace velumo_test
