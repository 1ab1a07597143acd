// Rooms: see Rooms.h.
#include "tarnwick/editor/Rooms.h"

#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/EntityCreation.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/runtime/AudioQueries.h"

namespace tarnwick {

namespace {

// Creates rooms and moves the editor in and out of them. `room_stack` holds the path of entered
// rooms, empty at the root, while `current_scene` and the global pan and zoom describe the scene
// on show. Entering and leaving follow the same order: end pending operations, save the view into
// the old scene, change the stack, then load the new scene's view.
void store_view(TarnwickScene& scene) {
    scene.view.pan   = Vec3{view_pan.x, view_pan.y, view_pan.z};
    scene.view.scale = view_zoom;
}

void show_scene(TarnwickScene& scene) {
    current_scene = &scene;
    solo          = false;
    view_pan      = ViewPan{scene.view.pan.x, scene.view.pan.y, scene.view.pan.z};
    view_zoom     = scene.view.scale;
}

} // namespace

std::string room_label(const TarnwickGeneratorRoom& room) {
    if (!room.text.empty()) return room.text;
    return "ROOM[" + velumo::nf(static_cast<int>(room.id), 3) + "]";
}

bool new_room_fits(int levels_inside, const std::string& command) {
    // The stack size is the current depth, plus one for the new room and the levels nested in it:
    // two rooms deep with one level inside makes 4.
    const int level = static_cast<int>(room_stack.size()) + 1 + levels_inside;
    if (level <= max_loaded_room_depth) return true;
    const std::string limit = std::to_string(max_loaded_room_depth);
    velumo::console(command, " refused: rooms nest at most ", limit, " levels, and this would make ", level);
    osd_message(command + " REFUSED ( ROOMS NEST AT MOST " + limit + " LEVELS )");
    return false;
}

void create_room() {
    if (!new_room_fits(0, "CREATE ROOM")) return;
    velumo::console("creating room");
    auto  owned = std::make_unique<TarnwickGeneratorRoom>(static_cast<float>(velumo::get_audio_sample_rate()));
    // Taken before the move empties `owned`; the room itself stays at the same address when the
    // vector takes it over.
    auto* room  = owned.get();
    current_scene->generators.push_back(std::move(owned));
    room->set_position(mouse_scene_snapped);
    room->set_radius(100.0f);
    root_scene.prepare_caches();
}

void enter_room() {
    // Gives null both when nothing is selected and when the entity is not a room.
    auto* room = dynamic_cast<TarnwickGeneratorRoom*>(current_entity);
    if (room == nullptr) return;
    end_pending_operations();
    // Must precede show_scene, which overwrites the global pan and zoom.
    store_view(*current_scene);
    room_stack.push_back(room);
    show_scene(room->scene);
    velumo::console("ENTER ROOM ", room_label(*room));
}

void leave_room() {
    if (room_stack.empty()) return;
    end_pending_operations();
    store_view(*current_scene);
    // The stack holds plain pointers, so popping doesn't destroy the room and its label can still
    // be read below.
    TarnwickGeneratorRoom* left = room_stack.back();
    room_stack.pop_back();
    // Evaluated after the pop, so back() is now the enclosing room, and an empty stack means the
    // root.
    show_scene(room_stack.empty() ? root_scene : room_stack.back()->scene);
    velumo::console("LEAVE ROOM ", room_label(*left));
}

} // namespace tarnwick
