#pragma once
// The application's frame hook: the locked half (FrameUpdate.h) under
// `scene_mutex`, then, with the mutex released, the scene drawn into its own
// canvas at the scene density and shown in the window, the overlays, the
// start-up splash fading out, the letterboxed second window, the frame
// profiler, the benchmark's frame record and --quit-after-frames, whose end
// passes the door of every command that leaves the project (LeaveProject.h):
// no one is there to confirm it, so unsaved work goes to the recovery copy
// on the way out and the run ends with status 1. A benchmark's ends taken
// here (its measured time, an audio device that never ran, the frame count)
// pass the same door (tarnwick/editor/BenchmarkEnd.h). A warning about
// unsaved work that the overlays draw is noted as seen, or not, only after
// the frame's picture is presented (post_hook, LeaveWarningSight.h).
//
// The canvas lets the scene be drawn at a density of its own (sharper than
// the window when a larger second window shows it) and be shown in both
// windows from one drawing. Failing to make it is not fatal: that frame draws
// the scene into `g` and the next frame tries again. Main thread only.
#include <cstdint>

namespace velumo {
class PGraphics;
}

namespace tarnwick {

extern velumo::PGraphics* scene_canvas; // null until the first frame, or after a failed creation
extern int64_t            splash_start; // millis() of the first splash frame, -1 before

// The density the scene canvas is drawn at: --scene-density when given, else
// the window's density, raised to cover a larger second window.
int scene_canvas_density();

// Creates or resizes the canvas for the window's logical size at the density;
// logs "scene canvas: WxH @ density d" whenever it changes. Null on failure.
velumo::PGraphics* ensure_scene_canvas(int density);

void draw_hook();
// After the frame's picture is presented (the framework calls the sketch's
// post after its buffer swap): what the frame showed of a warning waiting to
// be read counts from now (LeaveWarningSight.h).
void post_hook();

} // namespace tarnwick
