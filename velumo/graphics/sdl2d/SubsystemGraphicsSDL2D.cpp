// Placeholder for the SDL 2D graphics subsystem, which is not built yet: it
// creates no record, so start-up falls back to the default graphics path.
// The SDL 2D subsystem replaces this file.
#include "velumo/runtime/BuiltinSubsystems.h"

#include "velumo/core/Logging.h"

namespace velumo {

SubsystemGraphics* create_subsystem_graphics_sdl2d() {
    error("'", "create_subsystem_graphics_sdl2d", "' :: ",
          "the SDL 2D graphics subsystem is not part of this build yet; no graphics subsystem created.");
    return nullptr;
}

} // namespace velumo
