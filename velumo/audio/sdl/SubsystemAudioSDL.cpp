// Placeholder for the audio subsystem, which is not built yet: it creates no
// record, so start-up goes on without audio. The audio subsystem replaces
// this file.
#include "velumo/runtime/BuiltinSubsystems.h"

#include "velumo/core/Logging.h"

namespace velumo {

SubsystemAudio* create_subsystem_audio_sdl() {
    error("'", "create_subsystem_audio_sdl", "' :: ",
          "the audio subsystem is not part of this build yet; no audio subsystem created.");
    return nullptr;
}

} // namespace velumo
