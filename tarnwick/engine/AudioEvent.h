#pragma once
// The application's audio hook body: one device buffer from the underrun
// check through the chunked render under `scene_mutex` to the device output.
// The sketch's `audioEvent` calls `audio_event`.
//
// Audio thread (the contract is in AudioBlock.h): the scratch buffers grow
// only when a device buffer is longer than any before, which `setup` avoids
// by sizing them with `prepare_audio_buffers`; nothing else allocates.
#include <atomic>
#include <cstdint>

namespace velumo {
class PAudio;
}

namespace tarnwick {

class TarnwickRecordingRing;

// read by the INFO overlay and the benchmark from any thread
extern std::atomic<int32_t> underrun_count;
extern std::atomic<int64_t> last_underrun_ms; // steady clock, milliseconds

// Counts a callback as an underrun when it arrives more than one buffer period
// later than the least lag seen over the current and the previous 10-second
// window. Audio thread only.
struct UnderrunDetector {
    bool     audio_started    = false;
    uint64_t audio_start_ns   = 0;
    uint64_t frames_delivered = 0;
    double   lag_window_start = 0.0;
    double   lag_min_current  = 0.0;
    double   lag_min_previous = 0.0;

    // one device buffer of `frames` at `rate`, called back at `now_ns`;
    // true (and the counters updated) on an underrun
    bool on_buffer(uint64_t now_ns, uint32_t frames, uint32_t rate);
};

// Main thread, before audio starts: the ring every rendered buffer is fed
// into (unswapped, left first) while it records; null feeds nothing.
void connect_recording_ring(TarnwickRecordingRing* ring);

// Main thread, before audio starts: room for buffers of `frames`.
void prepare_audio_buffers(uint32_t frames);

// one device buffer; `swap_stereo` puts the right channel first in the output
void audio_event(velumo::PAudio& device, bool swap_stereo);

} // namespace tarnwick
