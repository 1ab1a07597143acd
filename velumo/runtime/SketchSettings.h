#pragma once
// The settings functions a sketch calls in `settings()`: `size`, the three
// forms of `audio`, `frameRate` and `profile`.
//
// `size` and `audio` switch their subsystem on through the enabling
// setting's setter, so after the lock that part is refused with the usual
// warning while the size, renderer id or audio fields are still stored
// (start-up reads them until the framework is initialised). Once
// initialised, both refuse entirely.
#include <string>

#include "velumo/runtime/MainAudioSettings.h"
#include "velumo/runtime/RendererIds.h"

namespace velumo {

class PGraphics;

void size(int width, int height, int renderer_id = -1);

void audio(int input_channels, int output_channels, int sample_rate, int buffer_size, int input_device_id,
           int output_device_id, bool threaded);
void audio(int input_channels, int output_channels, int sample_rate, int buffer_size,
           const std::string& input_device_name, const std::string& output_device_name, bool threaded);
void audio(const AudioSettings& settings);

// Sets the target frame interval to 1 / fps. A value that is not above 0
// (or not a number) means "no pacing": the interval becomes 0 and every turn
// draws, so no negative or infinite interval reaches the frame loop.
void frameRate(float fps);

// HEADLESS in `settings()`; PROFILE_2D or PROFILE_3D once `g` exists.
void profile(unsigned kind);
// The 2D or 3D render profile applied to the given graphics instead of `g`;
// any other kind, or null, does nothing.
void profile(unsigned kind, PGraphics* graphics);

// The once-only messages of this file and of the audio queries.
struct SettingsOnceMessages {
    bool headless_after_lock   = false;
    bool profile_without_g     = false;
    bool sample_rate_early     = false;
    bool buffer_size_early     = false;
    bool input_channels_early  = false;
    bool output_channels_early = false;
};
extern SettingsOnceMessages settings_once_messages;
void reset_settings_messages();

} // namespace velumo
