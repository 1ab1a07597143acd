// Putting a new scene tree in place: see EditorReset.h.
#include "tarnwick/editor/EditorReset.h"

#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/Stacks.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/Scene.h"

namespace tarnwick {

void clear_editor_references() {
    current_scene = &root_scene;
    room_stack.clear();
    selection.clear();
    current_entity           = nullptr;
    parameter_target         = nullptr;
    value_entry_owner        = nullptr; // editing_text then drops an entry opened for an entity
    audition_generator       = nullptr;
    grabbed_entity           = nullptr;
    creating_path            = nullptr;
    pending_create           = nullptr;
    explode_list.clear(); // its members belong to the scene about to go
    // A held DRAG or ATTACH ends with the scene it ran on: left set, a key
    // release within the same frame would finish it on whatever entity
    // the new scene makes current.
    drag_active   = false;
    attach_active = false;
}

void replace_root_scene(TarnwickScene& next) {
    MainThreadSceneLock lock;
    clear_editor_references();
    root_scene.swap(next);
    root_scene.prepare_caches();
}

} // namespace tarnwick
