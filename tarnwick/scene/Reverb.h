#pragma once
// TarnwickReverb: the stereo reverb on the master output, Freeverb's network
// of eight lowpass-feedback combs per channel into four series allpasses, fed
// by one mono input, with wet, room and damp controls that slew to targets.
//
// Every delay line reads after it writes and the read is used at the next
// sample, so a line of length N sounds N samples (combs) or N + 1 samples
// (each allpass) after its input. All 24 lines share one unsigned 32-bit write
// position and power-of-two rings indexed by masking; each ring size divides
// 2^32, so the position's wrap is seamless. The whole state (about 150 KB) is
// one object, allocated once by its owner; `process` allocates nothing and runs
// under `scene_mutex` on the audio thread.
#include <algorithm>
#include <array>
#include <cstdint>

namespace tarnwick {

// A control that moves toward `target` by at most `step` per sample and lands
// exactly on it. A target that compares neither above nor below (NaN) holds.
struct SmoothedParameter {
    float current;
    float step;
    float target;

    void glide() {
        if (target > current) {
            current = std::min(current + step, target);
        } else if (target < current) {
            current = std::max(current - step, target);
        }
    }
};

class TarnwickReverb {
public:
    struct Frame {
        float left;
        float right;
    };

    static constexpr int      combs_per_channel     = 8;
    static constexpr int      allpasses_per_channel = 4;
    static constexpr uint32_t comb_ring_size        = 2048;
    static constexpr uint32_t allpass_ring_space    = 1024 + 512 + 512 + 256; // per channel
    static constexpr uint32_t stereo_spread         = 23; // right delays are this much longer

    // left channel's delays; the right's add `stereo_spread`
    static constexpr std::array<uint32_t, combs_per_channel>     comb_delays{1116, 1188, 1277, 1356,
                                                                             1422, 1491, 1557, 1617};
    static constexpr std::array<uint32_t, allpasses_per_channel> allpass_delays{556, 441, 341, 225};
    static constexpr std::array<uint32_t, allpasses_per_channel> allpass_ring_sizes{1024, 512, 512, 256};
    // where each allpass's ring starts inside its channel's allpass space
    static constexpr std::array<uint32_t, allpasses_per_channel> allpass_ring_offsets{0, 1024, 1536, 2048};

    SmoothedParameter damp{0.5f, 0.01f, 0.5f};
    SmoothedParameter room{0.5f, 0.01f, 0.5f};
    SmoothedParameter wet{0.3333f, 0.01f, 0.3333f};
    uint32_t          position = 0;

    // per line, left channel first
    std::array<float, 2 * combs_per_channel>     comb_last{};
    std::array<float, 2 * combs_per_channel>     comb_store{};
    std::array<float, 2 * allpasses_per_channel> allpass_last{};

    std::array<std::array<float, comb_ring_size>, 2 * combs_per_channel> comb_rings{};
    std::array<std::array<float, allpass_ring_space>, 2>                 allpass_rings{};

    // Every delay line and filter memory back to silence; the controls keep
    // their values. Allocates nothing.
    void clear_lines() {
        comb_last.fill(0.0f);
        comb_store.fill(0.0f);
        allpass_last.fill(0.0f);
        for (auto& ring : comb_rings) ring.fill(0.0f);
        for (auto& ring : allpass_rings) ring.fill(0.0f);
    }

    // One stereo sample. Inputs are expected in -1..1; the outputs are not
    // clamped and may leave that range.
    Frame process(float left, float right) {
        damp.glide();
        room.glide();
        wet.glide();
        const float damping  = damp.current * 0.4f;
        const float feedback = room.current * 0.28f + 0.7f;
        const float dry      = 1.0f - wet.current;
        const float input    = (left + right) * 0.015f;

        float channel_out[2];
        for (uint32_t ch = 0; ch < 2; ++ch) {
            float sum = 0.0f;
            for (uint32_t k = 0; k < combs_per_channel; ++k) {
                const uint32_t line  = ch * combs_per_channel + k;
                const uint32_t delay = comb_delays[k] + ch * stereo_spread;
                auto&          ring  = comb_rings[line];
                comb_store[line]     = comb_last[line] * (1.0f - damping) + comb_store[line] * damping;
                ring[position & (comb_ring_size - 1)] = input + comb_store[line] * feedback;
                comb_last[line]                       = ring[(position - delay) & (comb_ring_size - 1)];
                sum += comb_last[line];
            }
            float x = sum;
            for (uint32_t k = 0; k < allpasses_per_channel; ++k) {
                const uint32_t line   = ch * allpasses_per_channel + k;
                const uint32_t delay  = allpass_delays[k] + ch * stereo_spread;
                const uint32_t mask   = allpass_ring_sizes[k] - 1;
                float*         ring   = allpass_rings[ch].data() + allpass_ring_offsets[k];
                const float    before = allpass_last[line];
                ring[position & mask] = x + 0.5f * before;
                allpass_last[line]    = ring[(position - delay) & mask];
                x                     = before - x;
            }
            channel_out[ch] = x;
        }
        position += 1;
        return {channel_out[0] * wet.current + left * dry, channel_out[1] * wet.current + right * dry};
    }
};

static_assert(TarnwickReverb::comb_delays.back() + TarnwickReverb::stereo_spread < TarnwickReverb::comb_ring_size);
static_assert([] {
    for (int k = 0; k < TarnwickReverb::allpasses_per_channel; ++k) {
        const uint32_t size = TarnwickReverb::allpass_ring_sizes[k];
        if ((size & (size - 1)) != 0) return false;
        if (TarnwickReverb::allpass_delays[k] + TarnwickReverb::stereo_spread >= size) return false;
    }
    return true;
}());
static_assert(TarnwickReverb::allpass_ring_offsets.back() + TarnwickReverb::allpass_ring_sizes.back() ==
              TarnwickReverb::allpass_ring_space);

} // namespace tarnwick
