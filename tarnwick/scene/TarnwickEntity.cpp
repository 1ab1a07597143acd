// The entity base: ids, class table, common JSON, picking, selection.
#include "tarnwick/scene/TarnwickEntity.h"

#include <cmath>
#include <limits>

#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/data/json/JSONValue.h"
#include "velumo/graphics/PGraphics.h"

namespace tarnwick {

float distance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ---- ids --------------------------------------------------------------------------------

int32_t next_entity_id = 1;

// Hands out the current counter value, then steps past it: with the counter at 5 the caller gets 5
// and the next entity 6. At the int32 maximum the counter stays put, since one more increment
// would overflow a signed integer, so each later call returns that same maximum with a warning.
int32_t take_entity_id() {
    const int32_t id = next_entity_id;
    if (next_entity_id == std::numeric_limits<int32_t>::max()) {
        velumo::warning("next_entity_id: the id counter is at its limit; ids repeat");
    } else {
        ++next_entity_id;
    }
    return id;
}

// NaN fails both comparisons, so it counts as invalid without a test of its own.
bool is_valid_entity_id(double id) { return id >= 1.0 && id <= static_cast<double>(max_entity_id); }

// The counter only goes up: at 12, a value of 7 leaves it at 12 and still returns true, because 7
// was in range. The upper bound is one past max_entity_id, since the counter names the next id to
// hand out, not one in use.
bool raise_next_entity_id(double counter) {
    // Written as a negated range test so that NaN is refused as well, before the cast to int32_t
    // below.
    if (!(counter >= 1.0 && counter <= static_cast<double>(max_entity_id) + 1.0)) {
        velumo::warning("next_entity_id: id counter ", counter, " lies outside 1 .. ", max_entity_id + 1,
                        "; the counter stays at ", next_entity_id);
        return false;
    }
    // The cast drops a fraction, so 7.9 counts as 7.
    const auto value = static_cast<int32_t>(counter);
    if (value > next_entity_id) next_entity_id = value;
    return true;
}

// Gives the key under which an id and a reference to it meet in the loader's map. Integer 5 and
// float 5.0 both yield 5, so the two spellings link; 5.5, NaN and values of other kinds yield
// nothing. An integer is not range-checked here, because an id need not be valid to be linked to.
std::optional<int64_t> id_link_key(const velumo::JSONValue& stored) {
    if (stored.kind == velumo::JSONKind::Integer) return stored.integer;
    const double x = stored.floating;
    // beyond 2^62 no whole number names anything a file could mean
    if (stored.kind != velumo::JSONKind::Float || !std::isfinite(x) || std::trunc(x) != x || std::fabs(x) >= 0x1p62) {
        return std::nullopt;
    }
    // The bound of 2^62 above keeps this cast inside int64_t.
    return static_cast<int64_t>(x);
}

// Sets two separate things: file_id, the link key as the file wrote it, and id, which changes only
// when the stored value is valid. With "id": -3 the entity keeps the id it already had and the
// result is false, yet file_id is -3, so a passenger entry of -3 still finds it. `stored` hands
// the value back for the caller's warning; a JSON null becomes NaN and is refused.
bool load_entity_id(const velumo::JSONObject& in, std::string_view key, TarnwickEntity& e, float& stored) {
    // a float read is exact for every valid id and keeps values beyond int32 out of range
    stored    = in.isNull(key) ? NAN : in.getFloat(key);
    // Cleared first, so a value that gives no link key cannot leave an earlier one behind.
    e.file_id.reset();
    for (const auto& [name, value] : in.entries()) {
        if (name == key) e.file_id = id_link_key(value);
    }
    if (!is_valid_entity_id(stored)) return false;
    e.id = in.getInt(key);
    return true;
}

// ---- class table ------------------------------------------------------------------------

const std::array<EntityClassInfo, 17>& entity_class_table() {
    // Built on the first call and kept until the program ends, so row pointers from
    // find_entity_class stay valid.
    static const std::array<EntityClassInfo, 17> table{{
        {"TarnwickCommentBox", "comment_box", "Comment", KIND_COMMENT},
        {"TarnwickListener", "listener", "Listener", KIND_LISTENER},
        {"TarnwickListenerStereo", "listener_stereo", "Listener (Stereo)", KIND_LISTENER},
        {"TarnwickGeneratorOscillator", "generator_oscillator", "Generator Oscillator", KIND_GENERATOR},
        {"TarnwickGeneratorSampler", "generator_sampler", "Generator Sampler", KIND_GENERATOR},
        {"TarnwickGeneratorSpeech", "generator_speech", "Generator Speech", KIND_GENERATOR},
        {"TarnwickGeneratorRoom", "generator_room", "Room", KIND_GENERATOR},
        {"TarnwickManipulatorPitch", "manipulator_pitch", "Manipulator Pitch", KIND_MANIPULATOR},
        {"TarnwickManipulatorRadius", "manipulator_radius", "Manipulator Radius", KIND_MANIPULATOR},
        {"TarnwickManipulatorVolume", "manipulator_volume", "Manipulator Volume", KIND_MANIPULATOR},
        {"TarnwickManipulatorCutoff", "manipulator_cutoff", "Manipulator Cutoff", KIND_MANIPULATOR},
        {"TarnwickManipulatorQ", "manipulator_q", "Manipulator Q", KIND_MANIPULATOR},
        {"TarnwickManipulatorTrigger", "manipulator_trigger", "Manipulator Trigger", KIND_TRIGGER},
        {"TarnwickTransporterCircle", "transporter_circle", "TransporterCircle", KIND_TRANSPORTER},
        {"TarnwickTransporterAB", "transporter_ab", "TransporterAB", KIND_TRANSPORTER},
        {"TarnwickTransporterPath", "transporter_path", "TransporterPath", KIND_TRANSPORTER},
        {"TarnwickHandle", "handle", "Handle", KIND_TRANSPORTER},
    }};
    return table;
}

// Exact, case-sensitive match; null for an unknown type id, so callers must check.
const EntityClassInfo* find_entity_class(std::string_view type_id) {
    for (const auto& row : entity_class_table()) {
        if (type_id == row.type_id) return &row;
    }
    return nullptr;
}

// ---- JSON helpers -------------------------------------------------------------------------

void save_vec2(velumo::JSONObject& out, std::string_view key, const Vec3& v) {
    velumo::JSONObject point;
    point.setFloat("x", v.x);
    point.setFloat("y", v.y);
    out.setJSONObject(key, point);
}

// Writes v only when x and y have both passed every check, so a false result means v is untouched.
// A missing key is silent, while {"x": 5} alone warns. z is never read or written.
bool load_vec2(const velumo::JSONObject& in, std::string_view key, Vec3& v) {
    if (!in.hasKey(key)) return false;
    const velumo::JSONObject* point = in.getJSONObject(key); // warns when not an object
    if (point == nullptr) return false;
    constexpr const char* where = "load_vec2";
    const bool            has_x = point->hasKey("x"), has_y = point->hasKey("y");
    if (!has_x || !has_y) {
        velumo::warning(where, ": '", key, "' lacks ", has_x ? "\"y\"" : "\"x\"", "; the position is kept");
        return false;
    }
    const std::optional<float> x = load_finite_float(*point, "x", where);
    const std::optional<float> y = load_finite_float(*point, "y", where);
    if (!x || !y) return false;
    if (std::fabs(*x) > max_scene_coordinate || std::fabs(*y) > max_scene_coordinate) {
        velumo::warning(where, ": '", key, "' (", *x, ", ", *y, ") lies beyond ", max_scene_coordinate,
                        " scene units; the position is kept");
        return false;
    }
    v.x = *x;
    v.y = *y;
    return true;
}

// ---- the entity ---------------------------------------------------------------------------

TarnwickEntity::TarnwickEntity() : id(take_entity_id()) {}
TarnwickEntity::~TarnwickEntity() = default;

void            TarnwickEntity::move_to(const Vec3& p) { set_position(p); }
std::string     TarnwickEntity::display_name() const { return ""; }
TarnwickEntity* TarnwickEntity::owner() const { return nullptr; }
int             TarnwickEntity::kind() const { return KIND_COMMENT; }

void TarnwickEntity::draw_selection(velumo::PGraphics& g, float margin) {
    const float size = clamp_icon_size(48.0f);
    g.circle(drawn_icon_position.x, drawn_icon_position.y, size + 2.0f * margin);
}

// draw_selection and pick work from these copies, not from position(), so a moved entity is marked
// and picked at its old place until this runs.
void TarnwickEntity::sync_draw_state() {
    const Vec3 p        = *position();
    drawn_position      = p;
    drawn_icon_position = p;
}

// By default an entity has no handles, so the loader records it alone.
void                        TarnwickEntity::append_children(std::vector<TarnwickEntity*>&) {}
void                        TarnwickEntity::collect_nested(std::vector<TarnwickEntity*>&) {}
std::vector<TweakParameter> TarnwickEntity::get_tweak_parameters() { return {}; }

// best_distance carries over from one entity to the next, so the nearest hit wins whatever the
// order. The comparison is strict: with the best at 20, another entity exactly 20 away is passed
// over and the earlier one stays.
TarnwickEntity* TarnwickEntity::pick(const Vec3& p, float& best_distance) {
    if (!pickable) return nullptr;
    const float d = distance(drawn_icon_position, p);
    if (!(d < best_distance)) return nullptr;
    if (d < clamp_icon_size(48.0f)) {
        best_distance = d;
        return this;
    }
    return nullptr;
}

void TarnwickEntity::save_fields(velumo::JSONObject& out) {
    save_vec2(out, "position", *position());
    out.setFloat("radius", radius());
}

void TarnwickEntity::load_fields(const velumo::JSONObject& in) {
    Vec3 p;
    // Goes through the setters, so a subclass that overrides them handles loaded values too; a
    // refused position or radius leaves the current one.
    if (load_vec2(in, "position", p)) set_position(p);
    if (const auto r = load_finite_float(in, "radius", "TarnwickEntity::load_fields")) set_radius(*r);
}

void TarnwickEntity::save_common(velumo::JSONObject& out) const {
    out.setString("type", type_id());
    out.setInt("id", id);
    out.setBoolean("pickable", pickable);
}

void TarnwickEntity::load_common(const velumo::JSONObject& in) {
    float stored = 0.0f;
    // Without an "id" the entity keeps the one from its constructor, with no warning.
    if (in.hasKey("id") && !load_entity_id(in, "id", *this, stored)) {
        velumo::warning("TarnwickEntity::load_common: id ", stored, " lies outside 1 .. ", max_entity_id,
                        "; the entity keeps id ", id);
    }
    if (in.hasKey("pickable")) pickable = in.getBoolean("pickable");
}

// The callbacks capture this, so the parameter must not outlive the entity. set passes its value
// on unchanged; the lower limit of 1 is only stated in min.
TweakParameter TarnwickEntity::radius_tweak_parameter() {
    TweakParameter p;
    p.name        = "RADIUS";
    p.kind        = TweakParameter::NUMBER;
    p.get         = [this] { return radius(); };
    p.set         = [this](float v) { set_radius(v); };
    p.step        = 1.0f;
    p.coarse_step = 10.0f;
    p.min         = 1.0f;
    p.max         = std::numeric_limits<float>::infinity();
    p.format      = [this] { return velumo::nf(radius(), 0); };
    return p;
}

} // namespace tarnwick
