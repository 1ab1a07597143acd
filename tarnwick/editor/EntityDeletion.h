#pragma once
// Deleting an entity: it leaves its scene list and is destroyed with all it
// owns (a transporter's handles, a room's whole nested scene), and first
// every reference to any of those is cleared: the editor's pointers, the
// selection, the rooms entered, and the passenger lists of every transporter
// of the whole tree (from the root scene, not only the plane being edited),
// so nothing is left pointing at freed memory.
//
// Main thread, under `scene_mutex`: the audio thread reads passenger lists
// and `current_scene` while it ticks. The caller then runs
// `TarnwickScene::prepare_caches` and records the undo step.
#include <algorithm>
#include <memory>
#include <vector>

#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

// true when the candidate is the deleted entity or one of its handles
bool is_deleted_entity(const TarnwickEntity* deleted, const std::vector<TarnwickEntity*>& handles,
                       const TarnwickEntity* candidate);

// Clears every reference to the entities of `doomed` (see above). The
// entities themselves are left alone.
void forget_entities(const std::vector<TarnwickEntity*>& doomed);

// e, then its handles, then everything nested in it with their handles
std::vector<TarnwickEntity*> entities_owned_by(TarnwickEntity& e);

// Deletes e (a handle stands for its transporter) from `list`, one of a
// scene's lists. False, with nothing changed, when e is null or the list
// does not hold it.
template <class T>
bool delete_entity(std::vector<std::unique_ptr<T>>& list, TarnwickEntity* e) {
    if (e == nullptr) return false;
    if (TarnwickEntity* o = e->owner()) e = o;
    auto it = std::find_if(list.begin(), list.end(), [e](const auto& p) { return p.get() == e; });
    if (it == list.end()) return false;
    forget_entities(entities_owned_by(*e));
    list.erase(it); // destroys e with its handles and nested scene
    return true;
}

} // namespace tarnwick
