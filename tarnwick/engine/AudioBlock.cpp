// The per-sample loop of the audio path and the device output. The contract
// of the audio thread is written in AudioBlock.h.
//
// The beat is computed from a sample count since the last rebase rather than
// summed, so it does not drift; a tempo or rate change rebases it at the
// current beat.
#include "tarnwick/engine/AudioBlock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "tarnwick/engine/MIDIClockProducer.h"
#include "tarnwick/engine/MasterEffect.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "velumo/audio/AudioBuffers.h"
#include "velumo/core/Logging.h"

namespace tarnwick {

AudioLoopState& audio_loop_state() {
    static AudioLoopState state;
    return state;
}

namespace {

// built before main, so the audio thread never runs a first-use initialisation
[[maybe_unused]] const bool built_before_main = (audio_loop_state(), true);

std::atomic<bool> bad_rate_warned{false};

uint64_t now_ns() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// ALIGN waits for a clock step (1/24 beat) while playing, so the restart lands on the MIDI grid
void carry_out_align(AudioLoopState& s, TransportClock& clock) {
    if (!s.align_requested) return;
    const bool crossed = std::floor(24.0 * clock.beat) != std::floor(24.0 * clock.previous_beat);
    if (s.playing && !crossed) return;
    s.align_requested   = false;
    clock.restart_count = static_cast<int32_t>(static_cast<uint32_t>(clock.restart_count) + 1u);
    clock.base_beat          = 0.0;
    clock.samples_since_base = 0;
    clock.beat               = 0.0;
    clock.previous_beat      = -1.0;
    if (s.root_scene != nullptr) s.root_scene->restart_transporters();
}

void advance_beat(const AudioLoopState& s, TransportClock& clock, float bpm, float rate) {
    if (bpm != clock.last_bpm || rate != clock.last_rate) {
        clock.last_bpm           = bpm;
        clock.last_rate          = rate;
        clock.samples_since_base = 0;
        clock.base_beat          = clock.beat;
    }
    if (!s.playing) return;
    clock.samples_since_base += 1;
    clock.previous_beat = clock.beat;
    clock.beat          = clock.base_beat + static_cast<double>(bpm) * static_cast<double>(clock.samples_since_base) /
                                       (static_cast<double>(rate) * 60.0);
}

// The master gain and the clamp to -1..1. A value that is not finite is
// heard as silence: NaN passes std::clamp, and once inside the reverb's
// combs it would recirculate for good, so nothing but finite values in
// -1..1 ever reaches the reverb or the device.
float master_stage(float x, float master) {
    const float y = x * master;
    return std::isfinite(y) ? std::clamp(y, -1.0f, 1.0f) : 0.0f;
}

void record_peak(AudioLoopState& s, float l, float r, int32_t slot_length) {
    s.peak_count += 1;
    s.peak_current = std::max({s.peak_current, std::fabs(l), std::fabs(r)});
    if (s.peak_count < slot_length) return;
    s.output_peaks[s.peak_write_index % output_peak_slots] = s.peak_current;
    s.peak_write_index = (s.peak_write_index + 1) % output_peak_slots;
    s.peak_current     = 0.0f;
    s.peak_count       = 0;
}

} // namespace

void begin_audio_buffer() {
    AudioLoopState&               s  = audio_loop_state();
    const TarnwickGlobalSettings& gs = global_settings();
    if (s.master_reverb != nullptr) {
        s.master_reverb->set_targets(std::clamp(gs.reverb_wet, 0.0f, 1.0f), std::clamp(gs.reverb_room, 0.0f, 1.0f),
                                     std::clamp(gs.reverb_damp, 0.0f, 1.0f));
    }
    if (s.root_scene != nullptr) s.root_scene->begin_block();
}

void render_audio_block(float* left, float* right, uint32_t frames, uint32_t sample_rate, uint64_t* stage_ns) {
    if (frames == 0) return;
    if (sample_rate == 0) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        if (!bad_rate_warned.exchange(true)) velumo::warning("render_audio_block: sample rate 0, rendering silence");
        return;
    }
    AudioLoopState& s     = audio_loop_state();
    TransportClock& clock = transport_clock();
    const float     rate  = static_cast<float>(sample_rate);
    // one slot of the peak history holds 1/384 s, the whole history 1/8 s
    const int32_t slot_length = std::max(1, static_cast<int32_t>(0.125f * rate / output_peak_slots));
    const float   bpm         = global_settings().bpm;
    const float   master      = global_settings().master;
    MIDIClockProducer& midi      = midi_clock_producer();
    const bool         midi_open = midi.is_open();

    for (uint32_t i = 0; i < frames; ++i) {
        uint64_t* stage = i % 16 == 0 ? stage_ns : nullptr;
        carry_out_align(s, clock);

        float l = 0.0f, r = 0.0f, mono = 0.0f;
        if (s.root_scene != nullptr) s.root_scene->tick(s.playing, l, r, mono, stage);

        if (midi_open) midi.on_sample(clock.restart_count, s.playing, clock.beat, bpm, sample_rate);
        advance_beat(s, clock, bpm, rate);

        if (s.solo && s.current_scene != nullptr && s.current_scene != s.root_scene) {
            l = s.current_scene->last_left;
            r = s.current_scene->last_right;
        }
        l = master_stage(l, master);
        r = master_stage(r, master);

        if (s.master_reverb != nullptr) {
            const uint64_t t0 = stage != nullptr ? now_ns() : 0;
            s.master_reverb->process(l, r);
            if (stage != nullptr) {
                const uint64_t t1 = now_ns();
                stage[4] += t1 > t0 ? t1 - t0 : 0;
            }
        }
        left[i]  = l;
        right[i] = r;
        record_peak(s, l, r, slot_length);
    }
}

void write_device_output(const float* left, const float* right, uint32_t frames, int channels, bool swap_stereo,
                         float* out) {
    if (out == nullptr) return;
    if (channels == 2) {
        if (swap_stereo) {
            velumo::interleave_stereo(right, left, out, frames);
        } else {
            velumo::interleave_stereo(left, right, out, frames);
        }
    } else if (channels == 1) {
        for (uint32_t j = 0; j < frames; ++j) out[j] = (left[j] + right[j]) * 0.5f;
    }
}

} // namespace tarnwick
