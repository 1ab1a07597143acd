#pragma once
// The audio side of MIDI clock out: which real-time message goes into the
// clock ring at which sample, and the time stamp it carries.
//
// The device calls back in bursts, so the time of a sample is not "now":
// a second-order delay-locked loop (bandwidth 0.5 Hz) smooths the callback
// times into a steady block start and block end, and an event of sample n
// of the buffer is stamped block start + n x (block length / frames), plus
// twice the buffer period of latency and the user's offset. Start, Continue
// and the Stop before a Start go out 1 ms early so the instrument has them
// before the first Clock. While the transport is stopped the clock keeps
// running at the current tempo from the phase at which it stopped.
//
// Threads: `connect` runs on the main thread while the ring's gate is
// closed; everything else runs on the audio thread (from `audio_event` and,
// under `scene_mutex`, from `render_audio_block`) and allocates, logs and
// waits on nothing. The ring itself is the lock-free exchange with the
// sender thread.
#include <atomic>
#include <cstdint>

#include "tarnwick/engine/MIDIClockRing.h"

namespace tarnwick {

// the producer's own state, all of it audio thread only
struct MIDIClockState {
    uint64_t sample_counter     = 0; // samples rendered while open
    uint64_t block_start_sample = 0; // sample_counter at the start of this buffer
    uint32_t block_frames       = 0; // the buffer length and rate the loop was set up for
    float    block_rate         = 0.0f;
    double   dll_t0             = 0.0; // smoothed start and end of this buffer, ms
    double   dll_t1             = 0.0;
    double   dll_period         = 0.0;
    double   dll_b              = 0.0;
    double   dll_c              = 0.0;
    double   latency_ms         = 0.0;
    int32_t  seen_restart_count = 0;
    bool     start_pending      = true; // the first start after launch is a Start, not a Continue
    bool     was_playing        = false;
    int64_t  last_clock_index   = -1;
    double   clock_phase        = 0.0;
};

class MIDIClockProducer : public MIDIClockState {
public:
    // Main thread, before the ring's gate opens: the ring the audio thread
    // fills (null: none) and the offset added to every time stamp.
    void connect(TarnwickMIDIClockRing* ring, float offset_ms);

    // the ring is connected and its gate is open
    bool is_open() const;

    // Once per device buffer while open: the loop's step from the callback
    // time `now_ms` (the clock-out time base), the buffer length and rate.
    void begin_buffer(double now_ms, uint32_t frames, uint32_t rate);

    // Once per rendered sample while open, after the scene tick and before
    // the beat clock advances: the messages this sample calls for.
    void on_sample(int32_t restart_count, bool playing, double beat, float bpm, uint32_t rate);

    // Main thread, while the gate is closed: the state of a fresh launch.
    void reset() { static_cast<MIDIClockState&>(*this) = MIDIClockState{}; }

private:
    void push(uint8_t status, double adjust_ms);

    std::atomic<TarnwickMIDIClockRing*> ring_{nullptr};
    std::atomic<float>                  offset_ms_{0.0f};
};

// the one producer of the process
MIDIClockProducer& midi_clock_producer();

} // namespace tarnwick
