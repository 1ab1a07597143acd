// The scene view's per-frame marks and interaction state.
#include "tarnwick/editor/SceneMarks.h"

namespace tarnwick {

std::vector<Vec3>      link_segments;
std::vector<StackRing> stack_rings;

bool rect_select_active = false;
Vec3 rect_select_start;

bool attach_preview_active = false;
Vec3 attach_preview_from;
Vec3 attach_preview_to;

int creating_path_handle_index = 0;

} // namespace tarnwick
