// The scene's JSON form: the five arrays, loading through the factories,
// passengers linked by id once every entity exists, and the view object.
//
// Files are outside input. Loading is bounded: rooms nest at most
// `max_loaded_room_depth` levels (deeper ones are dropped with a warning),
// ids are settled once for the whole tree (LoadedIds.h), and a passenger
// link goes through `attach`, so no file can make a transporter carry
// itself. Passengers are found by the id their element named, before the
// ids are settled, and linked by pointer: an entity the load renumbers
// keeps its riders and its transporter. Each transporter's passengers are
// read from its own element, so an element skipped before it cannot shift
// the links onto its neighbour. A tree past `max_loaded_entities` is
// refused after one count over the parsed text, before anything is built.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarnwick/scene/EntityFactories.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/LoadedIds.h"
#include "tarnwick/scene/Scene.h"
#include "velumo/core/Logging.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

namespace {

// ---- save ---------------------------------------------------------------------------------

template <class T>
void save_list(const std::vector<std::unique_ptr<T>>& list, const char* key, velumo::JSONObject& out) {
    std::vector<velumo::JSONValue> values;
    values.reserve(list.size());
    for (const auto& e : list) {
        if (!e) continue;
        auto element = std::make_unique<velumo::JSONObject>();
        e->save(*element);
        values.push_back(velumo::JSONValue::make_object(std::move(element)));
    }
    out.put(std::string_view(key), velumo::JSONValue::make_array(std::make_unique<velumo::JSONArray>(std::move(values))));
}

// ---- load ---------------------------------------------------------------------------------

// how many scene loads are running, the outermost first; main thread only
int load_depth = 0;

// The value under the key, without the getters' warning for another kind
// (the load itself warns later, once).
const velumo::JSONValue* stored_value(const velumo::JSONObject& o, std::string_view key) {
    for (const auto& [name, value] : o.entries()) {
        if (name == key) return &value;
    }
    return nullptr;
}

const velumo::JSONArray* stored_array(const velumo::JSONObject& o, std::string_view key) {
    const velumo::JSONValue* v = stored_value(o, key);
    return v != nullptr && v->kind == velumo::JSONKind::Array ? v->array.get() : nullptr;
}

// The entities a scene's JSON form would make, rooms' contents to the depth
// the load keeps; counting stops once `limit` is passed. Linear in the text.
size_t count_stored_entities(const velumo::JSONObject& in, int depth, size_t limit) {
    size_t count = 0;
    for (const char* key : {"generators", "listeners", "transporters", "comments", "manipulators"}) {
        const velumo::JSONArray* array = stored_array(in, key);
        if (array == nullptr) continue;
        for (const velumo::JSONValue& element : array->values()) {
            if (count > limit) return count;
            ++count;
            if (element.kind != velumo::JSONKind::Object) continue;
            if (const velumo::JSONArray* points = stored_array(*element.object, "points")) {
                count += points->values().size();
            }
            const velumo::JSONValue* room = stored_value(*element.object, "room");
            if (depth <= max_loaded_room_depth && room != nullptr && room->kind == velumo::JSONKind::Object) {
                count += count_stored_entities(*room->object, depth + 1, limit - std::min(limit, count));
            }
        }
    }
    return count;
}

// One level of loading. The outermost one hands out provisional ids while
// it runs and, at its end (also when an exception leaves it), sets the id
// counter to what `settle` left, or back to where it was.
class LoadLevel {
public:
    LoadLevel() : outermost_(load_depth == 0), counter_before_(next_entity_id), counter_after_(next_entity_id) {
        if (outermost_) next_entity_id = provisional_entity_id;
        ++load_depth;
    }
    ~LoadLevel() {
        --load_depth;
        if (outermost_) next_entity_id = counter_after_;
    }
    LoadLevel(const LoadLevel&)            = delete;
    LoadLevel& operator=(const LoadLevel&) = delete;

    int  depth() const { return load_depth; }
    bool outermost() const { return outermost_; }

