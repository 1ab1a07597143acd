#pragma once
// TarnwickGeneratorSampler: a generator that plays a section of a sample,
// looped with a crossfade at the seam (CONTINUOUS) or once per trigger
// (TRIGGERED), at SPEED times a pitch factor that manipulators modulate.
//
// The player is the framework's SamplerT: this class only configures it
// (section from the IN/OUT fractions, 2 ms edge fades, loop region from the
// crossfade) and steps it once per sample. A change of action while the
// player sounds (stop, restart, loop) waits in `pending_action` behind a
// 5 ms linear fade-out, so nothing clicks.
//
// Safety against hostile values: the rate handed to the player is finite
// and within +-max_sampler_rate, and the section fractions stay within 0..1,
// so the player's read index, which it clamps to the section, cannot leave
// the sample.
//
// Threads: `render` (and `trigger`, `restart`, the player's `finished`
// notice) runs on the audio thread inside the scene tick under
// `scene_mutex`; it allocates nothing. Everything else runs on the main
// thread while it holds `scene_mutex`. That is also what makes a player
// replacement safe: `install_player` deletes the old player (and any data it
// owns) while the audio thread is outside the tick and cannot be reading it.
// Derived generators that build a player slowly (speech) build it first,
// without the lock, and take the lock only around `install_player`. A
// player from the sample list borrows the list's array; the list is freed
// only after every generator got its replacement (SampleLookup.h).
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/scene/Generator.h"
#include "velumo/audio/SamplerT.h"

namespace tarnwick {

// |rate| the player is ever asked to play at
constexpr float max_sampler_rate = 64.0f;

enum PlayerAction : int { PLAYER_NONE = 0, PLAYER_STOP = 1, PLAYER_ONCE = 2, PLAYER_LOOP = 3 };

class TarnwickGeneratorSampler : public TarnwickGenerator, public velumo::SamplerListener {
public:
    using Player = velumo::SamplerT<float>;

    std::unique_ptr<Player> player;      // null: silence
    std::string             sample_name; // kept while the sample is missing, so it is saved again
    ModulationRecord        pitch_record{1.0f, 0.0f, 0.25f, 4.0f, 1.0f, false}; // base = SPEED
    float                   output         = 0.0f;
    bool                    playing        = false;
    int                     pending_action = PLAYER_NONE;
    float                   fade_level     = 1.0f;
    float                   loop_crossfade = 0.1f; // seconds; 0 or 0.005..2
    float                   section_in     = 0.0f;
    float                   section_out    = 1.0f;

    explicit TarnwickGeneratorSampler(float rate);
    ~TarnwickGeneratorSampler() override;

    void        draw(velumo::PGraphics& g) override;
    std::string type_id() const override { return "generator_sampler"; }
    std::string display_name() const override { return "Generator Sampler"; }
    std::vector<TweakParameter> get_tweak_parameters() override;
    void        save(velumo::JSONObject& out) override;
    void        load(const velumo::JSONObject& in) override;

    float             current_sample() const final { return output; }
    void              render() override;
    ModulationRecord* modulation(int target) override;
    void              restart() override;
    void              trigger() override;
    void              release() override {} // a triggered sample plays to its end
    void              reset_playback(bool immediate) override;
    virtual void      clear_playing() { playing = false; }

    // SamplerListener: the player stopped by itself (audio thread)
    void finished() override { playing = false; }

    // Replaces the player: the old one is deleted, the new one takes this
    // generator as listener, amplitude 0.7, linear interpolation and the
    // section, and restarts (stopped when TRIGGERED, looping when
    // CONTINUOUS); sample_name becomes its name. Null leaves silence and
    // keeps sample_name. Call under scene_mutex (see above).
    void install_player(std::unique_ptr<Player> new_player);

    // PLAYER_STOP, PLAYER_ONCE, PLAYER_LOOP; nothing without a player
    void start_player(int action);

    // the IN/OUT fractions as frames, the edge fade, and the loop region again when looping
    void apply_section();

    // the setters of IN, OUT and CROSSFADE (NaN is ignored)
    void set_section_in(float value);
    void set_section_out(float value);
    void set_loop_crossfade(float seconds);

    // SPEED x pitch factor, made finite and limited to +-max_sampler_rate
    float playback_rate() const;

    // IN, OUT, CROSSFADE (shared with derived generators)
    std::vector<TweakParameter> section_tweak_parameters();
};

} // namespace tarnwick
