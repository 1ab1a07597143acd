// The transporter base: phase step, passengers, loop guard, restarts,
// parameters and the shared JSON keys.
#include "tarnwick/scene/Transporter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tarnwick/scene/BeatGrid.h"
#include "tarnwick/scene/BeatSpeeds.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/SampleRate.h"
#include "tarnwick/scene/SceneMembership.h"
#include "tarnwick/scene/TransportClock.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

namespace {

// x - floor(x) kept below 1: for a tiny negative x the exact result rounds up to 1.0
double wrap_unit(double x) {
    // The fraction is never negative, so a backward step wraps too: -0.25 has floor -1 and gives
    // 0.75. NaN and infinities fail the comparison below and come out as 0.
    const double f = x - std::floor(x);
    return f < 1.0 ? f : 0.0;
}

// Unlike wrap_unit, this keeps 1.0 as it is, which the end test of an open one-shot needs, and it
// lets NaN through.
double clamp_unit(double x) { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }

// chains of transporters deeper than this count as carrying (attach refuses them), which bounds the stack
constexpr int max_carry_depth = 256;

// the transporter a passenger stands for: itself, or the owner of a handle
const TarnwickTransporter* transporter_of(const TarnwickEntity* e) {
    // e must not be null. An entity that is neither a transporter nor owned by one gives null,
    // since dynamic_cast of a null owner is null.
    if (const auto* t = dynamic_cast<const TarnwickTransporter*>(e)) return t;
    return dynamic_cast<const TarnwickTransporter*>(e->owner());
}

} // namespace

TarnwickTransporter::TarnwickTransporter(float rate)
    : sample_rate(validate_sample_rate(rate)), beats_index(default_beats_index()) {}

void TarnwickTransporter::move_to(const Vec3& p) {
    // The flag makes the next move_passengers use move_to as well, so a jump travels down a chain
    // of transporters.
    set_position(p);
    jumped = true;
}

// ---- phase step ---------------------------------------------------------------------

void TarnwickTransporter::step_phase(bool closed, bool playing) {
    if (sync) {
        step_synced(closed, playing);
    } else {
        step_free(closed, playing);
    }
}

void TarnwickTransporter::step_free(bool closed, bool playing) {
    // Cycles per sample: speed 1 at 48000 Hz adds 1/48000 to the phase. While muted or stopped
    // nothing is added, but the wrap, clamp and end tests below still run, so a changed setting
    // takes hold.
    const double d       = static_cast<double>(speed_) / static_cast<double>(sample_rate);
    const bool   running = playing && !mute;
    if (loop) {
        if (running) phase += d;
        // A floor other than 0 means the step crossed an end: 1.01 has floor 1 and wraps to 0.01,
        // -0.01 has floor -1 and wraps to 0.99. It must be taken before the phase is wrapped.
        const double f = std::floor(phase);
        phase          = wrap_unit(phase);
        // on an open course the carrier jumps from one end to the other; a closed one wraps smoothly
        if (f != 0.0 && !closed) jumped = true;
        at_end = false;
    } else if (!closed) {
        if (running) phase += d;
        phase  = clamp_unit(phase);
        // Which end finishes the run depends on the direction. As this is worked out anew at each
        // step, reversing the speed at an end lets the carrier run back.
        at_end = speed_ < 0.0f ? phase <= 0.0 : phase >= 1.0;
    } else {
        // On a closed course the phase passes through 1 in mid-run, so it can't show the end; the
        // distance covered does. The step that completes the cycle lands exactly on start instead
        // of a fraction beyond it.
        if (travelled < 1.0 && running) {
            double p = phase + d;
            travelled += std::fabs(d);
            if (travelled >= 1.0) p = start;
            phase = wrap_unit(p);
        } else {
            phase = wrap_unit(phase);
        }
        at_end = travelled >= 1.0;
    }
}

