#pragma once
// The main audio device's request, filled by the `audio()` forms in
// `settings()` and opened at start-up.
#include "velumo/audio/AudioSettings.h"

namespace velumo {

extern AudioSettings audio_settings;

} // namespace velumo
