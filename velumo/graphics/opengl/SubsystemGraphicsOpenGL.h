#pragma once
// The OpenGL 3.3 core graphics subsystem: the main window, its context and
// frame pacing. The caller owns the record (delete it).
#include "velumo/runtime/Subsystem.h"

namespace velumo {

SubsystemGraphics* create_subsystem_graphics_opengl();

} // namespace velumo
