#pragma once
// What the scene view draws besides the entities: the marks the draw hook
// prepares every frame (leader lines from spread entities to their stack, the
// dashed rings around stacks) and the state of the interactions in progress
// (the selection rectangle, the attach preview, the path being built).
//
// Plain main-thread data: the draw hook and the input hooks write it while
// they hold `scene_mutex`, and `draw_scene` reads it in the same frame.
#include <vector>

#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

struct StackRing {
    float x = 0.0f, y = 0.0f, radius = 0.0f;
};

// points taken in pairs, each pair one leader line from the first to the second
extern std::vector<Vec3>      link_segments;
extern std::vector<StackRing> stack_rings;

// SELECT_RECT and its forms: whether a rectangle is being drawn, and its first corner
extern bool rect_select_active;
extern Vec3 rect_select_start;

// ATTACH: whether a target exists this frame, and the preview line's ends
extern bool attach_preview_active;
extern Vec3 attach_preview_from;
extern Vec3 attach_preview_to;

// CREATE PATH: the index of the handle the next segment starts from
extern int creating_path_handle_index;

} // namespace tarnwick
