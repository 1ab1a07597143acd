#pragma once
// Putting a new scene tree in place of the old one (NEW, OPEN, UNDO) without
// leaving a pointer into the old one behind.
//
// The audio thread reads `current_scene` for SOLO, and the editor keeps raw
// pointers to entities (the current entity, the selection, the rooms
// entered...). So every such pointer goes back to the root or to null while
// the scene lock is held, in the same critical section that swaps the new
// contents in; the old contents are destroyed only afterwards, when nothing
// can reach them any more.
namespace tarnwick {

class TarnwickScene;

// Every editor pointer into the scene tree back to its empty state:
// `current_scene` to the root; the rooms entered, the selection, the current
// entity, the parameter target, the value entry's owner (an entry opened for
// an entity is then dropped), the auditioned, grabbed and path-building
// entities, the pending create, and the held DRAG and ATTACH. Global
// parameter mode stays. The caller holds the scene lock.
void clear_editor_references();

// Under the scene lock: clears the editor references, exchanges the root
// scene's contents with `next` and prepares the caches. `next` then holds
// the old contents; destroy them after this returns.
void replace_root_scene(TarnwickScene& next);

} // namespace tarnwick
