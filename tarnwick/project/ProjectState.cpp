// The project state and the top level of its JSON form (see ProjectState.h).
#include "tarnwick/project/ProjectState.h"

#include <vector>

#include "tarnwick/scene/TarnwickEntity.h"
#include "velumo/core/Logging.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

// Turns settings, view and entities into one JSON object and back. Loading builds the entities
// first, the one step whose failure ends it, and settles the id counter last, because that needs
// the finished entity list. A missing "global" or "view" leaves what the state already held.
ProjectState::~ProjectState() { scene.clear(); }

void save_state_json(velumo::JSONObject& out, const TarnwickGlobalSettings& settings, const TarnwickView& view,
                     TarnwickScene& scene) {
    out.setInt("version", project_file_version);
    out.setInt("id_counter", next_entity_id);
    velumo::JSONObject global;
    settings.save(global);
    out.setJSONObject("global", global);
    velumo::JSONObject view_object;
    save_view(view, view_object, true);
    out.setJSONObject("view", view_object);
    scene.save(out);
}

bool load_state_json(const velumo::JSONObject& in, const TarnwickLoadContext& context, ProjectState& state) {
    const int version = in.hasKey("version") ? in.getInt("version") : 0;
    if (version != project_file_version) {
        velumo::warning("state file version is ", version, ", expected ", project_file_version,
                        ". attempting to load anyway.");
    }
    if (!state.scene.load(in, context)) return false;

    if (in.hasKey("global")) {
        if (const velumo::JSONObject* global = in.getJSONObject("global")) state.settings.load(*global);
    }
    if (in.hasKey("view")) {
        if (const velumo::JSONObject* view = in.getJSONObject("view")) load_view(state.view, *view);
    }
    // The view is held twice, in the state and in its scene; copying it outside the `if` keeps the
    // two equal even when the file has no "view".
    state.scene.view = state.view;

    int64_t counter = 1;
    if (in.hasKey("id_counter")) {
        counter = in.getInt("id_counter");
        // One past max_entity_id is accepted, since that is where the counter stands once the
        // highest id is in use.
        if (counter < 1 || counter > static_cast<int64_t>(max_entity_id) + 1) {
            velumo::warning("state file id_counter ", counter, " is out of range. counting on from the ids in use.");
            counter = 1;
        }
    }
    std::vector<TarnwickEntity*> all;
    state.scene.collect_all_entities(all);
    // the loader keeps ids within 1 .. max_entity_id, so the counter stays an int32
    for (const TarnwickEntity* e : all) {
        // With ids 3 and 7, a counter of 5 ends at 8, while one of 20 stays 20.
        if (e != nullptr && e->id >= counter) counter = static_cast<int64_t>(e->id) + 1;
    }
    state.id_counter = static_cast<int32_t>(counter);
    return true;
}

} // namespace tarnwick
