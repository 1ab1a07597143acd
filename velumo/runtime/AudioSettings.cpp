// The main audio device's request: see AudioSettings.h.
#include "velumo/runtime/AudioSettings.h"

namespace velumo {

AudioSettings audio_settings;

} // namespace velumo
