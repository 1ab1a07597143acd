#pragma once
// TarnwickListenerStereo: a listener that faces a direction and spreads each
// generator between left and right with a constant-power pan by the angle at
// which the generator lies.
//
// The orientation follows the listener's own motion: steps of at least
// `min_step` go into a ring of 16, and the newest steps summed over
// `averaging_length` of path give the direction (snapped to 45 degrees when
// the global SNAP is on and the step is at least half the GRID). A user move
// (`move_to`) empties the ring, so dragging never turns the listener; only
// being carried does. Pans are cached and glided like the weights.
//
// The cosine and sine of a cached pan are kept with the pan they belong to:
// a glided pan stops changing once it has reached its target to within
// rounding, so a listener and generator that stand still cost no sincos per
// sample, and the sums are the very same floats as when computed afresh.
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "tarnwick/scene/Listener.h"

namespace tarnwick {

constexpr size_t motion_ring_size = 16;

class TarnwickListenerStereo : public TarnwickListener {
public:
    std::array<Vec3, motion_ring_size> motion_ring{};
    uint64_t           ring_index = 0;
    Vec3               orientation{0.0f, -1.0f, 0.0f}; // up on screen
    Vec3               drawn_orientation{0.0f, -1.0f, 0.0f};
    Vec3               previous_position;
    bool               has_previous_position = false;
    uint64_t           ring_count            = 0;
    float              min_step              = 1.0f;
    float              averaging_length      = 16.0f;
    std::vector<float> smoothed_pans; // by generator id, -1 left .. +1 right
    std::vector<float> target_pans;

    TarnwickListenerStereo() = default;
    ~TarnwickListenerStereo() override;

    void        draw(velumo::PGraphics& g) override;
    void        move_to(const Vec3& p) override;
    std::string type_id() const override { return "listener_stereo"; }
    std::string display_name() const override { return "Listener (Stereo)"; }
    void        sync_draw_state() override;
    std::vector<TweakParameter> get_tweak_parameters() override;
    void        save(velumo::JSONObject& out) override;
    void        load(const velumo::JSONObject& in) override;

    bool is_stereo() const override { return true; }
    void prepare_caches(int largest_generator_id) override;
    void listen(GeneratorList generators, float& left, float& right) override;

    // degrees clockwise on screen from "up", in [0, 360)
    float orientation_degrees() const;
    // any finite angle, wrapped into [0, 360) (NaN and infinities are refused)
    void set_orientation_degrees(float degrees);

private:
    // the pan a pair's cosine and sine were computed for (NaN: none yet)
    struct PanGains {
        float pan   = std::numeric_limits<float>::quiet_NaN();
        float left  = 0.0f;
        float right = 0.0f;
    };
    std::vector<PanGains> pan_gains_; // by generator id, sized with the pans

    void follow_motion();
    // one generator the flat caches do not cover, by the general per-generator steps
    void left_right_uncached(TarnwickGenerator& generator, bool refresh, float& left, float& right);
};

// sin of the angle from the facing direction (ox, oy) to the offset (dx, dy):
// +1 to the right, -1 to the left, 0 ahead, behind or at distance 0
float pan_towards(float dx, float dy, float ox, float oy);

} // namespace tarnwick
