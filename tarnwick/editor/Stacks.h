#pragma once
// Stacks: entities whose icons overlap on screen, grouped into clusters by the
// draw hook, and the explode list of the one stack currently spread on a ring
// so that each member can be reached.
//
// The decision a reader would not guess: `arrange_explode` keeps the members'
// circular order around the centre and only chooses where the ring starts, the
// rotation with the least total angular distance between each member's own
// direction and its slot. So a member never jumps across the ring, and the
// spread looks like the stack pulled apart. Stacks of more than 12 are never
// spread: their slots would lie closer than the icons.
//
// Main thread only, while the draw hook or a command holds `scene_mutex`.
#include <vector>

#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

constexpr int max_explode_members = 12;

struct Cluster {
    Vec3                         centre;
    float                        spread = 0.0f; // largest distance of a member from the centre
    std::vector<TarnwickEntity*> members;
};

// the entities currently spread out, in ring order: entry j takes slot j
extern std::vector<TarnwickEntity*> explode_list;

// The clockwise angle from straight up (window y points down) of e's position
// about c, in 0 .. 2 pi; 0 when e lies exactly on c in x and y. Single precision.
float stack_angle(const Vec3& e, const Vec3& c);

// linear membership test; false for null
bool list_contains(const std::vector<TarnwickEntity*>& list, const TarnwickEntity* e);

// the first cluster whose members hold the entity, or null
const Cluster* find_cluster(const std::vector<Cluster>& clusters, const TarnwickEntity* e);

// Rebuilds `list` from the cluster: empty for null or more than 12 members,
// else the members sorted stably by angle about the centre and rotated to the
// cheapest start (first on equal cost).
void arrange_explode(const Cluster* cluster, std::vector<TarnwickEntity*>& list);
void arrange_explode(const Cluster* cluster); // on explode_list

// Drops from `list` every entity not among `entities` (the rest keep their
// order); at most one left empties it.
void prune_explode_list(const std::vector<TarnwickEntity*>& entities, std::vector<TarnwickEntity*>& list);
void prune_explode_list(const std::vector<TarnwickEntity*>& entities); // on explode_list

// Entity deletion and scene replacement: drops the doomed entities from
// explode_list before they are destroyed (then at most one left empties it),
// so no later frame reads a freed entity through the list.
void forget_exploded(const std::vector<TarnwickEntity*>& doomed);

// false for null, else whether explode_list holds it
bool explode_list_contains(const TarnwickEntity* e);

// The mean position of the non-null entities (asked through `position()`)
// and, in `spread`, the largest 3-D distance of one from it. No entity: the
// origin and spread 0.
Vec3 group_centre(const std::vector<TarnwickEntity*>& entities, float& spread);
// The same over explode_list from the drawn positions of the frame's snapshot
// (the positions before icons were moved apart).
Vec3 group_centre(float& spread);

} // namespace tarnwick
