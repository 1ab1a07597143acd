#pragma once
// When a stack explodes: the per-frame state machine that decides which one
// stack of overlapping icons is spread on a ring (the one under the mouse
// with EXPLODE_HOVER on or UNSTACK held, the parameter editor's, or keyboard
// selection's), where its members' icons go, and the marks drawn for the
// rest (dashed rings, leader lines, the CLUSTER note for a stack too big to
// spread).
//
// The decision a reader would not guess: an exploded stack stays exploded
// until the mouse leaves the ring's own reach, not the stack's, so the
// member icons the user moves towards stay put. Only `explode_list` lives
// from frame to frame; everything else is rebuilt.
//
// Main thread, inside the frame hook while it holds the scene lock:
// `update_stack_explosion` before the hover pick, `update_stack_markers`
// after the held operations and the frame snapshot.
#include <vector>

#include "tarnwick/editor/Stacks.h"

namespace tarnwick {

// ABORT sets it; pressing UNSTACK or the mouse over no stack clears it
extern bool explode_suppressed;
// size of the stack under the mouse when above 12, else 0
extern int oversized_stack_count;
// Whether a DRAG (or ATTACH) moved something last frame; the frame hook
// installs its answer. Null: never.
extern bool (*stack_drag_running)();

// Stacks among the entities: pairs closer than `icon` in x and y join, the
// groups in the order of their first member, each with two or more members;
// centre and spread from the positions or from the drawn positions.
std::vector<Cluster> find_stacks(const std::vector<TarnwickEntity*>& entities, float icon, bool drawn_positions);

// The ring radius for n members: each gets 1.25 icon sizes, at least one icon size.
float explode_ring_radius(size_t n, float icon);

// The icons of explode_list onto the ring about the centre: slot i at angle
// i x 2 pi / n - pi / 2 (slot 0 straight up on screen, clockwise).
void layout_explode_ring(const Vec3& centre, float icon);

void update_stack_explosion(const std::vector<TarnwickEntity*>& visible);
void update_stack_markers(const std::vector<TarnwickEntity*>& visible);

} // namespace tarnwick
