#pragma once
// The list operations behind picking, keyboard cycling, rectangle selection,
// stack clustering and group moves.
//
// The decision a reader would not guess: an entity with children (the line
// and path transporters, whose children are their handles) is handled as the
// user sees it, through its handles. Its handles are what is picked and
// cycled; a rectangle takes it only when it holds every handle; and moving it
// moves the handles, never the transporter's own position.
//
// Main thread only, under `scene_mutex`. The forms without a scene read the
// editor state and the current scene.
#include <vector>

#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

class TarnwickScene;

// Clears out, then for every non-null pickable entity in order: the entity
// itself when it has no children, else its non-null pickable children.
void collect_pickable(const std::vector<TarnwickEntity*>& entities, std::vector<TarnwickEntity*>& out);
// collect_pickable without comment boxes (kind 0): what stacks are made of
void collect_stack_candidates(const std::vector<TarnwickEntity*>& entities, std::vector<TarnwickEntity*>& out);

// The entity after (step +1) or before (-1) `current` among the pickable
// entities of the scene, wrapping; the first (or last) when current is not
// among them; null when there are none.
TarnwickEntity* cycle_entity(const TarnwickScene& scene, TarnwickEntity* current, int step);
// current_entity = cycle_entity(current scene, current_entity, step)
void cycle_current_entity(int step);

// Clears out, then appends the entities of the scene (collect_entities order)
// that lie in the rectangle spanned by a and b, bounds included: skipping
// null, non-pickable and `skip`; an entity with children counts when every
// child lies inside.
void collect_in_rectangle(const TarnwickScene& scene, const Vec3& a, const Vec3& b, const TarnwickEntity* skip,
                          std::vector<TarnwickEntity*>& out);
// the same for the selection rectangle in progress: from its start point to
// mouse_scene over the current scene, without the path being built
void collect_in_rectangle(std::vector<TarnwickEntity*>& out);

// The entity's children, or the entity itself when it has none, each moved by
// the offset: as a user move (`move_to`) ...
void move_group_by(TarnwickEntity* e, float dx, float dy, float dz);
// ... or placed plainly (`set_position`), as DRAG does.
void shift_group_by(TarnwickEntity* e, float dx, float dy, float dz);

} // namespace tarnwick
