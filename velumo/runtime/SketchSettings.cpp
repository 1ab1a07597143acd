// The settings functions: see SketchSettings.h. `profile` lives in Profile.cpp.
#include "velumo/runtime/SketchSettings.h"

#include <cmath>

#include "velumo/core/Logging.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo {

SettingsOnceMessages settings_once_messages;

// Assigning a default-built record puts every flag back to false.
void reset_settings_messages() {
    settings_once_messages = SettingsOnceMessages{};
}

void size(int new_width, int new_height, int renderer_id) {
    // Start-up copies the size of `g` into `width` and `height` once initialised; a later write
    // here would put them out of step with it.
    if (is_initialized()) {
        warning("`size()` must be called before or within `settings()`.");
        return;
    }
    enable_graphics = true;
    renderer        = renderer_id;
    // A size of -1 is stored as it is, and start-up later puts the display's size in its place:
    // size(-1, 600) on a 1920 x 1080 display gives 1920 x 600.
    width           = static_cast<float>(new_width);
    height          = static_cast<float>(new_height);
}

namespace {

// Callers must return on false before they touch `audio_settings`, so that a refused call changes
// nothing.
bool audio_request_allowed() {
    if (is_initialized()) {
        warning("`audio()` must be called before or within `settings()`.");
        return false;
    }
    enable_audio = true;
    return true;
}

void store_audio_format(int input_channels, int output_channels, int sample_rate, int buffer_size, bool threaded) {
    // channel counts are kept in 8 bits, as the device record holds them
    audio_settings.input_channels  = static_cast<int8_t>(input_channels & 0xFF);
    // The low 8 bits are read back as a signed number: 2 stays 2, -1 stays -1, and 258 becomes 2.
    audio_settings.output_channels = static_cast<int8_t>(output_channels & 0xFF);
    audio_settings.sample_rate     = sample_rate;
    audio_settings.buffer_size     = buffer_size;
    audio_settings.threaded        = threaded;
}

} // namespace

void audio(int input_channels, int output_channels, int sample_rate, int buffer_size, int input_device_id,
           int output_device_id, bool threaded) {
    if (!audio_request_allowed()) return;
    store_audio_format(input_channels, output_channels, sample_rate, buffer_size, threaded);
    audio_settings.input_device_id  = input_device_id;
    audio_settings.output_device_id = output_device_id;
}

void audio(int input_channels, int output_channels, int sample_rate, int buffer_size,
           const std::string& input_device_name, const std::string& output_device_name, bool threaded) {
    if (!audio_request_allowed()) return;
    store_audio_format(input_channels, output_channels, sample_rate, buffer_size, threaded);
    // Both ids are overwritten, so no number from an earlier `audio` call remains beside the
    // names.
    audio_settings.input_device_id    = AUDIO_DEVICE_BY_NAME;
    audio_settings.input_device_name  = input_device_name;
    audio_settings.output_device_id   = AUDIO_DEVICE_BY_NAME;
    audio_settings.output_device_name = output_device_name;
}

void audio(const AudioSettings& settings) {
    if (!audio_request_allowed()) return;
    // Replaces the whole record, while the other two forms leave the fields they do not take as
    // they were.
    audio_settings = settings;
}

void frameRate(float fps) {
    // The negated test also catches NaN, for which every comparison is false; `fps <= 0` would let
    // it through.
    if (!(fps > 0.0f) || std::isinf(fps)) {
        frame_interval = 0.0;
        return;
    }
    // Divides in double for a finer interval: 50 gives 0.02.
    frame_interval = 1.0 / static_cast<double>(fps);
}

} // namespace velumo
