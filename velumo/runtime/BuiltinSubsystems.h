#pragma once
// The subsystems that come with the framework, as start-up creates them when
// the sketch installs none of its own. Each back end defines its creator in
// its own folder (graphics/opengl, graphics/sdl2d, audio/sdl), which sits
// above the runtime: the runtime only names the creators here, so it never
// includes a back end. The caller owns the record (delete it).
#include <string>

#include "velumo/runtime/Subsystem.h"

namespace velumo {

SubsystemGraphics* create_subsystem_graphics_opengl(); // OpenGL 3.3 core: main window, context, frame pacing
SubsystemGraphics* create_subsystem_graphics_sdl2d();  // the platform's 2D renderer
SubsystemAudio*    create_subsystem_audio_sdl();       // the platform's audio devices

// The OBJ export graphics (graphics/obj): needs no graphics subsystem, and
// writes `file_name` at each endDraw. The caller owns it.
class PGraphics;
PGraphics* create_graphics_obj(int width, int height, const std::string& file_name);

} // namespace velumo
