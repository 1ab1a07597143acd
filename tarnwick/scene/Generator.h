#pragma once
// TarnwickGenerator: the base of every sound source of the scene. It owns
// what all kinds share: position, the radius, cutoff, Q and volume records
// through which manipulators act, the low-pass filter and smoothed gain after
// the raw signal, mute, the distance curve listeners apply, the peak for the
// display, and the CONTINUOUS/TRIGGERED playback mode with the bookkeeping
// that turns trigger manipulators into `trigger` and `release` calls.
//
// Threads: `render` (and the `trigger`, `release`, `restart` it or the scene
// calls) runs on the audio thread inside the scene tick, under `scene_mutex`;
// it allocates nothing and waits on nothing. Setters, JSON and
// `sync_draw_state` run on the main thread under the same mutex. `peak` is
// the only value read outside the mutex: the drawing takes it with an atomic
// exchange that leaves 0.
//
// The bit of a trigger manipulator is `id & 63`, so no id gives a negative or
// oversized shift.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/scene/GeneratorFilter.h"
#include "tarnwick/scene/ModulationRecord.h"
#include "tarnwick/scene/TarnwickEntity.h"
#include "velumo/core/Color.h"

namespace tarnwick {

class TarnwickScene;

enum PlaybackMode : int { PLAYBACK_CONTINUOUS = 0, PLAYBACK_TRIGGERED = 1 };
// "CONTINUOUS", "TRIGGERED"
const std::vector<std::string>& playback_mode_names();

enum ModulationTarget : int {
    MODULATION_PITCH  = 0,
    MODULATION_RADIUS = 1,
    MODULATION_CUTOFF = 2,
    MODULATION_VOLUME = 3,
    MODULATION_Q      = 4,
};

// base_text + suffix when both texts are equal, else base_text + "->" + modulated_text + suffix
std::string format_modulated(const std::string& base_text, const std::string& modulated_text,
                             const std::string& suffix);

// The bit a trigger manipulator sets in a generator's trigger mask.
inline uint64_t trigger_bit(int32_t manipulator_id) {
    return uint64_t{1} << (static_cast<uint32_t>(manipulator_id) & 63u);
}

// The fraction of the radius at which the listener weight of this curve is one
// half: 0.5 for a curve near 0, else 1 - (-ln((e^-curve + 1) / 2)) / curve.
float half_weight_fraction(float curve);

class TarnwickGenerator : public TarnwickEntity {
public:
    float            sample_rate; // validated: positive and finite
    Vec3             place;       // the position; JSON stores x and y
    ModulationRecord radius_record{50.0f, 0.0f, 0.25f, 4.0f, 1.0f, false};
    ModulationRecord cutoff_record{22000.0f, 0.0f, 1.0f / 1024.0f, 1024.0f, 1.0f, true};
    ModulationRecord q_record{0.707f, 0.0f, 1.0f / 64.0f, 64.0f, 1.0f, true};
    GeneratorFilter  filter;
    bool             mute = false;
    ModulationRecord volume_record{1.0f, 0.0f, 0.0f, 4.0f, 1.0f, false};
    float            gain       = 1.0f;
    float            curve      = 0.0f; // -10..10
    float            curve_norm = 0.0f; // expm1(-curve)
    int              playback   = PLAYBACK_CONTINUOUS;
    std::atomic<float> peak{0.0f};
    float            drawn_radius          = 0.0f;
    int32_t          trigger_count         = 0;
    int32_t          handled_trigger_count = 0;
    int32_t          release_delay         = 0;
    uint64_t         trigger_mask          = 0;
    uint64_t         handled_trigger_mask  = 0;

    explicit TarnwickGenerator(float rate);
    ~TarnwickGenerator() override;

    // TarnwickEntity
    Vec3*       position() override { return &place; }
    void        set_position(const Vec3& p) override { place = p; }
    float       radius() override { return radius_record.value(); }
    void        set_radius(float r) override { radius_record.base = r; }
    std::string display_name() const override { return ""; }
    int         kind() const override { return KIND_GENERATOR; }
    void        sync_draw_state() override;
    void        save(velumo::JSONObject& out) override;
    void        load(const velumo::JSONObject& in) override;
    void        save_fields(velumo::JSONObject& out) override;
    void        load_fields(const velumo::JSONObject& in) override;

