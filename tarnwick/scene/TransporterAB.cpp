// The AB transporter: carrier on the line, handles, drawing, picking, JSON.
#include "tarnwick/scene/TransporterAB.h"

#include <algorithm>
#include <cmath>

#include "tarnwick/scene/EntityIcon.h"
#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/graphics/PGraphics.h"

namespace tarnwick {

namespace {

// a handle id from the file, taken only when it is a valid entity id
void load_handle_id(const velumo::JSONObject& in, std::string_view key, TarnwickHandle& handle) {
    // A missing key is passed over without a warning, and the handle keeps the id it has; the
    // warning below is for a key that is present but refused.
    if (!in.hasKey(key)) return;
    float stored = 0.0f;
    if (!load_entity_id(in, key, handle, stored)) {
        velumo::warning("TarnwickTransporterAB::load: '", key, "' ", stored, " lies outside 1 .. ", max_entity_id,
                        "; the handle keeps id ", handle.id);
    }
}

} // namespace

// line_radius is declared after the handles, so it is not yet initialised while they are built and
// cannot be read here. The 20 repeats its default: change both together, or radius() and the
// handles disagree until the next set_radius.
TarnwickTransporterAB::TarnwickTransporterAB(float sample_rate, const Vec3& a, const Vec3& b)
    : TarnwickTransporter(sample_rate), handle_a(a, 20.0f, this), handle_b(b, 20.0f, this) {}

void TarnwickTransporterAB::set_radius(float r) {
    // Clamping does not stop NaN, whose comparisons are false, so it must be refused here.
    // Infinity is refused as well and does not become the limit.
    if (!std::isfinite(r)) return;
    line_radius = std::clamp(r, -max_scene_coordinate, max_scene_coordinate);
    handle_a.set_radius(line_radius);
    handle_b.set_radius(line_radius);
}

void TarnwickTransporterAB::advance(bool playing) {
    // The phase must be stepped first, since the carrier is computed from it. The false says the
    // course is open; the circle passes true here and the path its closed flag.
    step_phase(false, playing);
    const Vec3& a = handle_a.point;
    const Vec3& b = handle_b.point;
    // Linear blend in double, narrowed once at the end. With A at x 100, B at x 300 and phase 0.25
    // the carrier gets x = 100 + 200 * 0.25 = 150. carrier.z is not written.
    carrier.x     = static_cast<float>(a.x + (static_cast<double>(b.x) - a.x) * phase);
    carrier.y     = static_cast<float>(a.y + (static_cast<double>(b.y) - a.y) * phase);
}

bool TarnwickTransporterAB::carrier_in_range(const Vec3& p, float r) {
    // Written as a negation so that a NaN radius is refused along with zero and negative ones.
    if (!(r > 0.0f)) return false;
    // The handles count as well as the carrier, so a trigger placed at either end reaches this
    // transporter wherever the carrier is.
    return distance(carrier, p) < r || distance(handle_a.point, p) < r || distance(handle_b.point, p) < r;
}

Vec3 TarnwickTransporterAB::nearest_anchor(const Vec3& p) {
    return distance(handle_a.point, p) < distance(handle_b.point, p) ? handle_a.point : handle_b.point;
}

void TarnwickTransporterAB::draw(velumo::PGraphics& g) {
    const float o = mute ? muted_icon_opacity : 1.0f;
    const Vec3& a = handle_a.drawn_position;
    const Vec3& b = handle_b.drawn_position;
    g.pushStyle();
    g.noFill();
    g.stroke(foreground_color(o));
    g.strokeWeight(1.0f);
    g.line(a.x, a.y, b.x, b.y);
    // The opacity is handed over before the handles draw, so that a changed mute is in place for
    // this frame.
    handle_a.opacity = o;
    handle_b.opacity = o;
    handle_a.draw(g);
    handle_b.draw(g);
    g.circle(a.x, a.y, 20.0f); // marks the start
    g.popStyle();
}

void TarnwickTransporterAB::draw_selection(velumo::PGraphics& g, float margin) {
    // The third argument of circle is a diameter, so the margin is added once for either side: an
    // icon size of 48 with margin 4 gives 56.
    const float d = clamp_icon_size(48.0f) + 2.0f * margin;
    g.circle(handle_a.drawn_icon_position.x, handle_a.drawn_icon_position.y, d);
    g.circle(handle_b.drawn_icon_position.x, handle_b.drawn_icon_position.y, d);
}

void TarnwickTransporterAB::append_children(std::vector<TarnwickEntity*>& out) {
    // These are pointers to members of this object, so the list must not be used after the
    // transporter is destroyed.
    out.push_back(&handle_a);
    out.push_back(&handle_b);
}

TarnwickEntity* TarnwickTransporterAB::pick(const Vec3& p, float& best_distance) {
    const float     da     = distance(handle_a.drawn_icon_position, p);
    const float     db     = distance(handle_b.drawn_icon_position, p);
    // Equal distances go to B, as in nearest_anchor.
    TarnwickHandle& handle = da < db ? handle_a : handle_b;
    const float     d      = da < db ? da : db;
    // best_distance carries the closest hit so far from one pick to the next. It is lowered
    // together with a non-null return, so a miss must leave it untouched.
    if (handle.pickable && d < best_distance && d < clamp_icon_size(48.0f)) {
        best_distance = d;
        return &handle;
    }
    return nullptr;
}

std::vector<TweakParameter> TarnwickTransporterAB::get_tweak_parameters() {
    return {speed_tweak_parameter(), sync_tweak_parameter(), loop_tweak_parameter(), start_tweak_parameter(),
            mute_tweak_parameter()};
}

void TarnwickTransporterAB::save_fields(velumo::JSONObject& out) {
    out.setFloat("radius", line_radius);
    save_vec2(out, "position_a", handle_a.point);
    save_vec2(out, "position_b", handle_b.point);
}

void TarnwickTransporterAB::load_fields(const velumo::JSONObject& in) {
    constexpr const char* where = "TarnwickTransporterAB::load";
    // Loading limits the radius to 0 and up, while set_radius itself also takes negative values.
    // Going through set_radius passes the value on to both handles.
    if (const auto r = load_clamped_float(in, "radius", 0.0f, max_scene_coordinate, where)) set_radius(*r);
    Vec3 a, b;
    // The ends load independently: with position_b alone in the file, A stays where it is.
    if (load_vec2(in, "position_a", a)) handle_a.point = a;
    if (load_vec2(in, "position_b", b)) handle_b.point = b;
}

void TarnwickTransporterAB::save(velumo::JSONObject& out) {
    save_base(out);
    out.setInt("handle_a_id", handle_a.id);
    out.setInt("handle_b_id", handle_b.id);
}

void TarnwickTransporterAB::load(const velumo::JSONObject& in) {
    load_base(in);
    load_handle_id(in, "handle_a_id", handle_a);
    load_handle_id(in, "handle_b_id", handle_b);
}

} // namespace tarnwick