void TarnwickTransporter::step_synced(bool closed, bool playing) {
    // Nothing accumulates here, so after a pause or mute the next step takes the phase straight
    // from the clock.
    if (mute || !playing) return;
    const double b = transport_clock().beat;
    if (scheduled_start_beat > b) {
        phase  = start;
        at_end = false;
        return;
    }
    const double cycle = beats();
    // With the start scheduled at beat 4, a cycle of 2 beats and start 0.25, beat 7 gives e = 1.5
    // and p = 1.75: phase 0.75 in whole cycle 1. A negative cycle length makes e fall, which runs
    // the course backward.
    const double e     = (b - scheduled_start_beat) / cycle;
    const double p     = e + static_cast<double>(start);
    if (!std::isfinite(p)) return; // a clock that is not a number leaves the phase where it is
    if (loop) {
        const double f = std::floor(p);
        phase          = wrap_unit(p);
        // The wrapped phase alone can't show that an end was crossed, so the whole-cycle number is
        // compared with that of the previous step.
        if (!closed && f != last_cycle) jumped = true;
        last_cycle = f;
        at_end     = false;
    } else if (!closed) {
        phase  = clamp_unit(p);
        at_end = cycle < 0.0 ? phase <= 0.0 : phase >= 1.0;
    } else {
        const double f = std::floor(p);
        // The end is judged by e, not p, because p includes start: with start 0.75 and e = 0.5, p
        // is already 1.25 though only half the cycle is done.
        phase          = std::fabs(e) >= 1.0 ? static_cast<double>(start) : wrap_unit(p);
        last_cycle     = f;
        at_end         = std::fabs(e) >= 1.0;
    }
}

double TarnwickTransporter::beats() const {
    const auto& speeds = transporter_beat_speeds();
    // beats_index is a public field, so it is clamped here at each use instead of being relied on.
    const auto  i      = std::clamp<int32_t>(beats_index, 0, static_cast<int32_t>(speeds.size()) - 1);
    return speeds[static_cast<size_t>(i)].beats;
}

// ---- carrier and passengers --------------------------------------------------------------

bool TarnwickTransporter::carrier_in_range(const Vec3& p, float r) {
    return r > 0.0f && distance(*carrier_position(), p) < r;
}

void TarnwickTransporter::set_speed(float value) {
    // NaN compares false with both bounds, so the clamp alone would let it into the phase. The
    // sign is kept: a negative speed runs backward.
    if (!std::isfinite(value)) return;
    speed_ = std::clamp(value, -max_transporter_speed, max_transporter_speed);
}

Vec3 TarnwickTransporter::nearest_anchor(const Vec3&) { return *position(); }

bool TarnwickTransporter::carries(const TarnwickEntity* e) const { return carries_within(e, 0); }

bool TarnwickTransporter::carries_within(const TarnwickEntity* e, int depth) const {
    // Answering true at the limit errs towards refusal in attach, and ends the recursion even if
    // the links formed a loop.
    if (depth >= max_carry_depth) return true;
    for (const TarnwickEntity* p : passengers) {
        if (p == nullptr) continue;
        // The null test matters: passengers without an owner return null, which would otherwise
        // match a null e.
        if (p == e || (e != nullptr && p->owner() == e)) return true;
        const TarnwickTransporter* t = transporter_of(p);
        // A passenger handle leads on to its owner: if this carries a handle of B and B carries C,
        // then this carries C.
        if (t == nullptr || t == this) continue;
        if (t->carries_within(e, depth + 1)) return true;
    }
    return false;
}

bool TarnwickTransporter::attach(TarnwickEntity* e, const SceneMembership& scene) {
    if (e == nullptr || e == this || e->owner() == this) return false;
    // A handle is looked up in the scene through its owner.
    const TarnwickEntity* listed = e->owner() != nullptr ? e->owner() : e;
    if (!scene.lists(*this) || !scene.lists(*listed)) return false;
    // If B already carries this transporter, attaching B or one of B's handles here would close a
    // loop in which each moves the other.
    if (const TarnwickTransporter* t = transporter_of(e); t != nullptr && t->carries(this)) return false;
    if (is_attached(e)) return false;
    passengers.push_back(e);
    return true;
}

void TarnwickTransporter::detach(TarnwickEntity* e) {
    if (e == nullptr) return;
    passengers.erase(std::remove(passengers.begin(), passengers.end(), e), passengers.end());
}

bool TarnwickTransporter::is_attached(TarnwickEntity* e) const {
    if (e == nullptr) return false;
    return std::find(passengers.begin(), passengers.end(), e) != passengers.end();
}

void TarnwickTransporter::move_passengers() {
    for (TarnwickEntity* p : passengers) {
        if (p == nullptr) continue;
        // Copied before the call, so the passenger gets a fixed value even if its own move shifts
        // the carrier.
        const Vec3 c = *carrier_position();
        if (jumped) {
            p->move_to(c);
        } else {
            p->set_position(c);
        }
    }
    // Cleared only after the loop, so that all passengers of this pass follow the same jump.
    jumped = false;
}

// ---- restarts ----------------------------------------------------------------------------

