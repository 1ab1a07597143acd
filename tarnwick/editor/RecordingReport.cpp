// What the editor says when a recording stops: see RecordingReport.h.
#include "tarnwick/editor/RecordingReport.h"

#include <cmath>
#include <cstdio>

#include "tarnwick/editor/OnScreenText.h"
#include "velumo/core/Logging.h"

namespace tarnwick {

std::string recording_duration_text(uint64_t frames, uint32_t sample_rate) {
    uint64_t seconds = 0;
    if (sample_rate > 0) {
        const float s = static_cast<float>(frames) / static_cast<float>(sample_rate);
        seconds       = std::isfinite(s) && s > 0.0f ? static_cast<uint64_t>(s) : 0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
    return text;
}

void report_recording_stopped(const std::string& path, uint64_t frames_recorded, uint64_t frames_dropped,
                              uint32_t sample_rate) {
    if (frames_dropped > 0) {
        velumo::warning("recording dropped ", frames_dropped, " frames, the disk did not keep up");
    }
    velumo::console("RECORD off: '", path, "' ( ", recording_duration_text(frames_recorded, sample_rate), " )");
    osd_message("RECORD OFF");
}

} // namespace tarnwick
