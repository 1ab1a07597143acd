#pragma once
// What the command line asks of the audio device, before `settings` opens it:
// -1 leaves the choice to the device. Project loading resamples the sample
// library to the requested rate and an offline render uses both. Main thread
// only.
namespace tarnwick {

extern int audio_sample_rate;
extern int audio_buffer_size;

} // namespace tarnwick
