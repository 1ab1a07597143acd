#pragma once
// What the editor says when a recording stops: a warning when frames were
// dropped, the file and its duration on the console, and "RECORD OFF" on
// screen. `stop_recording` calls it once the recorder has finished its file.
// Main thread only.
#include <cstdint>
#include <string>

namespace tarnwick {

// "HH:MM:SS" of the whole seconds in frames / rate (single precision, as the
// recorder counts); "00:00:00" for a rate of 0
std::string recording_duration_text(uint64_t frames, uint32_t sample_rate);

void report_recording_stopped(const std::string& path, uint64_t frames_recorded, uint64_t frames_dropped,
                              uint32_t sample_rate);

} // namespace tarnwick
