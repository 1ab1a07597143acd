// What the editor says when a recording stops: see RecordingReport.h.
#include "tarnwick/editor/RecordingReport.h"

#include <cmath>
#include <cstdio>

#include "tarnwick/editor/OnScreenText.h"
#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TextUtils.h"

namespace tarnwick {

namespace {

// Formats a take's length and reports its end, by one of two routes. Normally the lines go
// straight to the console and the screen. After a stop signal the sentence is parked in this
// string instead, until take_a_stop_finished collects it.
std::string finished_by_stop; // what the stop's line says of the take, until it is said

} // namespace

std::string recording_duration_text(uint64_t frames, uint32_t sample_rate) {
    uint64_t seconds = 0;
    if (sample_rate > 0) {
        const float s = static_cast<float>(frames) / static_cast<float>(sample_rate);
        // Converting a non-finite or out-of-range float to an integer is undefined, hence the
        // test; the cast drops the fraction, so 72000 frames at 48000 give 1.5 and then 1 second.
        seconds       = std::isfinite(s) && s > 0.0f ? static_cast<uint64_t>(s) : 0;
    }
    char text[64];
    // 3725 seconds give 01:02:05. Two digits are only the minimum width, so 100 hours print as
    // 100:00:00.
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
    return text;
}

void report_recording_stopped(const std::string& path, uint64_t frames_recorded, uint64_t frames_dropped,
                              uint32_t sample_rate) {
    const std::string duration = recording_duration_text(frames_recorded, sample_rate);
    if (velumo::stop_signal() != 0) {
        // Assigned, not appended: a sentence nobody has collected yet is replaced.
        finished_by_stop = "the take '" + velumo::one_line_name(path) + "' is finished ( " + duration;
        if (frames_dropped > 0)
            finished_by_stop += ", " + std::to_string(frames_dropped) + " frames dropped: the disk did not keep up";
        finished_by_stop += " )";
        return;
    }
    if (frames_dropped > 0) {
        velumo::warning("recording dropped ", frames_dropped, " frames, the disk did not keep up");
    }
    velumo::console("RECORD off: '", velumo::one_line_name(path), "' ( ", duration, " )");
    osd_message("RECORD OFF");
}

std::string take_a_stop_finished() {
    std::string take;
    // The swap hands the text out and empties the store in one go, so a second call returns "".
    take.swap(finished_by_stop);
    return take;
}

} // namespace tarnwick
