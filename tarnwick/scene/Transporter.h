#pragma once
// TarnwickTransporter: the base of the circle, AB and path transporters. It
// runs a point, the carrier, along a course by a phase (0 .. 1 per cycle) and
// puts every passenger on the carrier at every sample.
//
// The phase either runs freely at `speed()` cycles per second or, with `sync`
// on, is recomputed at every sample from the transport clock: always exactly
// (beats since `scheduled_start_beat`) / B cycles past `start`, never
// accumulated, so synced transporters with the same settings stay in lockstep.
//
// Threads: `advance`, `move_passengers`, `carrier_in_range`, `carries` and the
// restart detector run on the audio thread inside the scene tick, which holds
// `scene_mutex`; they allocate nothing and log nothing. Setters, `attach`,
// `detach` and JSON run on the main thread under the same mutex, so each
// multi-field change lands between two samples. No atomics.
//
// Invariants: no transporter carries itself, directly or through a chain of
// transporters (`attach` refuses such links and links across scenes);
// `passengers` holds no entity twice; `phase` stays in 0 .. 1 (1 itself only on
// an open course with `loop` off) and never becomes NaN: speeds are finite and
// at most `max_transporter_speed` in size, the sample rate positive.
#include <cstdint>
#include <vector>

#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

class SceneMembership;

// Cycles per second beyond which a transporter no longer moves but jumps
// (at 48000 Hz a cycle then takes fewer than 48 samples).
constexpr float max_transporter_speed = 1000.0f;

class TarnwickTransporter : public TarnwickEntity {
public:
    float  sample_rate;            // samples per second; positive
    bool   mute      = false;      // does not advance; drawn at 80/255
    bool   loop      = true;       // false: one run, then at_end
    double phase     = 0.0;        // position on the course
    float  start     = 0.0f;       // phase of a fresh run, 0 .. 1
    double travelled = 0.0;        // closed one-shot: part of the cycle covered; the run ends at 1
    bool   jumped    = false;      // passengers follow with move_to at the next move
    bool   at_end    = false;      // the one-shot run has finished
    bool   sync      = false;      // the phase follows the transport clock
    int32_t beats_index;           // into transporter_beat_speeds: cycle length while synced
    double  scheduled_start_beat = 0.0;
    double  last_cycle           = 0.0; // whole cycles of the synced phase at the previous step
    std::vector<TarnwickEntity*> passengers; // not owned; in attach order

    // the tick's restart detector (see detect_restart)
    int32_t restart_request         = 0;
    int32_t handled_restart_request = 0;
    int32_t restart_delay           = 0;

    // the rate is checked once (a rate that is not positive becomes 48000 with a warning)
    explicit TarnwickTransporter(float sample_rate);

    // ---- entity operations the base settles
    void move_to(const Vec3& p) override; // set_position, then `jumped`
    int  kind() const override { return KIND_TRANSPORTER; }

    // ---- the transporter's own operations, in this order
    virtual Vec3* carrier_position() = 0;
    // one sample: the phase step, then the kind places its carrier
    virtual void advance(bool playing) = 0;
    // the carrier (kinds with handles: also a handle) lies closer than r; r <= 0 reaches nothing
    virtual bool  carrier_in_range(const Vec3& p, float r);
    // cycles per second; a value that is not finite is ignored, others are
    // limited to +-max_transporter_speed
    virtual void  set_speed(float value);
    virtual float speed() const { return speed_; }
    virtual Vec3  nearest_anchor(const Vec3& p);
    // Adds a passenger. Refused (false, nothing logged) for null, this
    // transporter, its own handles, an entity already attached, a link that
    // would make a transporter carry itself, and when this transporter or the
    // passenger (a handle: its owner) is not listed in `scene`.
    virtual bool attach(TarnwickEntity* e, const SceneMembership& scene);
    virtual void detach(TarnwickEntity* e); // every occurrence; null does nothing
    virtual bool is_attached(TarnwickEntity* e) const;
    // each passenger onto the carrier (move_to after a jump), then clears `jumped`
    virtual void move_passengers();

    // Whether e rides this transporter, directly, as owner of a passenger
    // handle, or through transporters riding it.
    bool carries(const TarnwickEntity* e) const;

    // The rewind of the scene's restarts: a fresh run from `start`, synced
    // transporters rescheduled on the QUANTIZE grid; passengers jump along.
    void rewind();
    // The tick's restart detector for this sample (after the trigger
    // manipulators raised `restart_request`): a request after a quiet period
    // rewinds a finished one-shot; a lower request level is taken only after it
    // has lasted 5 ms. Clears `restart_request`.
    void detect_restart();

    // ---- parameters
    TweakParameter speed_tweak_parameter(); // "BEATS" while synced, else "SPEED"
    TweakParameter sync_tweak_parameter();
    TweakParameter loop_tweak_parameter();
    TweakParameter start_tweak_parameter();
    TweakParameter mute_tweak_parameter();

    // the parameters' setters, also used by JSON load
    void set_beats_index(float value);
    void set_mute(bool m);
    void set_loop(bool v);
    void set_sync(bool v);
    void set_start(float value);

    // the cycle length in beats of `beats_index`
    double beats() const;

    // ---- JSON shared by the kinds
    // save_common, the kind's save_fields, then the transporter keys and "passengers"
    void save_base(velumo::JSONObject& out);
    // load_common, the kind's load_fields, then the transporter keys present
    // (numbers finite and clamped); "passengers" is linked by the scene loader
    void load_base(const velumo::JSONObject& in);

protected:
    // The first half of every kind's advance. `closed`: the course returns to
    // its start (circle, closed path), so a wrap is continuous.
    void step_phase(bool closed, bool playing);

private:
    float speed_ = 1.0f;

    void step_free(bool closed, bool playing);
    void step_synced(bool closed, bool playing);
    bool carries_within(const TarnwickEntity* e, int depth) const;
};

} // namespace tarnwick
