// Placeholder for the OpenGL 3.3 graphics subsystem, which is not built yet:
// it creates no record, so start-up goes on as "no graphics subsystem
// created". The OpenGL subsystem replaces this file.
#include "velumo/runtime/BuiltinSubsystems.h"

#include "velumo/core/Logging.h"

namespace velumo {

SubsystemGraphics* create_subsystem_graphics_opengl() {
    error("'", "create_subsystem_graphics_opengl", "' :: ",
          "the OpenGL 3.3 graphics subsystem is not part of this build yet; no graphics subsystem created.");
    return nullptr;
}

} // namespace velumo
