#pragma once
// TarnwickListener: the mono listener. Once per sample it sums every
// generator's current sample weighted by how far the listener stands inside
// that generator's radius, and scales the sum by its gliding volume.
//
// Weights are recomputed every 32nd sample and glide (0.001 per sample) in
// between. The caches are flat vectors indexed by generator id, sized on the
// main thread by `prepare_caches`; an id the caches do not cover (checked as
// unsigned, so a negative id is never an index) bypasses them and is weighed
// afresh each sample. `listen` allocates nothing: lines go only into reserved
// capacity.
//
// Threads: `listen` on the audio thread under `scene_mutex`;
// `sync_draw_state` copies the audio-side state under the same mutex, and
// `draw` reads only those copies.
#include <memory>
#include <span>
#include <vector>

#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/ReachLine.h"
#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

class TarnwickGenerator;

// a scene's generator list as the listeners read it (an empty entry is skipped)
using GeneratorList = std::span<const std::unique_ptr<TarnwickGenerator>>;

constexpr int   listener_refresh_interval = 32;
constexpr float listener_radius           = 48.0f;

class TarnwickListener : public TarnwickEntity {
public:
    Vec3                   place;
    float                  peak            = 0.0f; // since the start of the audio block
    float                  volume          = 1.0f; // 0..4
    float                  smoothed_volume = 1.0f;
    bool                   mute            = false;
    float                  smoothing       = 0.001f;
    std::vector<float>     smoothed_weights; // by generator id
    std::vector<float>     target_weights;   // by generator id
    int                    refresh_counter = 0;
    std::vector<ReachLine> live_lines;  // audio thread; capacity from prepare_caches
    std::vector<ReachLine> drawn_lines; // main thread copy
    float                  drawn_peak = 0.0f;

    TarnwickListener();
    ~TarnwickListener() override;

    void        draw(velumo::PGraphics& g) override;
    Vec3*       position() override { return &place; }
    void        set_position(const Vec3& p) override { place = p; }
    float       radius() override { return listener_radius; }
    void        set_radius(float) override {}
    std::string type_id() const override { return "listener"; }
    std::string display_name() const override { return "Listener"; }
    int         kind() const override { return KIND_LISTENER; }
    void        sync_draw_state() override;
    std::vector<TweakParameter> get_tweak_parameters() override;
    void        save(velumo::JSONObject& out) override;
    void        load(const velumo::JSONObject& in) override;
    void        save_fields(velumo::JSONObject& out) override;
    void        load_fields(const velumo::JSONObject& in) override;

    virtual bool is_stereo() const { return false; }
    // main thread, after every structural change: covers ids 0..largest_generator_id
    virtual void prepare_caches(int largest_generator_id);
    // audio thread, once per sample; left and right are 0 on entry
    virtual void listen(GeneratorList generators, float& left, float& right);

    // volume clamped to 0..4 (NaN refused); the smoothed volume glides after it
    void set_volume(float v);

protected:
    // advances the refresh counter; true on a refresh sample (the live lines are then emptied)
    bool advance_refresh();
    // the contribution of one generator, with its weight glided or (uncached) fresh
    float contribution(TarnwickGenerator& generator, bool refresh);
    // the volume's glide towards its target (0 while muted)
    void glide_volume();
    // how many cache entries `largest_generator_id` needs (0 for a negative id)
    static size_t cache_length(int largest_generator_id);
};

// The two per-generator steps both listeners run on every sample, inline so
// that the stereo listener's loop does not call across files for each one.
inline bool TarnwickListener::advance_refresh() {
    const int old   = refresh_counter;
    refresh_counter = (old + 1) % listener_refresh_interval;
    if (old != 0) return false;
    live_lines.clear(); // keeps its storage
    return true;
}

inline float TarnwickListener::contribution(TarnwickGenerator& generator, bool refresh) {
    const auto index  = static_cast<uint32_t>(generator.id);
    const bool cached = index < smoothed_weights.size() && index < target_weights.size();
    float      weight = 0.0f;
    if (!cached || refresh) {
        weight = reach_weight(generator, place);
        if (weight > 0.0f && live_lines.size() < live_lines.capacity()) {
            live_lines.push_back({generator.place.x, generator.place.y, generator.place.z, weight});
        }
    }
    if (!cached) return generator.sample_now() * weight;
    if (refresh) target_weights[index] = weight;
    float& smoothed = smoothed_weights[index];
    smoothed        = (1.0f - smoothing) * smoothed + smoothing * target_weights[index];
    return generator.sample_now() * smoothed;
}

} // namespace tarnwick
