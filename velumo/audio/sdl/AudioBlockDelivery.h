#pragma once
// Audio blocks between the platform's streams, a PAudio's two buffers and
// the sketch's audio hooks, and the error counters.
//
// The unit of work is one block of `buffer_size` frames; each goes through
// the block step: the per-sample hooks (main device `a` only, when the
// setting `audio_per_sample_mode` is 1 or 2: the one setting both switches
// the per-sample forms on and picks one), the movie audio pump,
// then `audioEvent`. A threaded device runs it from a stream callback on the
// platform's audio thread; a main-loop device from `pump_main_loop_devices`.
//
// REAL-TIME BOUNDARY. The two stream callbacks and everything they call run
// on the audio thread: they allocate nothing, log nothing and take no lock
// but the streams' own. Failures there only count (atomic increments);
// `report_audio_errors` prints the counts on the main thread once a second
// (with the xruns, the times a playback device ran dry: see
// take_audio_stream_shortfalls), and once more at shutdown.
// The per-sample forms' once-only warnings are noted there too and printed
// by the main thread's next report step.
#include <atomic>
#include <cstdint>

#include "velumo/platform/PlatformAudio.h"

namespace velumo {

class PAudio;

extern std::atomic<uint32_t> audio_input_read_errors;   // reading an input stream failed
extern std::atomic<uint32_t> audio_input_underruns;     // the output callback read less than a block
extern std::atomic<uint32_t> audio_output_write_errors; // writing a block to an output stream failed
extern std::atomic<uint32_t> audio_xruns;               // a playback device ran dry inside the sound

// Audio thread. Userdata: the device's AudioDeviceStreams record.
void audio_output_stream_callback(void* userdata, platform::AudioStream* stream, int additional_amount,
                                  int total_amount);
void audio_input_stream_callback(void* userdata, platform::AudioStream* stream, int additional_amount,
                                 int total_amount);

// The block step for one device (whichever thread delivers the block).
void run_audio_block_step(PAudio& device);

// Main thread, the two steps of the subsystem's update_loop.
void pump_main_loop_devices();
void report_audio_errors();
// Main thread, at shutdown while the devices still play: whatever the
// counters hold since the last report, so the last second of a run is not
// lost.
void report_audio_errors_at_end();

// Main thread: prints the once-only per-sample warnings the audio thread
// has noted since the last call (report_audio_errors calls it).
void print_noted_audio_warnings();

} // namespace velumo
