#pragma once
// What the editor says when a recording stops: a warning when frames were
// dropped, the file and its duration on the console, and "RECORD OFF" on
// screen. `stop_recording` calls it once the recorder has finished its file.
// A take that a stop signal finished says none of it: the stop's own line
// names it (tarnwick/app/StoppedRun.h), so that a stop leaves one line.
// Main thread only.
#include <cstdint>
#include <string>

namespace tarnwick {

// "HH:MM:SS" of the whole seconds in frames / rate (single precision, as the
// recorder counts); "00:00:00" for a rate of 0
std::string recording_duration_text(uint64_t frames, uint32_t sample_rate);

void report_recording_stopped(const std::string& path, uint64_t frames_recorded, uint64_t frames_dropped,
                              uint32_t sample_rate);

// "the take '<path>' is finished ( 00:00:01 )" for the take a stop finished
// since the last call, with the frames it dropped; else "".
std::string take_a_stop_finished();

} // namespace tarnwick
