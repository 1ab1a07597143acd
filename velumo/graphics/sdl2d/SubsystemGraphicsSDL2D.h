#pragma once
// The SDL 2D graphics subsystem (renderer id RENDERER_SDL_2D). The caller
// owns the record (delete it).
#include "velumo/runtime/Subsystem.h"

namespace velumo {

SubsystemGraphics* create_subsystem_graphics_sdl2d();

} // namespace velumo
