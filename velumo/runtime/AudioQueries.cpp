// Audio queries: see AudioQueries.h.
#include "velumo/runtime/AudioQueries.h"

#include "velumo/audio/PAudio.h"
#include "velumo/core/Logging.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SketchSettings.h"

namespace velumo {

namespace {

// Answers questions about the main audio device by reading the fields of `a` at the moment of the
// call, so nothing is cached here. Each query first hands the helper its own flag from the shared
// `settings_once_messages`, so a warning from one does not silence the others. The helper sets
// that flag only when it has warned, and the warning does not change the answer.
void warn_once_if_early(bool& given, const char* function_name) {
    if (is_initialized() || given) return;
    warning("'", function_name, "' :: ", "only call function after `settings()` e.g in `setup()` or later");
    given = true;
}

} // namespace

int get_audio_sample_rate() {
    warn_once_if_early(settings_once_messages.sample_rate_early, "get_audio_sample_rate");
    return a ? a->sample_rate : 0;
}

int get_audio_buffer_size() {
    warn_once_if_early(settings_once_messages.buffer_size_early, "get_audio_buffer_size");
    return a ? a->buffer_size : 0;
}

uint8_t get_audio_input_channels() {
    warn_once_if_early(settings_once_messages.input_channels_early, "get_audio_input_channels");
    return a ? static_cast<uint8_t>(a->input_channels) : 0;
}

uint8_t get_audio_output_channels() {
    warn_once_if_early(settings_once_messages.output_channels_early, "get_audio_output_channels");
    return a ? static_cast<uint8_t>(a->output_channels) : 0;
}

} // namespace velumo
