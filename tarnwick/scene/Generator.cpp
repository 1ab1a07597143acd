// The generator base: per-sample common step, trigger bookkeeping, drawing,
// JSON and the common parameters.
#include "tarnwick/scene/Generator.h"

#include "tarnwick/scene/EntityIcon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/SampleRate.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/core/Random.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PGraphics.h"

namespace tarnwick {

namespace {
// Carries what the generators share: deciding when a sound starts or is released, drawing the
// rings, JSON and the tweakable parameters. Bookkeeping compares trigger_count and trigger_mask
// with their handled copies and calls trigger() or release() on a change. For drawing,
// sync_draw_state copies the radius first and the ring methods work from the drawn copies. Loading
// and the parameters write the base values of the same records, which the drawing and the
// parameter texts read back.
constexpr int max_dash_segments = 720;

// the integer part of v as text; values beyond what a 64-bit integer holds keep nf's form
std::string integer_text(float v) {
    // The bound keeps the cast within range, and NaN fails the test and goes to nf. The fraction
    // is cut, not rounded: 99.9 gives "99".
    if (std::fabs(v) < 1.0e15f) return std::to_string(static_cast<long long>(v));
    return velumo::nf(v, 0);
}
} // namespace

const std::vector<std::string>& playback_mode_names() {
    static const std::vector<std::string> names{"CONTINUOUS", "TRIGGERED"};
    return names;
}

std::string format_modulated(const std::string& base_text, const std::string& modulated_text,
                             const std::string& suffix) {
    // Compares the texts, not the numbers, so a change too small to show draws no arrow. "440" and
    // "880" with "Hz" give "440->880Hz".
    if (base_text == modulated_text) return base_text + suffix;
    return base_text + "->" + modulated_text + suffix;
}

// Solves (exp(-curve * x) - 1) / (exp(-curve) - 1) = 1/2 for x and returns 1 - x, the share of the
// radius where the weight is half. Curve 10 gives about 0.93, curve -10 about 0.07. Near 0 the
// formula becomes 0/0, so its limit 0.5 is returned directly.
float half_weight_fraction(float curve) {
    if (std::fabs(curve) < 0.0001f) return 0.5f;
    return 1.0f - (-std::log((std::exp(-curve) + 1.0f) / 2.0f)) / curve;
}

// The filter is built from the validated member, not from the argument, so sample_rate must stay
// declared before filter.
TarnwickGenerator::TarnwickGenerator(float rate)
    : sample_rate(validate_sample_rate(rate)), filter(sample_rate) {
    pickable = true;
}

TarnwickGenerator::~TarnwickGenerator() = default;

void TarnwickGenerator::sync_draw_state() {
    TarnwickEntity::sync_draw_state();
    drawn_radius = radius();
}

// ---- per sample -------------------------------------------------------------------------

void TarnwickGenerator::update_trigger_bookkeeping() {
    // A bit not yet handled counts as a new trigger even if the count stayed the same, as when one
    // trigger ends while another begins.
    const uint64_t new_bits = trigger_mask & ~handled_trigger_mask;
    if (trigger_count > handled_trigger_count || new_bits != 0) {
        const int32_t previous = handled_trigger_count;
        handled_trigger_count  = trigger_count;
        handled_trigger_mask   = trigger_mask;
        release_delay          = 0;
        // From silence this starts the sound; while another trigger is still held, only the global
        // retrigger setting lets it start again.
        if (previous <= 0 || global_settings().retrigger) trigger();
    } else if (trigger_count == handled_trigger_count) {
        release_delay = 0;
    } else {
        // A lower count must last 5 ms, about 240 calls at 48000 Hz, before it is accepted. A
        // trigger that drops out and returns sooner finds count and mask as handled, so the sound
        // neither stops nor restarts.
        ++release_delay;
        if (release_delay >= static_cast<int32_t>(0.005f * sample_rate)) {
            handled_trigger_count = trigger_count;
            handled_trigger_mask  = trigger_mask;
            release_delay         = 0;
            // Going from two triggers to one only updates the handled values; the sound is
            // released when none is left.
            if (trigger_count == 0) release();
        }
    }
}

ModulationRecord* TarnwickGenerator::modulation(int target) {
    switch (target) {
        case MODULATION_RADIUS: return &radius_record;
        case MODULATION_CUTOFF: return &cutoff_record;
        case MODULATION_VOLUME: return &volume_record;
        case MODULATION_Q: return &q_record;
        // Other targets have no record here, so readers of the cached pointers must expect null.
        default: return nullptr;
    }
}

void TarnwickGenerator::cache_modulation_records() {
    for (int target = 0; target < modulation_targets; ++target) cached_records_[target] = modulation(target);
    records_cached_ = true;
}

void TarnwickGenerator::restart() {
    // With the handled count back at 0, a trigger that is still held looks new at the next
    // bookkeeping step and calls trigger() whatever the retrigger setting.
    handled_trigger_count = 0;
    release_delay         = 0;
    handled_trigger_mask  = 0;
}

void TarnwickGenerator::set_playback(int mode, bool immediate) {
    // Setting the current mode again must not disturb a running sound, so nothing is reset, even
    // with immediate set.
    if (mode == playback) return;
    playback              = mode;
    handled_trigger_mask  = 0;
    handled_trigger_count = 0;
    release_delay         = 0;
    reset_playback(immediate);
}

void TarnwickGenerator::set_curve(float c) {
    if (std::isnan(c)) return;
    curve      = std::clamp(c, -10.0f, 10.0f);
    // Derived from curve and kept beside it, so the two must change together. expm1 stays exact
    // for curves near 0, where exp(x) - 1 would lose digits.
    curve_norm = std::expm1(-curve);
}

// ---- drawing ----------------------------------------------------------------------------

void TarnwickGenerator::draw_generator_body(velumo::PGraphics& g, velumo::PackedColor ring_color) {
    draw_generator_rings(g);
    // Reads the peak and clears it in one step, so each draw shows the loudest value since the one
    // before.
    draw_peak_ring(g, ring_color, peak.exchange(0.0f));
}

void TarnwickGenerator::draw_generator_rings(velumo::PGraphics& g) {
    const float x = drawn_position.x, y = drawn_position.y;
    const float r = drawn_radius;

    g.strokeWeight(1.0f);
    g.noFill();
    g.stroke(foreground_color(1.0f));
    if (std::isfinite(r)) g.circle(x, y, 2.0f * r);

    const float base = radius_record.base;
    // The faint ring marks the unmodulated radius, and appears only when modulation moves the
    // drawn one by at least half a unit.
    if (std::fabs(r - base) >= 0.5f && std::isfinite(base)) {
        g.pushStyle();
        g.noFill();
        g.strokeWeight(1.0f);
        g.stroke(foreground_color(0.3f));
        g.circle(x, y, 2.0f * base);
        g.popStyle();
    }

    g.pushStyle();
    g.noFill();
    g.strokeWeight(1.0f);
    g.stroke(foreground_color(1.0f));
    const float rr = r * half_weight_fraction(curve);
    if (rr > 0.0f && std::isfinite(rr)) {
        constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
        // a huge radius would otherwise ask for millions of dashes in one frame
        const float wanted = std::trunc(rr * two_pi / 6.0f);
        // Aims at one dash and gap per 6 units of circumference: rr = 50 gives 52 segments. The
        // lower limit of 8 keeps tiny rings recognisable.
        const int   n      = static_cast<int>(std::clamp(wanted, 8.0f, static_cast<float>(max_dash_segments)));
        const float step   = two_pi / static_cast<float>(n);
        const float dash   = step / 3.0f;
        g.beginShape(velumo::LINES);
        for (int i = 0; i < n; ++i) {
            const float a = static_cast<float>(i) * step;
            // LINES pairs the vertices, so each turn of the loop adds one separate dash covering a
            // third of its step.
            g.vertex(x + std::cos(a) * rr, y + std::sin(a) * rr, 0.0f);
            g.vertex(x + std::cos(a + dash) * rr, y + std::sin(a + dash) * rr, 0.0f);
        }
        g.endShape(false);
    }
    g.popStyle();
    draw_entity_icon(g, *this, drawn_icon_position, mute ? muted_icon_opacity : 1.0f, 48.0f);
}

void TarnwickGenerator::draw_peak_ring(velumo::PGraphics& g, velumo::PackedColor ring_color, float p) {
    const float x = drawn_position.x, y = drawn_position.y;
    const float r = drawn_radius;
    if (p > 0.0f) {
        g.pushStyle();
        g.noFill();
        g.strokeWeight(1.0f);
        float red, green, blue, alpha;
        velumo::color_unpack(ring_color, red, green, blue, alpha);
        g.stroke(velumo::color_pack(red, green, blue, alpha * 0.5f));
        float jitter = velumo::random(10.0f, 20.0f);
        // Up to 1 the peak scales the random distance: 0.5 puts the ring 5 to 10 units outside the
        // radius. Louder peaks keep the full 10 to 20.
        if (p <= 1.0f) jitter *= p;
        const float d = 2.0f * (r + jitter);
        if (std::isfinite(d)) g.circle(x, y, d);
        g.popStyle();
    }
}

// ---- JSON -------------------------------------------------------------------------------

void TarnwickGenerator::save_fields(velumo::JSONObject& out) {
    save_vec2(out, "position", place);
    save_record(out, "radius", radius_record);
}

void TarnwickGenerator::load_fields(const velumo::JSONObject& in) {
    Vec3 p;
    if (load_vec2(in, "position", p)) set_position({p.x, p.y, 0.0f});
    load_record(in, "radius", radius_record);
}

void TarnwickGenerator::save(velumo::JSONObject& out) {
    save_common(out);
    save_fields(out);
    out.setBoolean("mute", mute);
    save_record(out, "volume", volume_record);
    save_record(out, "cutoff", cutoff_record);
    save_record(out, "filter_q", q_record);
    out.setFloat("curve", curve);
    // Any mode other than TRIGGERED is written as CONTINUOUS, so the index stays inside the two
    // names.
    out.setString("playback", playback_mode_names()[playback == PLAYBACK_TRIGGERED ? 1 : 0]);
}

void TarnwickGenerator::load(const velumo::JSONObject& in) {
    load_common(in);
    load_fields(in);
    if (in.hasKey("mute")) mute = in.getBoolean("mute");

    load_record(in, "volume", volume_record);
    // Clamped before value() is read, so that gain starts from a base in range: a stored 9 counts
    // as 4.
    volume_record.base = std::clamp(volume_record.base, 0.0f, 4.0f);
    gain               = volume_record.value();

    load_record(in, "cutoff", cutoff_record);

    load_record(in, "filter_q", q_record);
    q_record.base = std::clamp(q_record.base, 0.5f, 20.0f);

    if (const auto c = load_finite_float(in, "curve", "TarnwickGenerator::load")) {
        set_curve(*c);
    } else {
        // A missing or non-finite curve resets to linear rather than keeping the old value.
        curve      = 0.0f;
        curve_norm = std::expm1(-0.0f);
    }

    int mode = PLAYBACK_CONTINUOUS;
    if (in.hasKey("playback")) {
        const std::string text = in.getString("playback");
        if (text == "TRIGGERED") {
            mode = PLAYBACK_TRIGGERED;
        } else if (text != "CONTINUOUS") {
            velumo::warning("unknown playback '", text, "'. using CONTINUOUS.");
        }
    }
    // A missing or unknown text has become CONTINUOUS by now, so loading over a triggered
    // generator switches it back.
    set_playback(mode, true);
}

// ---- parameters -------------------------------------------------------------------------

std::vector<TweakParameter> TarnwickGenerator::generator_tweak_parameters() {
    // The callbacks capture this, so the list must not be used after the generator is gone.
    std::vector<TweakParameter> list;

    TweakParameter volume;
    volume.name        = "VOLUME";
    volume.get         = [this] { return volume_record.base; };
    volume.set         = [this](float v) {
        // std::clamp lets NaN through, hence the separate test.
        if (!std::isnan(v)) volume_record.base = std::clamp(v, 0.0f, 4.0f);
    };
    volume.step        = 0.01f;
    volume.coarse_step = 0.1f;
    volume.min         = 0.0f;
    volume.max         = 4.0f;
    volume.format      = [this] { return format_gain(volume_record.base, volume_record.value()); };
    list.push_back(std::move(volume));

    TweakParameter cutoff;
    cutoff.name        = "CUTOFF";
    cutoff.get         = [this] { return cutoff_record.base; };
    cutoff.set         = [this](float v) {
        if (std::isfinite(v)) cutoff_record.base = v;
    };
    cutoff.step        = 1.0f / 12.0f;
    cutoff.coarse_step = 1.0f;
    cutoff.min         = 10.0f;
    cutoff.max         = 22000.0f;
    cutoff.exponential = true;
    cutoff.format      = [this] {
        float c = cutoff_record.value();
        // Limits only the displayed value, to just under half the filter's rate: a cutoff of 30000
        // at 48000 Hz reads "30000->23520Hz".
        c       = !(c >= 10.0f) ? 10.0f : std::min(c, 0.49f * filter.sample_rate);
        return format_modulated(integer_text(cutoff_record.base), integer_text(c), "Hz");
    };
    list.push_back(std::move(cutoff));

    TweakParameter q;
    q.name        = "Q";
    q.get         = [this] { return q_record.base; };
    q.set         = [this](float v) {
        if (!std::isnan(v)) q_record.base = std::clamp(v, 0.5f, 20.0f);
    };
    q.step        = 0.1f;
    q.coarse_step = 1.0f;
    q.min         = 0.5f;
    q.max         = 20.0f;
    q.format      = [this] {
        const float shown = std::clamp(q_record.value(), 0.5f, 20.0f);
        return format_modulated(velumo::nf(q_record.base, 2), velumo::nf(shown, 2), "");
    };
    list.push_back(std::move(q));

    TweakParameter radius_parameter;
    radius_parameter.name        = "RADIUS";
    radius_parameter.get         = [this] { return radius_record.base; };
    radius_parameter.set         = [this](float v) { set_radius(v); };
    radius_parameter.step        = 1.0f;
    radius_parameter.coarse_step = 10.0f;
    radius_parameter.min         = 1.0f;
    radius_parameter.max         = std::numeric_limits<float>::infinity();
    radius_parameter.format      = [this] {
        return format_modulated(velumo::nf(radius_record.base, 0), velumo::nf(radius_record.value(), 0), "");
    };
    list.push_back(std::move(radius_parameter));

    list.push_back(tarnwick_curve_tweak_parameter([this] { return curve; }, [this](float v) { set_curve(v); }));
    list.push_back(TweakParameter::make_bool("MUTE", [this] { return mute; }, [this](bool m) { mute = m; }));
    return list;
}

// Not part of the common list, so a generator that offers the choice adds it itself. Unlike load,
// it passes false for immediate.
TweakParameter TarnwickGenerator::playback_tweak_parameter() {
    return TweakParameter::make_enum(
        "PLAYBACK", playback_mode_names(), [this] { return playback; },
        [this](int index) { set_playback(std::clamp(index, 0, 1), false); });
}

} // namespace tarnwick
