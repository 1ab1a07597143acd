// The path transporter: carrier along the polyline, handles, drawing, picking, JSON.
#include "tarnwick/scene/TransporterPath.h"

#include <algorithm>
#include <cmath>

#include "tarnwick/scene/EntityIcon.h"
#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/graphics/PGraphics.h"

namespace tarnwick {

namespace {

constexpr const char* load_context = "TarnwickTransporterPath::load";

// "x" or "y" of a stored point: a missing key gives the getter's warning and 0,
// a value that is not finite gives 0 and one beyond the scene is clamped (with a warning)
float point_coordinate(const velumo::JSONObject& point, std::string_view key) {
    if (!point.hasKey(key)) return point.getFloat(key);
    const std::optional<float> v =
        load_clamped_float(point, key, -max_scene_coordinate, max_scene_coordinate, load_context);
    return v ? *v : 0.0f;
}

} // namespace

TarnwickTransporterPath::TarnwickTransporterPath(float sample_rate) : TarnwickTransporter(sample_rate) {}

TarnwickTransporterPath::~TarnwickTransporterPath() {
    // A vector's own destructor promises no order for its elements, so they are released here one
    // by one, first to last. The vector is then left with null pointers to clean up.
    for (auto& h : handles) h.reset();
}

TarnwickHandle* TarnwickTransporterPath::insert_handle(int index, const Vec3& position) {
    // The sign is tested before the cast, because a negative int turned into size_t becomes huge
    // and would append instead. With 5 handles, index -3 gives 0, 2 gives 2 and 9 gives 5, the
    // end.
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), handles.size());
    auto         it = handles.insert(handles.begin() + static_cast<std::ptrdiff_t>(at),
                                     std::make_unique<TarnwickHandle>(position, path_radius, this));
    // The path keeps ownership. The handle lives on the heap, so this pointer survives later
    // insertions that move the vector's storage, but not the handle's destruction.
    return it->get();
}

// The result points into the last handle or into this path, so fetch it again after the list of
// handles changes.
Vec3* TarnwickTransporterPath::position() { return handles.empty() ? &carrier : handles.back()->position(); }

void TarnwickTransporterPath::set_position(const Vec3& p) {
    // Only the last handle moves, so the course changes shape and is not shifted as a whole.
    if (!handles.empty()) handles.back()->set_position(p);
}

void TarnwickTransporterPath::set_radius(float r) {
    if (!std::isfinite(r)) return;
    path_radius = std::clamp(r, -max_scene_coordinate, max_scene_coordinate);
    // Handles inserted later take path_radius in insert_handle, which keeps old and new ones
    // alike.
    for (auto& h : handles) h->set_radius(path_radius);
}

void TarnwickTransporterPath::advance(bool playing) {
    const size_t n = handles.size();
    // Without handles the phase stands still and the carrier stays where it was.
    if (n == 0) return;
    // A single handle has no course: the phase is not stepped, and the carrier follows the handle
    // when it is dragged.
    if (n == 1) {
        carrier = handles[0]->point;
        return;
    }
    step_phase(closed, playing);
    // Three handles give 3 segments when closed and 2 when open. Two closed handles give a way out
    // and a way back.
    const size_t segments = closed ? n : n - 1;
    // The modulo leads the last handle back to the first. That happens on a closed course alone,
    // since an open one stops a segment earlier.
    const auto   end_of   = [&](size_t i) -> const Vec3& { return handles[(i + 1) % n]->point; };
    double       length   = 0.0;
    for (size_t i = 0; i < segments; ++i) length += distance(handles[i]->point, end_of(i));
    // True when all handles lie on one spot, and through the negation also for a NaN length, which
    // would otherwise reach the carrier.
    if (!(length > 0.0)) {
        carrier = handles[0]->point;
        return;
    }
    // s is the distance left to travel. For an open path (0,0), (100,0), (100,300) at phase 0.5, s
    // is 200; the first segment uses up 100, the second gives t = 100 / 300, and the carrier lands
    // on (100,100).
    double s = length * phase;
    for (size_t i = 0; i < segments; ++i) {
        const Vec3& a = handles[i]->point;
        const Vec3& b = end_of(i);
        const float l = distance(a, b);
        // Rounding in the subtractions can leave s a little longer than the last segment, so that
        // segment accepts whatever remains and the carrier is written at each call.
        if (l >= s || i + 1 == segments) {
            // Two neighbouring handles on the same spot make a segment of length 0, reached for
            // instance at phase 0; the test avoids 0 / 0.
            const double t = l > 0.0f ? s / l : 0.0;
            carrier.x      = static_cast<float>(a.x + (static_cast<double>(b.x) - a.x) * t);
            carrier.y      = static_cast<float>(a.y + (static_cast<double>(b.y) - a.y) * t);
            return;
        }
        s -= l;
    }
}

bool TarnwickTransporterPath::carrier_in_range(const Vec3& p, float r) {
    // The negation refuses a NaN radius too.
    if (!(r > 0.0f)) return false;
    if (distance(carrier, p) < r) return true;
    for (const auto& h : handles) {
        if (distance(h->point, p) < r) return true;
    }
    return false;
}

