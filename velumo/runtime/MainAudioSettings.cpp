// The main audio device's request: see MainAudioSettings.h.
#include "velumo/runtime/MainAudioSettings.h"

namespace velumo {

AudioSettings audio_settings;

} // namespace velumo