void TarnwickTransporter::rewind() {
    travelled = 0.0;
    jumped    = true;
    at_end    = false;
    phase     = start;
    if (sync) {
        scheduled_start_beat = quantized_start_beat();
        // Matches the floor that step_synced computes at the scheduled beat, where p equals start,
        // so the first step of the run doesn't report a second jump.
        last_cycle           = std::floor(static_cast<double>(start));
    }
}

void TarnwickTransporter::detect_restart() {
    const int32_t r = restart_request;
    const int32_t h = handled_restart_request;
    // A transporter still running, or looping, only records the request; its phase is not
    // disturbed.
    if (r > 0 && h == 0) {
        if (at_end && !loop) rewind();
        handled_restart_request = r;
        restart_delay           = 0;
    } else if (r >= h) {
        handled_restart_request = r;
        restart_delay           = 0;
    } else {
        ++restart_delay;
        // At 48000 Hz a drop counts after about 240 samples. A level going 1, 0, 1 within that
        // time therefore stays one request and can't rewind twice.
        if (restart_delay >= static_cast<int32_t>(0.005f * sample_rate)) {
            handled_restart_request = r;
            restart_delay           = 0;
        }
    }
    // The level has to be raised again for each sample in order to count as held.
    restart_request = 0;
}

// ---- setters -----------------------------------------------------------------------------

void TarnwickTransporter::set_beats_index(float value) {
    // lround has no usable result for NaN. Infinities are clamped to the ends of the table, and
    // 2.6 becomes index 3.
    if (std::isnan(value)) return;
    const float last = static_cast<float>(transporter_beat_speeds().size() - 1);
    const auto  i    = static_cast<int32_t>(std::lround(std::clamp(value, 0.0f, last)));
    if (i == beats_index) return;
    beats_index = i;
    if (sync) jumped = true; // the synced phase jumps to the new cycle length
}

void TarnwickTransporter::set_mute(bool m) {
    // an unmuted synced transporter jumps to where the clock has gone meanwhile
    if (sync && mute && !m) jumped = true;
    // Assigned last, because the test above needs the old value.
    mute = m;
}

void TarnwickTransporter::set_loop(bool v) {
    if (v == loop) return;
    loop = v;
    if (v) {
        travelled = 0.0;
    } else {
        // a closed course finishes the cycle it is in and stops at `start`
        const double x = speed_ < 0.0f ? start - phase : phase - start;
        // With start 0.25, phase 0.1 and a forward speed, x is -0.15 and wraps to 0.85, leaving
        // 0.15 of the cycle to reach start again.
        travelled      = wrap_unit(x);
    }
}

void TarnwickTransporter::set_sync(bool v) {
    if (v == sync) return;
    const TransportClock& clock = transport_clock();
    if (!v) {
        sync           = false;
        // The phase is left alone, so the free run carries on from the same point. Three beats
        // into a 4-beat cycle give a one-shot travelled = 0.75; a start still ahead counts as 0.
        const double e = std::max(0.0, (clock.beat - scheduled_start_beat) / std::fabs(beats()));
        travelled      = loop ? 0.0 : std::min(e, 1.0);
        return;
    }
    // the cycle length in beats at the free-running speed
    const double x = speed_ != 0.0f
                         ? static_cast<double>(global_settings().bpm) / (static_cast<double>(speed_) * 60.0)
                         : 1.0;
    // At 120 bpm and speed 0.5, x is 120 / 30 = 4 beats. Speed 0 has no cycle length and takes 1
    // beat, which avoids the division. The index must be set before beats() is used below.
    beats_index = nearest_beat_speed_index(x);
    sync        = true;
    if (!loop && at_end) {
        // one cycle ago, so a finished run stays finished
        scheduled_start_beat = clock.beat - std::fabs(beats());
        return;
    }
    // Any other case begins a fresh run as in rewind; step_synced then holds the phase at start
    // until the scheduled beat.
    travelled            = 0.0;
    phase                = start;
    jumped               = true;
    at_end               = false;
    scheduled_start_beat = quantized_start_beat();
    last_cycle           = std::floor(static_cast<double>(start));
}

void TarnwickTransporter::set_start(float value) {
    if (std::isnan(value)) return;
    // The phase isn't touched: a free run uses the new start when it next rewinds or finishes a
    // closed cycle, while a synced one shifts at its next step.
    start = std::clamp(value, 0.0f, 1.0f);
}

// ---- parameters --------------------------------------------------------------------------

