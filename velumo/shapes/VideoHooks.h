#pragma once
// The four points where a camera or video back end hooks into the run. The
// runtime calls them on every run, whether or not a sketch uses `Capture` or
// `Movie`; this build has no such back end, so they do nothing.
#include <cstdint>

namespace velumo {

// Once, as the last step of a successful start-up.
void capture_init();
// On every drawn frame, after the subsystems' draw_pre.
void movie_update();
// On every drawn frame, right after movie_update and before `draw()`.
void capture_update();
// For every camera device event, before it is converted. kind: 0 added,
// 1 removed, 2 access approved, 3 access denied.
void capture_camera_event(uint32_t kind, uint32_t camera_id);

} // namespace velumo
