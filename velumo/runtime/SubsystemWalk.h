#pragma once
// Visiting the registered subsystems from the lifecycle: every record that
// is not null, in registration order, over a copy of the list, because a
// slot may register or remove subsystems while the walk goes on (a library
// opening a window, the main window closing).
#include <vector>

#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo {

template <typename Visit>
void for_each_registered(Visit visit) {
    const std::vector<Subsystem*> subsystems = registered_subsystems();
    for (Subsystem* subsystem : subsystems) {
        if (subsystem) visit(*subsystem);
    }
}

} // namespace velumo
