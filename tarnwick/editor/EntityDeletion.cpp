// The clean-up before an entity is destroyed. The doomed set covers a room's
// nested entities too, since destroying the room destroys them; editor
// pointers into a room that is deleted would otherwise dangle.
#include "tarnwick/editor/EntityDeletion.h"

#include <unordered_set>

#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/Stacks.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/Transporter.h"
#include "tarnwick/scene/TransporterPath.h"

namespace tarnwick {

namespace {

using DoomedSet = std::unordered_set<const TarnwickEntity*>;

bool contains(const DoomedSet& doomed, const TarnwickEntity* e) { return e != nullptr && doomed.count(e) != 0; }

template <class P>
void clear_if_doomed(P*& pointer, const DoomedSet& doomed) {
    if (contains(doomed, pointer)) pointer = nullptr;
}

// every transporter reachable from the root scene and from the edited plane
std::vector<TarnwickTransporter*> all_transporters() {
    std::vector<TarnwickEntity*> all;
    root_scene.collect_all_entities(all);
    if (current_scene != nullptr && current_scene != &root_scene) current_scene->collect_all_entities(all);
    std::vector<TarnwickTransporter*> out;
    for (TarnwickEntity* e : all) {
        if (auto* t = dynamic_cast<TarnwickTransporter*>(e)) out.push_back(t);
    }
    return out;
}

} // namespace

bool is_deleted_entity(const TarnwickEntity* deleted, const std::vector<TarnwickEntity*>& handles,
                       const TarnwickEntity* candidate) {
    if (candidate == nullptr) return false;
    return candidate == deleted || std::find(handles.begin(), handles.end(), candidate) != handles.end();
}

std::vector<TarnwickEntity*> entities_owned_by(TarnwickEntity& e) {
    std::vector<TarnwickEntity*> out{&e};
    e.append_children(out);
    e.collect_nested(out);
    return out;
}

void forget_entities(const std::vector<TarnwickEntity*>& doomed_list) {
    const DoomedSet doomed(doomed_list.begin(), doomed_list.end());
    clear_if_doomed(creating_path, doomed);
    clear_if_doomed(current_entity, doomed);
    clear_if_doomed(parameter_target, doomed);
    clear_if_doomed(grabbed_entity, doomed);
    clear_if_doomed(value_entry_owner, doomed);
    clear_if_doomed(audition_generator, doomed);
    std::erase_if(selection, [&](TarnwickEntity* s) { return contains(doomed, s); });
    forget_exploded(doomed_list);

    // a room that goes takes the planes entered through it along
    for (size_t i = 0; i < room_stack.size(); ++i) {
        if (!contains(doomed, room_stack[i])) continue;
        room_stack.resize(i);
        current_scene = room_stack.empty() ? &root_scene : &room_stack.back()->scene;
        break;
    }

    std::vector<TarnwickEntity*> riders;
    for (TarnwickTransporter* t : all_transporters()) {
        if (contains(doomed, t)) continue;
        riders.clear();
        for (TarnwickEntity* p : t->passengers) {
            if (contains(doomed, p)) riders.push_back(p);
        }
        for (TarnwickEntity* p : riders) t->detach(p);
    }
}

} // namespace tarnwick
