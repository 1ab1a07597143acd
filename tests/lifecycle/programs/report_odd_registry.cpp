// Start-up report of a registry with odd entries, all placed by the sketch
// in settings(): a null entry, a registered record without a name, and a
// libraries subsystem of its own without a name.
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/Subsystem.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace {

velumo::SubsystemFlags no_platform_part() {
    return {};
}

velumo::Subsystem          nameless;
velumo::SubsystemLibraries nameless_libraries;

} // namespace

void settings() {
    nameless.get_flags           = no_platform_part;
    nameless_libraries.get_flags = no_platform_part;
    velumo::registered_subsystems().push_back(nullptr);
    velumo::add_subsystem(&nameless);
    velumo::subsystem_libraries = &nameless_libraries;
}

void setup() {
    velumo::exit();
}
