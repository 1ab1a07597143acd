#pragma once
// The RECORD command's two halves and the frame hook's check on a running
// recording. Main thread only.
//
// A recording's file name is a local time stamp ("2026-12-12_23-05-09.wav",
// then "-2", "-3" ... on a clash) reserved with an exclusive create, so two
// programs recording into one folder in the same second never share a file;
// the take is written into that file from the start (FloatWavWriter).
#include <cstdint>
#include <ctime>
#include <string>

namespace tarnwick {

// RECORD while idle: into the open project's "recordings" folder, or the
// resource folder's while the project was never saved or ships with the
// program (nothing is written into a shipped project; the on-screen line
// then names the folder), at the device's rate.
void start_recording();
// The same at `sample_rate` with the time stamp of `when`.
void start_recording_at(uint32_t sample_rate, std::time_t when);
// Into `folder` at `sample_rate` with the time stamp of `when`, `message`
// on screen once it runs; true when a recording started. A folder it makes
// is synced into its parent first; when that, the folder or the file fails,
// "RECORD FAILED" on screen, the cause in the log, and the folders it made
// are gone again.
bool start_recording_in(const std::string& folder, uint32_t sample_rate, std::time_t when,
                        const std::string& message = "RECORD ON");

// RECORD while recording, and shutdown: finishes the file and reports the
// duration; when a write failed, "RECORD FAILED" with how much of the take
// the shortened file keeps (or that nothing was kept). When only the sync of
// its folder failed, the take is in place: "RECORD FAILED" then says how much
// it holds and that its folder is not synced.
void stop_recording();

// The RECORD command: starts a recording when none runs, else stops it.
void record_command();

// Frame hook: a recording whose writes failed is stopped with a message.
void poll_recording();

} // namespace tarnwick