    // outermost level only: the tree's ids settled, the counter above them
    bool settle(TarnwickScene& scene) {
        if (!outermost_) return true;
        if (!settle_loaded_ids(scene, counter_before_)) return false;
        counter_after_ = next_entity_id;
        return true;
    }

private:
    bool    outermost_;
    int32_t counter_before_;
    int32_t counter_after_;
};

// entities under the id their element named (id_link_key), which the load may still renumber
using IdMap = std::unordered_map<int64_t, TarnwickEntity*>;

// the entity, then its handles; a later entry replaces an earlier one
void record_ids(TarnwickEntity& e, IdMap& ids) {
    if (e.file_id) ids[*e.file_id] = &e;
    std::vector<TarnwickEntity*> children;
    e.append_children(children);
    for (TarnwickEntity* c : children) {
        if (c != nullptr && c->file_id) ids[*c->file_id] = c;
    }
}

// the array under the key, or null: silent when absent, the getter's warning for another type
const velumo::JSONArray* family_array(const velumo::JSONObject& in, const char* key) {
    return in.hasKey(key) ? in.getJSONArray(key) : nullptr;
}

struct LoadedTransporter {
    TarnwickTransporter*      transporter;
    const velumo::JSONObject* element;
};

bool keep_every_element(const velumo::JSONObject&) { return true; }

// Reads one family: each object element that `keep` accepts is made by
// `make`, loaded, listed and recorded. False when `make` refuses an element
// (loading stops there).
template <class T, class Make, class Keep = bool (*)(const velumo::JSONObject&)>
bool load_family(const velumo::JSONObject& in, const char* key, std::vector<std::unique_ptr<T>>& list, IdMap& ids,
                 Make make, Keep keep = keep_every_element) {
    const velumo::JSONArray* array = family_array(in, key);
    if (array == nullptr) return true;
    for (int i = 0; i < array->size(); ++i) {
        const velumo::JSONObject* element = array->getJSONObject(i); // warns when not an object
        if (element == nullptr || !keep(*element)) continue;
        std::unique_ptr<T> e = make(*element);
        if (!e) return false;
        e->load(*element);
        record_ids(*e, ids);
        list.push_back(std::move(e));
    }
    return true;
}

void link_passengers(const std::vector<LoadedTransporter>& loaded, const IdMap& ids, const TarnwickScene& scene) {
    for (const LoadedTransporter& t : loaded) {
        if (!t.element->hasKey("passengers")) continue;
        const velumo::JSONArray* passengers = t.element->getJSONArray("passengers");
        if (passengers == nullptr) continue;
        for (int j = 0; j < passengers->size(); ++j) {
            const int32_t                id    = passengers->getInt(j); // warns when not a number
            const std::optional<int64_t> key   = id_link_key(passengers->values()[static_cast<size_t>(j)]);
            const auto                   found = key ? ids.find(*key) : ids.end();
            if (found == ids.end()) {
                velumo::warning("passenger with id ", static_cast<uint32_t>(id), " not found. connection is dropped.");
                continue;
            }
            if (!t.transporter->attach(found->second, scene)) {
                velumo::warning("passenger with id ", static_cast<uint32_t>(id), " cannot ride transporter ",
                                static_cast<uint32_t>(t.transporter->id),
                                " ( itself or a loop ). connection is dropped.");
            }
        }
    }
}

} // namespace

void TarnwickScene::save(velumo::JSONObject& out) const {
    save_list(generators, "generators", out);
    save_list(listeners, "listeners", out);
    save_list(transporters, "transporters", out);
    save_list(comments, "comments", out);
    save_list(manipulators, "manipulators", out);
}

bool TarnwickScene::load(const velumo::JSONObject& in, const TarnwickLoadContext& context) {
    bool ok = true;
    try {
        LoadLevel level;
        const int depth = level.depth(); // this scene's level; the rooms in it hold the next
        IdMap     ids;
        std::vector<LoadedTransporter> loaded_transporters;
        if (level.outermost() && count_stored_entities(in, 1, max_loaded_entities) > max_loaded_entities) {
            velumo::warning("TarnwickScene::load: more than ", max_loaded_entities,
                            " entities, the most a project holds. the scene is not loaded.");
            ok = false;
        }

        ok = ok && load_family(
            in, "generators", generators, ids,
            [&](const velumo::JSONObject& element) { return load_generator(element, context); },
            [depth](const velumo::JSONObject& element) {
                if (depth <= max_loaded_room_depth || element_type(element) != "generator_room") return true;
                velumo::warning("room nested deeper than ", max_loaded_room_depth, " levels is dropped");
                return false;
            });
        ok = ok && load_family(in, "listeners", listeners, ids,
                               [](const velumo::JSONObject& element) { return load_listener(element); });
        ok = ok && load_family(in, "transporters", transporters, ids,
                               [&](const velumo::JSONObject& element) {
                                   auto t = load_transporter(element, context);
                                   if (t) loaded_transporters.push_back({t.get(), &element});
                                   return t;
                               });
        ok = ok && load_family(in, "comments", comments, ids, [](const velumo::JSONObject&) {
                 return std::make_unique<TarnwickCommentBox>();
             });
        ok = ok && load_family(in, "manipulators", manipulators, ids,
                               [](const velumo::JSONObject& element) { return load_manipulator(element); });

        for (const auto& g : generators) {
            const auto* room = dynamic_cast<const TarnwickGeneratorRoom*>(g.get());
            if (room != nullptr && !room->load_ok) ok = false;
        }
        if (ok) link_passengers(loaded_transporters, ids, *this);
        if (ok) ok = level.settle(*this);
    } catch (const std::exception& e) {
        velumo::warning("TarnwickScene::load: ", e.what(), ". the scene is not loaded.");
        ok = false;
    }
    if (!ok) clear();
    return ok;
}

void load_view(TarnwickView& view, const velumo::JSONObject& in) {
    constexpr const char* where = "load_view";
    view                        = TarnwickView{};
    if (in.hasKey("pan")) {
        if (const velumo::JSONObject* pan = in.getJSONObject("pan")) {
            const auto x = load_clamped_float(*pan, "x", -max_scene_coordinate, max_scene_coordinate, where);
            const auto y = load_clamped_float(*pan, "y", -max_scene_coordinate, max_scene_coordinate, where);
            if (x) view.pan.x = *x;
            if (y) view.pan.y = *y;
        }
    }
    if (const auto scale = load_finite_float(in, "scale", where)) {
        view.scale = std::clamp(*scale, 0.1f, max_loaded_view_scale);
    }
    if (in.hasKey("play")) view.play = in.getBoolean("play");
}

void save_view(const TarnwickView& view, velumo::JSONObject& out, bool with_play) {
    save_vec2(out, "pan", view.pan);
    out.setFloat("scale", view.scale);
    if (with_play) out.setBoolean("play", view.play);
}

} // namespace tarnwick
