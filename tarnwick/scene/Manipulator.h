#pragma once
// TarnwickManipulator: the base of the entities that change what lies within
// their radius. Modulating kinds add `max_offset` x weight to one modulation
// record of every generator they reach; the trigger fires generators and asks
// transporters to restart (ManipulatorTrigger.h).
//
// Threads: `modulate` and `affect_transporters` run on the audio thread from
// the scene tick under `scene_mutex`, after the tick has zeroed every
// generator's offsets, trigger counts and masks. They allocate nothing: the
// live lines only fill the capacity `prepare_caches` reserved on the main
// thread, and lines beyond it are dropped. `sync_draw_state` copies the live
// lines under the same mutex; `draw` reads only the copy.
//
// A loaded "max_offset" is clamped to the kind's bounds and a loaded radius
// to 0 .. max_scene_coordinate, so no file makes the offsets or r^2 overflow.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tarnwick/scene/Listener.h"
#include "tarnwick/scene/ReachLine.h"
#include "tarnwick/scene/SceneManipulator.h"
#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

constexpr float default_manipulator_radius = 100.0f;

// The MAX_OFFSET texts: "+20%", "-50%", "0%" (rounded to whole percent) and
// "+0.5oct", "-4.0oct", "0.0oct".
std::string format_percent_offset(float offset);
std::string format_octave_offset(float offset);

class TarnwickManipulator : public SceneManipulator {
public:
    Vec3                   place;
    float                  manipulator_radius = default_manipulator_radius;
    float                  max_offset         = 0.0f;
    float                  curve              = 0.0f; // -10..10
    float                  curve_norm         = 0.0f; // expm1(-curve)
    bool                   mute               = false;
    std::vector<ReachLine> live_lines;  // audio thread; capacity from prepare_caches
    std::vector<ReachLine> drawn_lines; // main thread copy

    explicit TarnwickManipulator(float default_max_offset);
    ~TarnwickManipulator() override;

    // TarnwickEntity
    void        draw(velumo::PGraphics& g) override;
    Vec3*       position() override { return &place; }
    void        set_position(const Vec3& p) override { place = p; }
    float       radius() override { return manipulator_radius; }
    void        set_radius(float r) override { manipulator_radius = r; }
    int         kind() const override { return KIND_MANIPULATOR; }
    void        sync_draw_state() override;
    std::vector<TweakParameter> get_tweak_parameters() override;
    void        save(velumo::JSONObject& out) override;
    void        load(const velumo::JSONObject& in) override;
    void        load_fields(const velumo::JSONObject& in) override;

    // the manipulator's own operations
    virtual int         target() const = 0;
    void                affect_transporters(TransporterList transporters) override;
    void                modulate(GeneratorList generators) override;
    virtual float       offset_step() const           = 0;
    virtual float       offset_display_factor() const = 0;
    virtual float       offset_min() const            = 0;
    virtual float       offset_max() const            = 0;
    virtual bool        has_offset() const { return true; }
    virtual std::string format_offset() const;

    // main thread, after every structural change: room for one line per entry of the generator list
    void prepare_caches(size_t generator_entries) override;

    // curve clamped to -10..10 (NaN is refused), curve_norm follows
    void set_curve(float c);

    // the weight of a generator at squared distance d2 (0 when out of reach or radius <= 0)
    float weight_at(float d2) const;

protected:
    // 80/255 when muted, else 1
    float opacity() const;
    // the lines to the reached generators, each with its weight as opacity
    void draw_lines(velumo::PGraphics& g, float line_opacity) const;
    // one line while capacity remains
    void add_line(const Vec3& p, float weight);
    // MAX_OFFSET with the kind's steps, bounds and display factor; the setter
    // refuses NaN and clamps to the bounds
    TweakParameter max_offset_tweak_parameter();
};

} // namespace tarnwick
