#pragma once
// The offline render (`--render-offline <project>`): the project's audio
// rendered block after block through the live path's `render_audio_block`,
// on the calling thread, with no audio device, no window and no scene mutex,
// as fast as the machine allows; optionally into a 32-bit float stereo WAV
// (`--out`), then the benchmark report (mode "offline").
//
// It runs inside the `arguments` hook, before any other thread exists, and
// ends the process there. The work is in `render_offline`, which returns the
// exit status instead of exiting, so it can be tested in-process; it leaves
// the process as it found it (scene emptied, samples and reverb freed).
//
// Every failure is an error line and status 1 with no file left under the
// `--out` name: an unopenable project, an unwritable or folder `--out`, a
// failed write or finish of the WAV, and a report file that cannot be
// written (a script that asked for it would otherwise read a stale one).
//
// A stop signal (velumo/core/StopSignals.h) stops it between
// two blocks, while it loads the project's samples, in a wait for a FIFO's
// reader and in a write into a stream whose reader stopped reading: the
// unfinished file is dropped, one line says the render was stopped and what
// was left (nothing written; a stream cut short; a WAV without its report),
// and the status is the signal's (129, 130, 143). A death (SIGKILL or any
// signal that is no stop) leaves nothing either: the WAV and the report have
// no name until they are whole (FloatWavWriter, velumo::write_output_file).
#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick {

// opens the project at the path into the running state; false when it failed
using ProjectOpener = std::function<bool(const std::string&)>;

// Renders `benchmark.project` for `benchmark.seconds`. `sample_rate` and
// `buffer_size` are the start-up globals: -1 (or any value below 1) becomes
// 44100 and 1024, written back so that loading the project uses the render
// rate. Returns the process exit status.
int render_offline(int& sample_rate, int& buffer_size, const ProjectOpener& open);

// What the `arguments` hook runs once the options are in `benchmark`:
// render_offline over the start-up globals `audio_sample_rate` and
// `audio_buffer_size`, opening the project with `open_project`. The hook
// ends the process with the returned status.
int run_offline_render();

// the number of blocks that cover `seconds` at `rate`: ceil(rate x seconds / block)
// in single precision; 0 for a length that is not a positive finite number
uint64_t offline_block_count(uint32_t rate, float seconds, uint32_t block);

} // namespace tarnwick
