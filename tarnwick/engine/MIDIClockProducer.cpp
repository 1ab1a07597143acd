// The MIDI clock producer: the delay-locked loop over the callback times and
// the per-sample message rules. The beat it reads is the one of the sample
// before the beat clock advances, so a restart at beat 0 sends Clock 0 on the
// same sample as its Start.
#include "tarnwick/engine/MIDIClockProducer.h"

#include <cmath>
#include <numbers>

#include "tarnwick/engine/MIDIClockTime.h"

namespace tarnwick {

namespace {
// the time base's origin is taken before main, never first on the audio thread
[[maybe_unused]] const bool origin_taken = (clock_now_ms(), midi_clock_producer(), true);
} // namespace

MIDIClockProducer& midi_clock_producer() {
    static MIDIClockProducer producer;
    return producer;
}

void MIDIClockProducer::connect(TarnwickMIDIClockRing* ring, float offset_ms) {
    offset_ms_.store(offset_ms, std::memory_order_relaxed);
    ring_.store(ring, std::memory_order_release);
}

bool MIDIClockProducer::is_open() const {
    const TarnwickMIDIClockRing* ring = ring_.load(std::memory_order_acquire);
    return ring != nullptr && ring->is_enabled();
}

void MIDIClockProducer::begin_buffer(double now_ms, uint32_t frames, uint32_t rate) {
    if (rate == 0) return;
    const double period = static_cast<double>(frames) * 1000.0 / static_cast<double>(rate);
    if (frames != block_frames || static_cast<float>(rate) != block_rate) {
        block_frames   = frames;
        block_rate     = static_cast<float>(rate);
        const double w = std::numbers::pi * period / 1000.0;
        dll_c          = w * w;
        dll_b          = std::numbers::sqrt2 * w;
        dll_t0         = now_ms;
        dll_t1         = now_ms + period;
        dll_period     = period;
    } else {
        const double e = now_ms - dll_t1;
        dll_t0         = dll_t1;
        dll_t1         = dll_t1 + dll_b * e + dll_period;
        dll_period += dll_c * e;
    }
    block_start_sample = sample_counter;
    latency_ms         = 2.0 * period;
}

void MIDIClockProducer::push(uint8_t status, double adjust_ms) {
    TarnwickMIDIClockRing* ring = ring_.load(std::memory_order_acquire);
    if (ring == nullptr) return;
    const double per_sample = dll_t1 > dll_t0 && block_frames > 0 ? (dll_t1 - dll_t0) / block_frames : 0.0;
    const double time = dll_t0 + static_cast<double>(sample_counter - block_start_sample) * per_sample + latency_ms +
                        static_cast<double>(offset_ms_.load(std::memory_order_relaxed)) + adjust_ms;
    ring->push(status, time); // a full ring drops the event
}

void MIDIClockProducer::on_sample(int32_t restart_count, bool playing, double beat, float bpm, uint32_t rate) {
    if (restart_count != seen_restart_count) {
        seen_restart_count = restart_count;
        start_pending      = true;
        last_clock_index   = -1;
    }
    if (playing) {
        if (was_playing && start_pending) push(TarnwickMIDIClockRing::status_stop, -1.0);
        if (!was_playing || start_pending) {
            push(start_pending ? TarnwickMIDIClockRing::status_start : TarnwickMIDIClockRing::status_continue, -1.0);
        }
        start_pending       = false;
        const double clocks = std::floor(24.0 * beat);
        const auto   k      = static_cast<int64_t>(clocks);
        if (k > last_clock_index) {
            push(TarnwickMIDIClockRing::status_clock, 0.0);
            last_clock_index = k; // also when the ring was full: no burst of catch-up clocks
        }
        clock_phase = 24.0 * beat - clocks;
    } else {
        if (was_playing) push(TarnwickMIDIClockRing::status_stop, 0.0);
        const double v =
            static_cast<double>(bpm) * 24.0 / (static_cast<double>(rate) * 60.0) + clock_phase;
        if (v >= 1.0) {
            clock_phase = v - 1.0;
            push(TarnwickMIDIClockRing::status_clock, 0.0);
        } else {
            clock_phase = v;
        }
    }
    sample_counter += 1;
    was_playing = playing;
}

} // namespace tarnwick
