#pragma once
// The audio subsystem over the platform's audio devices ("SDL Audio"). The
// caller owns the record (delete it).
#include "velumo/runtime/Subsystem.h"

namespace velumo {

SubsystemAudio* create_subsystem_audio_sdl();

} // namespace velumo