Vec3 TarnwickTransporterPath::nearest_anchor(const Vec3& p) {
    if (handles.empty()) return carrier;
    const TarnwickHandle* best   = handles[0].get();
    float                 best_d = distance(best->point, p);
    for (const auto& h : handles) {
        const float d = distance(h->point, p);
        // The strict comparison keeps the earlier handle when two are equally near.
        if (d < best_d) {
            best_d = d;
            best   = h.get();
        }
    }
    return best->point;
}

void TarnwickTransporterPath::draw(velumo::PGraphics& g) {
    const float  o = mute ? muted_icon_opacity : 1.0f;
    const size_t n = handles.size();
    g.pushStyle();
    g.noFill();
    g.stroke(foreground_color(o));
    g.strokeWeight(1.0f);
    // Written as i + 1 < n because n is unsigned: with no handles, n - 1 would wrap to a huge
    // count.
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vec3& a = handles[i]->drawn_position;
        const Vec3& b = handles[i + 1]->drawn_position;
        g.line(a.x, a.y, b.x, b.y);
    }
    // two handles run back along the same line, so no closing line is drawn for them
    if (closed && n >= 3) {
        const Vec3& a = handles[n - 1]->drawn_position;
        const Vec3& b = handles[0]->drawn_position;
        g.line(a.x, a.y, b.x, b.y);
    }
    for (auto& h : handles) {
        h->opacity = o;
        h->draw(g);
    }
    // Marks the start of the course, as the AB does at its handle A. The 20 is a diameter and does
    // not follow path_radius.
    if (n >= 1) g.circle(handles[0]->drawn_position.x, handles[0]->drawn_position.y, 20.0f);
    g.popStyle();
}

void TarnwickTransporterPath::draw_selection(velumo::PGraphics& g, float margin) {
    for (auto& h : handles) h->draw_selection(g, margin);
}

void TarnwickTransporterPath::append_children(std::vector<TarnwickEntity*>& out) {
    for (auto& h : handles) out.push_back(h.get());
}

TarnwickEntity* TarnwickTransporterPath::pick(const Vec3& p, float& best_distance) {
    TarnwickEntity* hit = nullptr;
    for (auto& h : handles) {
        // The same best_distance goes through all the handles and the last non-null answer wins.
        // This yields the nearest handle as long as a handle's pick answers only when it lowers
        // best_distance, so keep to that rule.
        if (TarnwickEntity* e = h->pick(p, best_distance)) hit = e;
    }
    return hit;
}

std::vector<TweakParameter> TarnwickTransporterPath::get_tweak_parameters() {
    // CLOSED writes the flag directly; nothing has to be rebuilt, because advance and draw read it
    // afresh.
    return {speed_tweak_parameter(),
            sync_tweak_parameter(),
            loop_tweak_parameter(),
            TweakParameter::make_bool("CLOSED", [this] { return closed; }, [this](bool v) { closed = v; }),
            start_tweak_parameter(),
            mute_tweak_parameter()};
}

void TarnwickTransporterPath::save_fields(velumo::JSONObject& out) {
    out.setFloat("radius", path_radius);
    velumo::JSONArray points;
    // List order is the course order, and load_fields appends in the same order. z is not stored
    // and comes back as 0.
    for (const auto& h : handles) {
        velumo::JSONObject point;
        point.setInt("id", h->id);
        point.setFloat("x", h->point.x);
        point.setFloat("y", h->point.y);
        points.append(point);
    }
    out.setJSONArray("points", points);
}

void TarnwickTransporterPath::load_fields(const velumo::JSONObject& in) {
    // Read before the points, so that the handles inserted below are built with the loaded radius.
    if (const auto r = load_clamped_float(in, "radius", 0.0f, max_scene_coordinate, load_context)) set_radius(*r);
    if (!in.hasKey("points")) return;
    const velumo::JSONArray* points = in.getJSONArray("points");
    if (points == nullptr) return;
    for (int i = 0; i < points->size(); ++i) {
        const velumo::JSONObject* point = points->getJSONObject(i); // warns when not an object
        // An entry that is not an object is skipped and the points after it still load.
        if (point == nullptr) continue;
        const Vec3      p{point_coordinate(*point, "x"), point_coordinate(*point, "y"), 0.0f};
        // An index equal to the size appends. Handles already in the list stay, so loading the
        // same points twice would double the course.
        TarnwickHandle* h = insert_handle(static_cast<int>(handles.size()), p);
        float stored = 0.0f;
        // A point without an id is accepted silently and its handle keeps the id it was built
        // with.
        if (point->hasKey("id") && !load_entity_id(*point, "id", *h, stored)) {
            velumo::warning(load_context, ": point id ", stored, " lies outside 1 .. ", max_entity_id,
                            "; the handle keeps id ", h->id);
        }
    }
}

void TarnwickTransporterPath::save(velumo::JSONObject& out) {
    save_base(out);
    out.setBoolean("closed", closed);
}

void TarnwickTransporterPath::load(const velumo::JSONObject& in) {
    load_base(in);
    // Without the key the flag keeps its present value, which is true for a new path.
    if (in.hasKey("closed")) closed = in.getBoolean("closed");
}

} // namespace tarnwick
