#pragma once
// The whole state of a project outside the editor, and its JSON form at the
// top level of "project.json": "version" 4, "id_counter", "global" (the
// global settings), "view" (the root scene's view with the PLAY flag) and
// the scene's five entity arrays. Opening a project and the undo step read
// into a `ProjectState` first and only then exchange it with the running one.
//
// The id counter read from a file is taken only within the ids an entity
// may have (1 .. max_entity_id + 1) and is then raised above every id in
// use, so no file can make two entities share an id or run the counter into
// overflow.
//
// Threads: the JSON functions run on the main thread; `save_state_json`
// reads the running scene, so its caller holds `scene_mutex`.
#include <cstdint>

#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/Scene.h"

namespace velumo {
class JSONObject;
}

namespace tarnwick {

inline constexpr int project_file_version = 4;

struct ProjectState {
    TarnwickGlobalSettings settings;
    TarnwickView           view;
    TarnwickScene          scene;
    int32_t                id_counter = 1;

    ProjectState() = default;
    ~ProjectState(); // deletes the entities the state still holds
    ProjectState(const ProjectState&)            = delete;
    ProjectState& operator=(const ProjectState&) = delete;
};

// "version", "id_counter" (the running `next_entity_id`), "global", "view"
// and the five arrays of `scene`.
void save_state_json(velumo::JSONObject& out, const TarnwickGlobalSettings& settings, const TarnwickView& view,
                     TarnwickScene& scene);

// Reads a state file's object into `state` (a version other than 4 is
// warned about and read all the same). False when the entities cannot be
// built; the state then holds whatever was built, for its owner to delete.
bool load_state_json(const velumo::JSONObject& in, const TarnwickLoadContext& context, ProjectState& state);

} // namespace tarnwick
