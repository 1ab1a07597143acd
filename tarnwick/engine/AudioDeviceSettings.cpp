// The requested audio device settings, at their defaults.
#include "tarnwick/engine/AudioDeviceSettings.h"

namespace tarnwick {

int audio_sample_rate = -1;
int audio_buffer_size = -1;

} // namespace tarnwick
