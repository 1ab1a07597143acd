// The hint broadcast: every subsystem first, then the main graphics, so a
// renderer option switched by a hint is already known to the subsystems when
// the graphics applies it.
#include "velumo/runtime/Hint.h"

#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo {

void hint(uint16_t code) {
    // a snapshot: a hint handler that registers a subsystem must not break the walk
    const std::vector<Subsystem*> subsystems = registered_subsystems();
    for (Subsystem* subsystem : subsystems) {
        if (subsystem && subsystem->hint) subsystem->hint(code);
    }
    if (PGraphics* graphics = g.get()) graphics->hint(code);
}

} // namespace velumo
