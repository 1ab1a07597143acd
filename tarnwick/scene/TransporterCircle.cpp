// The circle transporter: carrier on the ring, drawing, rotation, JSON.
#include "tarnwick/scene/TransporterCircle.h"

#include <algorithm>
#include <cmath>

#include "tarnwick/scene/EntityIcon.h"
#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Angles.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/graphics/PGraphics.h"

namespace tarnwick {

namespace {
// The float value exceeds 2 pi by about 1.7e-7, so a full turn ends that many radians past its
// start, far too little to see.
constexpr double two_pi_single = 6.2831854820251465; // 2 pi as a float, widened
}

TarnwickTransporterCircle::TarnwickTransporterCircle(float sample_rate, const Vec3& c)
    : TarnwickTransporter(sample_rate), centre(c) {}

void TarnwickTransporterCircle::set_radius(float r) {
    // NaN would pass through the clamp unchanged and then spread into the carrier position on the
    // next advance.
    if (!std::isfinite(r)) return;
    ring_radius = std::clamp(r, -max_scene_coordinate, max_scene_coordinate);
}

void TarnwickTransporterCircle::advance(bool playing) {
    // Stepped before the angle is taken, which depends on the new phase. The true marks the course
    // as closed.
    step_phase(true, playing);
    // Angle 0 points right, so 90 degrees are taken off to put phase 0 at the top. With rotation 0
    // and phase 0.25 the angle is -90 + 90 = 0, and a ring of radius 100 puts the carrier 100
    // units right of the centre: a quarter turn clockwise.
    const double a = static_cast<double>(velumo::radians(rotation - 90.0f)) + phase * two_pi_single;
    const double r = ring_radius;
    carrier.x      = static_cast<float>(centre.x + r * std::cos(a));
    carrier.y      = static_cast<float>(centre.y + r * std::sin(a));
}

void TarnwickTransporterCircle::draw(velumo::PGraphics& g) {
    const float o  = mute ? muted_icon_opacity : 1.0f;
    const Vec3& c  = drawn_position;
    // The same start angle as in advance; the two must change together, or the mark no longer
    // shows where phase 0 lies. At rotation 0 and radius 100 the mark runs from 110 to 90 units
    // above the centre.
    const float a0 = velumo::radians(rotation - 90.0f);
    const float dx = std::cos(a0), dy = std::sin(a0);
    g.pushStyle();
    g.noFill();
    g.stroke(foreground_color(o));
    g.strokeWeight(4.0f);
    // the mark across the ring where phase 0 lies
    g.line(c.x + (ring_radius + 10.0f) * dx, c.y + (ring_radius + 10.0f) * dy, c.x + (ring_radius - 10.0f) * dx,
           c.y + (ring_radius - 10.0f) * dy);
    g.strokeWeight(1.0f);
    g.circle(c.x, c.y, 2.0f * ring_radius);
    g.popStyle();
    // Drawn after popStyle, so the noFill and stroke chosen for the ring do not carry over to the
    // icon.
    draw_entity_icon(g, *this, drawn_icon_position, o, 48.0f);
}

void TarnwickTransporterCircle::set_rotation(float degrees) {
    if (!std::isfinite(degrees)) return;
    // fmod keeps the sign of its argument, hence the added turn and the second fmod: -90 stays
    // -90, becomes 270 and remains 270, while 450 becomes 90, then 450, then 90 again.
    const float wrapped = std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f);
    rotation            = wrapped < 360.0f ? wrapped : 0.0f; // -1e-8 + 360 rounds to 360
}

TweakParameter TarnwickTransporterCircle::rotation_tweak_parameter() {
    TweakParameter p;
    p.name        = "ROTATION";
    p.kind        = TweakParameter::NUMBER;
    p.get         = [this] { return rotation; };
    // No min or max is set, so stepping runs on around the circle through the wrap in
    // set_rotation: a coarse step up from 350 gives 395 and ends at 35, one down from 0 ends at
    // 315.
    p.set         = [this](float v) { set_rotation(v); };
    p.step        = 1.0f;
    p.coarse_step = 45.0f;
    p.format      = [this] { return velumo::nf(rotation, 0) + "deg"; };
    return p;
}

std::vector<TweakParameter> TarnwickTransporterCircle::get_tweak_parameters() {
    return {speed_tweak_parameter(),    sync_tweak_parameter(),   loop_tweak_parameter(), start_tweak_parameter(),
            rotation_tweak_parameter(), radius_tweak_parameter(), mute_tweak_parameter()};
}

void TarnwickTransporterCircle::save(velumo::JSONObject& out) {
    save_base(out);
    out.setFloat("rotation", rotation);
}

void TarnwickTransporterCircle::load(const velumo::JSONObject& in) {
    load_base(in);
    // A stored angle outside one turn is wrapped by set_rotation; a missing or refused value
    // leaves the rotation as it is.
    if (const auto v = load_finite_float(in, "rotation", "TarnwickTransporterCircle::load")) set_rotation(*v);
}

void TarnwickTransporterCircle::load_fields(const velumo::JSONObject& in) {
    Vec3 p;
    if (load_vec2(in, "position", p)) set_position(p);
    // The lower limit of 0 applies to loaded values; set_radius alone would keep a negative one.
    if (const auto r = load_clamped_float(in, "radius", 0.0f, max_scene_coordinate, "TarnwickTransporterCircle::load")) {
        set_radius(*r);
    }
}

} // namespace tarnwick
