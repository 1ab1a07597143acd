#pragma once
// TarnwickEntity: the abstract base of everything placed in a scene, the
// global id counter, the class table, the common JSON keys, the base hit test
// and selection outline, and the RADIUS parameter.
//
// Threads: all entity state is guarded by `scene_mutex`. The audio thread's
// tick moves positions while holding it; the main thread holds it for edits,
// JSON load and save, hover picking and `sync_draw_state`. `draw` and
// `draw_selection` read only the drawn fields (and main-thread fields), so they
// run after the frame has released the mutex. `next_entity_id` is a plain
// int32 of the main thread.
//
// Ids: files may hold anything, so an id from JSON is taken only in
// 1 .. max_entity_id, and the counter never passes the int32 maximum.
// Renumbering out-of-range or duplicate ids at scene load is the scene
// loader's (T07); it uses the checks below.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/scene/TweakParameter.h"

namespace velumo {
class JSONObject;
struct JSONValue;
class PGraphics;
} // namespace velumo

namespace tarnwick {

// a position in scene units; z is 0 in practice and never stored in JSON
struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
float distance(const Vec3& a, const Vec3& b);

// Positions read from JSON must lie within this many scene units of the
// origin: beyond it a float no longer holds whole units, and the products of
// drawing and snapping leave the float range.
constexpr float max_scene_coordinate = 1.0e7f;

// ---- ids ----------------------------------------------------------------------------
constexpr int32_t max_entity_id = 1 << 20;
extern int32_t    next_entity_id; // the next id a constructor takes; starts at 1

// The current counter, then the counter plus one. At the int32 maximum the
// counter stays (with a warning) instead of overflowing.
int32_t take_entity_id();
// whether a number read from a file may be an entity id: 1 .. max_entity_id
bool is_valid_entity_id(double id);
// Raises next_entity_id to at least `counter` (a loaded "id_counter", or the
// largest id in use plus one). Refused with a warning (false, counter
// unchanged) unless 1 <= counter <= max_entity_id + 1.
bool raise_next_entity_id(double counter);
// How a passenger list's number or an element's id names an entity: the
// number exactly as stored, when it is a whole one; none for anything else.
std::optional<int64_t> id_link_key(const velumo::JSONValue& stored);

// ---- the class table ----------------------------------------------------------------
enum EntityKind : int {
    KIND_COMMENT     = 0,
    KIND_LISTENER    = 1,
    KIND_GENERATOR   = 2,
    KIND_MANIPULATOR = 3, // other than the trigger manipulator
    KIND_TRANSPORTER = 4, // also a handle without owner
    KIND_TRIGGER     = 5,
};

struct EntityClassInfo {
    const char* class_name;
    const char* type_id;      // the JSON "type"
    const char* display_name; // a handle's is its owner's followed by "(Handle)"
    int         kind;
};
// the 17 concrete classes: comment box, listeners, generators, manipulators, transporters, handle
const std::array<EntityClassInfo, 17>& entity_class_table();
// the row of a JSON "type", or null
const EntityClassInfo* find_entity_class(std::string_view type_id);

// ---- JSON helpers ------------------------------------------------------------------
// stores {"x", "y"} under the key (z is not stored)
void save_vec2(velumo::JSONObject& out, std::string_view key, const Vec3& v);
// When the key holds an object whose "x" and "y" are finite numbers within
// max_scene_coordinate, writes them into v.x and v.y and returns true.
// Otherwise returns false, writes nothing and warns (a missing key is silent).
bool load_vec2(const velumo::JSONObject& in, std::string_view key, Vec3& v);

// ---- the entity --------------------------------------------------------------------
class TarnwickEntity {
public:
    int32_t id;
    // The id its file element named, read as a whole number, also one the
    // load could not keep (out of range, or taken): passenger lists name
    // entities by what the file said. Only the scene load reads it.
    std::optional<int64_t> file_id;
    bool                   pickable = true;
    Vec3    drawn_position;      // copied by sync_draw_state; what draw uses for rings, lines, boxes
    Vec3    drawn_icon_position; // where the icon is drawn, picked and outlined

    TarnwickEntity();
    TarnwickEntity(const TarnwickEntity&)            = delete;
    TarnwickEntity& operator=(const TarnwickEntity&) = delete;

    // the virtual operations; derived classes keep this order and append their own
    virtual ~TarnwickEntity();
    virtual void                        draw(velumo::PGraphics& g) = 0;
    virtual Vec3*                       position()                 = 0;
    virtual void                        set_position(const Vec3& p) = 0;
    virtual void                        move_to(const Vec3& p);
    virtual float                       radius()                   = 0;
    virtual void                        set_radius(float r)        = 0;
    virtual std::string                 type_id() const            = 0;
    virtual std::string                 display_name() const;
    virtual TarnwickEntity*             owner() const;
    virtual int                         kind() const;
    virtual void                        draw_selection(velumo::PGraphics& g, float margin);
    virtual void                        sync_draw_state();
    virtual void                        append_children(std::vector<TarnwickEntity*>& out);
    virtual void                        collect_nested(std::vector<TarnwickEntity*>& out);
    virtual std::vector<TweakParameter> get_tweak_parameters();
    virtual void                        save(velumo::JSONObject& out) = 0;
    virtual void                        load(const velumo::JSONObject& in) = 0;
    virtual TarnwickEntity*             pick(const Vec3& p, float& best_distance);
    virtual void                        save_fields(velumo::JSONObject& out);
    virtual void                        load_fields(const velumo::JSONObject& in);

    // "type", "id", "pickable"
    void save_common(velumo::JSONObject& out) const;
    // "id" when present and valid (else a warning and the constructed id stays;
    // see load_entity_id), "pickable" when present
    void load_common(const velumo::JSONObject& in);

    // RADIUS: step 1, coarse 10, 1 .. +infinity, shown with 0 decimals
    TweakParameter radius_tweak_parameter();
};

// Reads the id field `key` of an element for `e` (an entity or one of its
// handles): a valid id becomes e.id (true); anything else leaves e.id as it
// is (false; the caller warns with `stored`, NaN for null). Either way
// e.file_id keeps what the file named.
bool load_entity_id(const velumo::JSONObject& in, std::string_view key, TarnwickEntity& e, float& stored);

} // namespace tarnwick