    // the generator's own operations
    virtual float             current_sample() const = 0;
    // current_sample() without the virtual call where the kind keeps the sample
    // in a plain field; listeners read it for every generator on every sample
    float sample_now() const { return sample_field_ != nullptr ? *sample_field_ : current_sample(); }
    virtual void              render();
    virtual ModulationRecord* modulation(int target);
    virtual void              set_playing(bool) {}
    virtual void              begin_block() {}
    virtual void              prepare_caches() {}
    virtual void              restart();
    virtual void              trigger()                      = 0;
    virtual void              release()                      = 0;
    virtual void              reset_playback(bool immediate) = 0;
    // the plane a room holds, ticked from its render; other kinds hold none
    virtual TarnwickScene*    nested_scene() { return nullptr; }

    // A different mode clears the trigger bookkeeping and calls
    // reset_playback(immediate); the same mode again does nothing.
    void set_playback(int mode, bool immediate);

    // curve clamped to -10..10 (NaN is refused), curve_norm follows
    void set_curve(float c);

    // Main thread, from TarnwickScene::prepare_caches: remembers the record
    // of every modulation target, so the tick and the manipulators reach them
    // without a virtual call per target, generator and sample. `modulation`
    // must answer the same record for a target for the generator's whole life.
    void cache_modulation_records();
    // the record of `target`: the remembered one once cached, else `modulation`
    ModulationRecord* modulation_record(int target) {
        if (records_cached_ && target >= 0 && target < modulation_targets) return cached_records_[target];
        return modulation(target);
    }
    // the tick's clearing before the manipulators run: trigger count and mask,
    // and the offset of every record
    void clear_inputs() {
        trigger_count = 0;
        trigger_mask  = 0;
        for (int target = 0; target < modulation_targets; ++target) {
            if (ModulationRecord* record = modulation_record(target)) record->offset = 0.0f;
        }
    }

    // VOLUME, CUTOFF, Q, RADIUS, CURVE, MUTE
    std::vector<TweakParameter> generator_tweak_parameters();
    // PLAYBACK
    TweakParameter playback_tweak_parameter();

protected:
    // The field a kind's current_sample() returns, set by kinds whose
    // current_sample() is final and returns just that field; null for the rest.
    const float* sample_field_ = nullptr;

    // The output stage after the kind's raw sample: filter, gain, peak. A
    // filter whose state is no longer finite (an infinite input from an
    // overflowing room) would stay silent or NaN for ever: it starts again
    // from rest and the sample is silence.
    float output_stage(float x) {
        float filtered = filter.process(x);
        if (!std::isfinite(filter.ic1 + filter.ic2)) {
            filter.ic1 = 0.0f;
            filter.ic2 = 0.0f;
            filtered   = 0.0f;
        }
        const float y = filtered * gain;
        const float magnitude = y < 0.0f ? -y : y;
        if (magnitude > peak.load(std::memory_order_relaxed)) peak.store(magnitude, std::memory_order_relaxed);
        return y;
    }

    // The body every kind draws: the radius ring, the faint unmodulated
    // ring, the dashed half-weight ring and the peak ring in `ring_color`.
    void draw_generator_body(velumo::PGraphics& g, velumo::PackedColor ring_color);
    // its two halves, for a kind whose ring colour depends on the peak (the room)
    void draw_generator_rings(velumo::PGraphics& g);
    void draw_peak_ring(velumo::PGraphics& g, velumo::PackedColor ring_color, float p);

private:
    void update_trigger_bookkeeping();

    static constexpr int modulation_targets = MODULATION_Q + 1;
    ModulationRecord*    cached_records_[modulation_targets] = {};
    bool                 records_cached_                     = false;
};

// The common step of every kind's render, inline because each kind runs it
// first on every sample.
inline void TarnwickGenerator::render() {
    if (playback == PLAYBACK_TRIGGERED) update_trigger_bookkeeping();

    radius_record.update_factor();

    cutoff_record.update_factor();
    float c = cutoff_record.value();
    // written so that NaN ends at the lower bound
    c = !(c >= 10.0f) ? 10.0f : std::min(c, 0.49f * filter.sample_rate);
    if (c != filter.cutoff) {
        filter.cutoff = c;
        filter.compute_coefficients();
    }

    q_record.update_factor();
    float q = q_record.value();
    q       = !(q >= 0.5f) ? 0.5f : std::min(q, 20.0f);
    if (q != filter.q) {
        filter.q = q;
        filter.compute_coefficients();
    }

    volume_record.update_factor();
    gain += (volume_record.value() - gain) * 0.001f;
}

} // namespace tarnwick
