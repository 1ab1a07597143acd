// The shutdowns that keep the work: see ModuleShutdowns.h.
#include "velumo/runtime/ModuleShutdowns.h"

#include <vector>

#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo {

namespace {

// the built-in libraries record (or a client's that has both parts)
bool shuts_down_in_two_parts(const Subsystem& subsystem) {
    // The address test comes first: once it holds, subsystem_libraries cannot be null. A record
    // with only one of the two parts is treated like any other.
    return &subsystem == subsystem_libraries && subsystem_libraries->shutdown_modules != nullptr &&
           subsystem_libraries->shutdown_windows != nullptr;
}

void keep_the_modules_work(Subsystem& subsystem) {
    if (shuts_down_in_two_parts(subsystem)) {
        subsystem_libraries->shutdown_modules();
    } else if (is_client_side(&subsystem) && subsystem.shutdown != nullptr) {
        subsystem.shutdown();
    }
}

} // namespace

void run_work_keeping_shutdowns() {
    if (sketch_shutdown_called) return;
    // Set before the sketch's shutdown runs, so a call that comes back here from inside it returns
    // at once.
    sketch_shutdown_called = true;
    call_shutdown();
    const std::vector<Subsystem*> subsystems = registered_subsystems();
    for (auto it = subsystems.rbegin(); it != subsystems.rend(); ++it) {
        if (*it != nullptr) keep_the_modules_work(**it);
    }
}

void tear_down_subsystem(Subsystem& subsystem) {
    // Mirrors keep_the_modules_work with the client-side test reversed, so a whole shutdown runs
    // in one of the two functions, not both. Change the conditions together.
    if (shuts_down_in_two_parts(subsystem)) {
        subsystem_libraries->shutdown_windows();
    } else if (!is_client_side(&subsystem) && subsystem.shutdown != nullptr) {
        subsystem.shutdown();
    }
}

} // namespace velumo
