// The manipulator base: the modulating sample step, weights, drawing, the
// parameters, the offset texts and the JSON form.
#include "tarnwick/scene/EntityIcon.h"
#include "tarnwick/scene/Manipulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PGraphics.h"

namespace tarnwick {

namespace {
// a huge ring would otherwise ask for millions of dashes in one frame
constexpr int max_dash_segments = 720;
} // namespace

std::string format_percent_offset(float offset) {
    // Rounding comes before the sign is chosen, so 0.004 becomes 0 and reads "0%" without a plus,
    // while 0.2 reads "+20%". A negative number brings its own minus from to_string.
    const float rounded = std::round(100.0f * offset);
    // loaded offsets are clamped to the kinds' bounds; the guard keeps the cast defined anyway
    if (!(std::fabs(rounded) < 2.0e9f)) return velumo::nf(rounded, 0) + "%";
    const int x = static_cast<int>(rounded);
    // appended, not `"+" + string`, which GCC 12 takes for an overlapping copy
    std::string text = x > 0 ? "+" : "";
    text += std::to_string(x);
    text += '%';
    return text;
}

std::string format_octave_offset(float offset) {
    // Only a positive offset needs a sign added here; zero gets none and nf writes the minus of a
    // negative one.
    std::string text = offset > 0.0f ? "+" : "";
    text += velumo::nf(offset, 1, 1);
    text += "oct";
    return text;
}

TarnwickManipulator::TarnwickManipulator(float default_max_offset) : max_offset(default_max_offset) {
    pickable = true;
}

TarnwickManipulator::~TarnwickManipulator() = default;

// Only grows the storage, so a smaller count after a removal costs nothing. The capacity is also
// the limit that add_line checks.
void TarnwickManipulator::prepare_caches(size_t generator_entries) {
    if (live_lines.capacity() < generator_entries) live_lines.reserve(generator_entries);
}

void TarnwickManipulator::set_curve(float c) {
    // std::clamp would hand NaN back unchanged, because both of its comparisons are false.
    // Infinities need no test, since they clamp to a bound.
    if (std::isnan(c)) return;
    curve      = std::clamp(c, -10.0f, 10.0f);
    // curve and curve_norm go to reach_weight as a pair, so a change to one without the other
    // would give wrong weights. Curve 10 gives a norm of about -0.99995, curve -10 about 22025.5.
    curve_norm = std::expm1(-curve);
}

// Takes the distance squared to spare a square root: a generator 30 across and 40 down has d2 =
// 2500 for a distance of 50.
float TarnwickManipulator::weight_at(float d2) const {
    return reach_weight(d2, manipulator_radius, curve, curve_norm);
}

std::string TarnwickManipulator::format_offset() const { return format_percent_offset(max_offset); }

// ---- audio thread ---------------------------------------------------------------------------

void TarnwickManipulator::add_line(const Vec3& p, float weight) {
    // While the size is below the capacity push_back cannot reallocate, which is what keeps this
    // usable on the audio thread.
    if (live_lines.size() < live_lines.capacity()) live_lines.push_back({p.x, p.y, p.z, weight});
}

// Empty for the modulating kinds, which act on generators alone; the trigger overrides it.
void TarnwickManipulator::affect_transporters(TransporterList) {}

void TarnwickManipulator::modulate(GeneratorList generators) {
    live_lines.clear(); // keeps its storage
    // One virtual call per pass is enough, as the kind's record index is the same for every
    // generator.
    const int which = target();
    // copies, so the stores into the records do not make the loop read them again
    const float x = place.x, y = place.y, r = manipulator_radius, c = curve, norm = curve_norm, offset = max_offset;
    const bool  silent = mute;
    for (const auto& generator : generators) {
        if (!generator) continue;
        // the weight first: most generators lie out of reach, and their records need not be touched
        const float dx = x - generator->place.x, dy = y - generator->place.y;
        const float w  = reach_weight(dx * dx + dy * dy, r, c, norm);
        // Written as "not greater" so that a NaN weight is skipped along with 0; added to a record
        // it would spoil the sum of all manipulators.
        if (!(w > 0.0f)) continue;
        ModulationRecord* record = generator->modulation_record(which);
        // A generator without this record is neither changed nor given a line.
        if (record == nullptr) continue;
        // Adds instead of assigning, so overlapping manipulators sum: two of 0.2 at weight 0.5
        // give 0.1 each, 0.2 together. Mute stops only this addition; the lines are still
        // collected and drawn faintly.
        if (!silent) record->offset += offset * w;
        add_line(generator->place, w);
    }
}

// ---- main thread ----------------------------------------------------------------------------

void TarnwickManipulator::sync_draw_state() {
    TarnwickEntity::sync_draw_state();
    // A copy, not a swap: live_lines must keep its reserved capacity, or add_line would drop lines
    // until the next prepare_caches.
    drawn_lines = live_lines;
}

float TarnwickManipulator::opacity() const { return mute ? 80.0f / 255.0f : 1.0f; }

void TarnwickManipulator::draw_lines(velumo::PGraphics& g, float line_opacity) const {
    const float x = drawn_position.x, y = drawn_position.y;
    for (const ReachLine& line : drawn_lines) {
        g.stroke(foreground_color(line.weight * line_opacity));
        g.line(x, y, line.x, line.y);
    }
}

void TarnwickManipulator::draw(velumo::PGraphics& g) {
    const float o = opacity();
    const float x = drawn_position.x, y = drawn_position.y;
    const float r = manipulator_radius;
    g.pushStyle();
    g.strokeWeight(1.0f);
    draw_lines(g, o);

    g.noFill();
    g.stroke(foreground_color(o));
    g.strokeWeight(1.0f);
    const float d = 2.0f * r;
    // Doubling a huge finite radius can overflow to infinity, so the diameter is tested and not
    // the radius.
    if (std::isfinite(d)) g.circle(x, y, d);

    const float rr = half_weight_fraction(curve) * r;
    if (rr > 0.0f && std::isfinite(rr)) {
        constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
        // About one dash per 6 units of circumference: rr = 50 gives 314.16 / 6, so 52 dashes.
        // Below 8 the count is raised to 8, and above 720, from rr of about 688, it is held there.
        // The clamp works on the float, because casting a value too large for int would be
        // undefined.
        const float     wanted = std::trunc(rr * two_pi / 6.0f);
        const int       n      = static_cast<int>(std::clamp(wanted, 8.0f, static_cast<float>(max_dash_segments)));
        const float     step   = two_pi / static_cast<float>(n);
        g.beginShape(velumo::LINES);
        for (int i = 0; i < n; ++i) {
            const float a = static_cast<float>(i) * step;
            // LINES joins the vertices in pairs, so each pair is one dash over the first third of
            // its step and the other two thirds stay empty.
            const float b = a + step / 3.0f;
            g.vertex(x + rr * std::cos(a), y + rr * std::sin(a), 0.0f);
            g.vertex(x + rr * std::cos(b), y + rr * std::sin(b), 0.0f);
        }
        g.endShape(false);
    }
    g.popStyle();
    draw_entity_icon(g, *this, drawn_icon_position, opacity(), 48.0f);
}

// The callbacks capture this, so the parameter must not be used after the manipulator is gone.
// Step, bounds and display factor come from the kind's virtual methods, so a new kind needs no
// code here.
TweakParameter TarnwickManipulator::max_offset_tweak_parameter() {
    TweakParameter p;
    p.name        = "MAX_OFFSET";
    p.kind        = TweakParameter::NUMBER;
    p.get         = [this] { return max_offset; };
    // a typed value is held to the kind's bounds too, so offsets never sum to inf - inf
    p.set         = [this](float v) {
        if (!std::isnan(v)) max_offset = std::clamp(v, offset_min(), offset_max());
    };
    p.step        = offset_step();
    p.coarse_step = 10.0f * offset_step();
    p.min         = offset_min();
    p.max         = offset_max();
    p.input_scale = offset_display_factor();
    p.format      = [this] { return format_offset(); };
    return p;
}

std::vector<TweakParameter> TarnwickManipulator::get_tweak_parameters() {
    std::vector<TweakParameter> list;
    list.push_back(max_offset_tweak_parameter());
    list.push_back(radius_tweak_parameter());
    // The setter goes through set_curve so that curve_norm follows the edited curve.
    list.push_back(tarnwick_curve_tweak_parameter([this] { return curve; }, [this](float v) { set_curve(v); }));
    list.push_back(TweakParameter::make_bool("MUTE", [this] { return mute; }, [this](bool m) { mute = m; }));
    return list;
}

// ---- JSON -------------------------------------------------------------------------------

void TarnwickManipulator::load_fields(const velumo::JSONObject& in) {
    constexpr const char* where = "TarnwickManipulator::load";
    Vec3                  p;
    // Read into a local first, so the position changes only when load_vec2 succeeds; z is always
    // set to 0.
    if (load_vec2(in, "position", p)) set_position({p.x, p.y, 0.0f});
    if (const auto r = load_clamped_float(in, "radius", 0.0f, max_scene_coordinate, where)) set_radius(*r);
}

void TarnwickManipulator::save(velumo::JSONObject& out) {
    save_common(out);
    save_fields(out);
    out.setFloat("max_offset", max_offset);
    out.setBoolean("mute", mute);
    // The curve is written only for kinds with an offset, matching the early return in load.
    if (has_offset()) out.setFloat("curve", curve);
}

void TarnwickManipulator::load(const velumo::JSONObject& in) {
    constexpr const char* where = "TarnwickManipulator::load";
    load_common(in);
    load_fields(in);
    // Without a usable value the offset stays as it was, which for a new entity is the default its
    // kind passed to the constructor.
    if (const auto v = load_clamped_float(in, "max_offset", offset_min(), offset_max(), where)) max_offset = *v;
    if (in.hasKey("mute")) mute = in.getBoolean("mute");
    if (!has_offset()) return;
    if (const auto c = load_clamped_float(in, "curve", -10.0f, 10.0f, where)) {
        set_curve(*c);
    } else {
        // A file without a curve sets it to 0, where a missing max_offset or mute leaves the field
        // alone. The norm is the one set_curve(0) would store.
        curve      = 0.0f;
        curve_norm = std::expm1(-0.0f);
    }
}

} // namespace tarnwick