TweakParameter TarnwickTransporter::speed_tweak_parameter() {
    // The choice between the two forms is made at this call, so the parameter must be fetched
    // again after sync changes. Its functions capture this and must not outlive the transporter.
    TweakParameter p;
    p.kind = TweakParameter::NUMBER;
    if (sync) {
        const float last = static_cast<float>(transporter_beat_speeds().size() - 1);
        p.name           = "BEATS";
        p.get            = [this] { return static_cast<float>(beats_index); };
        p.set            = [this](float v) { set_beats_index(v); };
        p.step           = 1.0f;
        p.coarse_step    = 3.0f;
        p.min            = 0.0f;
        p.max            = last;
        p.typed_entry    = false;
        // Shows the table's name for the entry, not the index that the getter returns.
        p.format         = [this] {
            const auto& speeds = transporter_beat_speeds();
            const auto  i = std::clamp<int32_t>(beats_index, 0, static_cast<int32_t>(speeds.size()) - 1);
            return speeds[static_cast<size_t>(i)].name;
        };
    } else {
        // No range is set here; set_speed limits the value itself.
        p.name        = "SPEED";
        p.get         = [this] { return speed(); };
        p.set         = [this](float v) { set_speed(v); };
        p.step        = 0.01f;
        p.coarse_step = 0.1f;
        p.format      = [this] { return velumo::nf(speed(), 2); };
    }
    return p;
}

TweakParameter TarnwickTransporter::sync_tweak_parameter() {
    // Goes through set_sync rather than writing the field, so the schedule, phase and travelled
    // part change along with the flag.
    return TweakParameter::make_bool("SYNC", [this] { return sync; }, [this](bool v) { set_sync(v); });
}

TweakParameter TarnwickTransporter::loop_tweak_parameter() {
    return TweakParameter::make_bool("LOOP", [this] { return loop; }, [this](bool v) { set_loop(v); });
}

TweakParameter TarnwickTransporter::start_tweak_parameter() {
    TweakParameter p;
    p.name        = "START";
    p.kind        = TweakParameter::NUMBER;
    p.get         = [this] { return start; };
    p.set         = [this](float v) { set_start(v); };
    p.step        = 0.01f;
    p.coarse_step = 0.1f;
    p.min         = 0.0f;
    p.max         = 1.0f;
    p.format      = [this] { return velumo::nf(start, 2); };
    return p;
}

TweakParameter TarnwickTransporter::mute_tweak_parameter() {
    return TweakParameter::make_bool("MUTE", [this] { return mute; }, [this](bool m) { set_mute(m); });
}

// ---- JSON --------------------------------------------------------------------------------

void TarnwickTransporter::save_base(velumo::JSONObject& out) {
    save_common(out);
    save_fields(out);
    out.setFloat("speed", speed_);
    out.setBoolean("mute", mute);
    out.setFloat("phase", static_cast<float>(phase));
    out.setFloat("start", start);
    out.setBoolean("loop", loop);
    out.setBoolean("sync", sync);
    // Stored as a length in beats, not as an index, so the file doesn't depend on the order of the
    // table; load_base turns it back into an index.
    out.setFloat("beats", static_cast<float>(beats()));
    velumo::JSONArray ids;
    for (const TarnwickEntity* p : passengers) {
        if (p != nullptr) ids.append(static_cast<int>(p->id));
    }
    out.setJSONArray("passengers", ids);
}

void TarnwickTransporter::load_base(const velumo::JSONObject& in) {
    constexpr const char* where = "TarnwickTransporter::load";
    load_common(in);
    load_fields(in);
    if (const auto v = load_clamped_float(in, "speed", -max_transporter_speed, max_transporter_speed, where)) {
        set_speed(*v);
    }
    if (in.hasKey("mute")) mute = in.getBoolean("mute");
    if (const auto v = load_clamped_float(in, "phase", 0.0f, 1.0f, where)) phase = *v;
    if (const auto v = load_clamped_float(in, "start", 0.0f, 1.0f, where)) start = *v;
    // Must follow speed, phase and start: turning loop off derives travelled from all three. A
    // forward one-shot saved at phase 0.6 with start 0.1 resumes with 0.5 of its cycle covered.
    if (in.hasKey("loop")) set_loop(in.getBoolean("loop"));
    // assigned plainly: the schedule stays at beat 0, where a freshly opened project's clock starts
    if (in.hasKey("sync")) sync = in.getBoolean("sync");
    if (const auto v = load_finite_float(in, "beats", where)) beats_index = nearest_beat_speed_index(*v);
}

} // namespace tarnwick
