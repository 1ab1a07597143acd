// The frame hook: see DrawHook.h.
#include "tarnwick/app/DrawHook.h"
#include "tarnwick/editor/WindowSizes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarnwick/app/LeaveWarningSight.h"
#include "tarnwick/app/SetupHook.h"
#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/editor/BenchmarkEnd.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/editor/RecordingCommands.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/view/FrameProfile.h"
#include "tarnwick/view/InfoOverlay.h"
#include "tarnwick/view/OnScreenDisplay.h"
#include "tarnwick/view/SceneDrawing.h"
#include "velumo/core/Color.h"
#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TextUtils.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/GlobalSurface.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/opengl/PWindow.h"
#include "velumo/graphics/tessellation/StrokeCodes.h"
#include "velumo/runtime/ImageSaving.h"
#include "velumo/runtime/OffscreenGraphics.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SketchGlobals.h"

namespace tarnwick {

velumo::PGraphics* scene_canvas = nullptr;
int64_t            splash_start = -1;

namespace {

std::vector<TarnwickEntity*> visible; // reused every frame

uint64_t stamp() { return benchmark.enabled ? monotonic_ns() : 0; }

// The start-up splash over the frame while it fades; whether it drew (what
// lies under it is covered).
bool draw_splash(velumo::PGraphics& g) {
    if (splash_buffers[0] == nullptr || splash_buffers[1] == nullptr) return false;
    if (splash_start < 0) splash_start = velumo::millis();
    const float t = static_cast<float>(velumo::millis() - splash_start) / 1500.0f;
    if (t >= 1.0f) return false;

    velumo::PGraphics* src = splash_buffers[0];
    velumo::PGraphics* dst = splash_buffers[1];
    const float        p   = static_cast<float>(src->pixelDensity());
    dst->beginDraw();
    dst->background(foreground_color(0.0f));
    dst->shader(splash_blur_shader);
    splash_blur_shader->set_uniform("resolution", splash_width * p, splash_height * p);
    splash_blur_shader->set_uniform("blur_radius", splash_blur_radius);
    dst->image(src, 0.0f, 0.0f, src->width, src->height);
    dst->shader(nullptr);
    dst->endDraw();
    std::swap(splash_buffers[0], splash_buffers[1]);

    float r = 0, gr = 0, b = 0, a = 0;
    velumo::color_unpack(current_background, r, gr, b, a);
    g.noStroke();
    g.fill(velumo::color_pack(r, gr, b, 1.0f - t));
    g.rect(0.0f, 0.0f, velumo::width, velumo::height);

    g.tint(velumo::color_pack(1.0f, 1.0f, 1.0f, 1.0f - t));
    g.pushMatrix();
    g.translate(velumo::width / 2.0f, velumo::height / 2.0f, 0.0f);
    g.rotate(t * 0.09817477f - 0.049087387f);
    g.image(splash_buffers[0], -splash_width / 2.0f, -splash_height / 2.0f, splash_width, splash_height);
    g.popMatrix();
    g.noTint();
    return true;
}

void draw_second_window() {
    if (second_window == nullptr || scene_canvas == nullptr || second_window->canvas == nullptr) return;
    if (!(velumo::width > 0.0f) || !(velumo::height > 0.0f)) return;
    const float        w2 = static_cast<float>(second_window->width);
    const float        h2 = static_cast<float>(second_window->height);
    const float        m  = std::min(h2 / velumo::height, w2 / velumo::width);
    const float        W  = velumo::width * m;
    const float        H  = velumo::height * m;
    velumo::PGraphics* c  = second_window->canvas;
    c->beginDraw();
    c->background(current_background);
    c->image(scene_canvas, (w2 - W) / 2.0f, (h2 - H) / 2.0f, W, H);
    c->endDraw();
}

// TARNWICK_SCREENSHOT=<file.png>: the last frame of a --quit-after-frames run is
// saved there (scripts/run and the program's tests look at the picture)
void save_screenshot_if_asked() {
    const char* path = std::getenv("TARNWICK_SCREENSHOT");
    if (path == nullptr || *path == '\0') return;
    if (velumo::saveFrame(std::string(path))) velumo::console("screenshot: '", velumo::quoted_name(path), "'");
}

} // namespace

int scene_canvas_density() {
    if (scene_density > 0) return scene_density;
    int d = std::max(1, velumo::pixelDensity());
    if (second_window != nullptr && velumo::width > 0.0f && velumo::height > 0.0f) {
        const float m = std::min(static_cast<float>(second_window->height) / velumo::height,
                                 static_cast<float>(second_window->width) / velumo::width);
        d             = std::max(d, static_cast<int>(std::ceil(static_cast<float>(second_window->pixel_density) * m)));
    }
    return d;
}

velumo::PGraphics* ensure_scene_canvas(int d) {
    const int w = static_cast<int>(velumo::width) * d;
    const int h = static_cast<int>(velumo::height) * d;
    if (scene_canvas == nullptr) {
        scene_canvas = velumo::createGraphics(w, h, -1);
        if (scene_canvas == nullptr) return nullptr;
        scene_canvas->strokeJoin(velumo::STROKE_JOIN_MITER);
        scene_canvas->ellipseDetail(72);
    } else if (scene_canvas->pixelDensity() == d && scene_canvas->width == velumo::width &&
               scene_canvas->height == velumo::height) {
        return scene_canvas;
    } else {
        scene_canvas->resize(w, h);
    }
    scene_canvas->pixelDensity(d);
    scene_canvas->width  = velumo::width;
    scene_canvas->height = velumo::height;
    velumo::console("scene canvas: ", velumo::width, "x", velumo::height, " @ density ", d);
    return scene_canvas;
}

void draw_hook() {
    note_frame_begun(velumo::millis()); // what is asked after this frame came after it
    FrameStamps stamps;
    if (benchmark.enabled) {
        stamps.frame_start = monotonic_ns();
        if (benchmark.frame_started(stamps.frame_start)) {
            benchmark.set_window(static_cast<int>(velumo::width), static_cast<int>(velumo::height),
                                 velumo::pixelDensity(), second_window != nullptr ? second_window->width : 0,
                                 second_window != nullptr ? second_window->height : 0, fullscreen_request, "");
        }
    }
    if (profile_frames) frame_profile.frame_begin();

    {
        MainThreadSceneLock lock;
        stamps.lock_acquired = stamp();
        update_frame_locked(current_held_keys(), visible);
    }
    stamps.update_done   = stamp();
    stamps.lock_released = stamps.update_done;
    poll_recording();

    velumo::PGraphics* g = velumo::g;
    if (g != nullptr) {
        g->background(current_background);
        if (velumo::PGraphics* canvas = ensure_scene_canvas(scene_canvas_density())) {
            // the first frame makes the canvas, then compiles the shaders
            // the scene needs: seconds on a loaded machine, not spent for
            // a run that a stop ends at its next turn
            if (velumo::stop_signal() != 0) return;
            canvas->beginDraw();
            draw_scene(*canvas, visible);
            canvas->endDraw();
            stamps.scene_drawn = stamp();
            g->image(canvas, 0.0f, 0.0f, velumo::width, velumo::height);
        } else {
            draw_scene(*g, visible);
            stamps.scene_drawn = stamp();
        }
        stamps.scene_shown = stamp();
        const std::vector<OverlayArea> warning = draw_overlays(*g, velumo::width, &draw_info_overlay);
        // the overlays show a waiting warning, but its reading time counts
        // only from frames the user sees, once they are on the screen (post_hook)
        note_warning_drawn(warning, draw_splash(*g));
        stamps.overlays_drawn = stamp();
        draw_second_window();
        stamps.second_window_drawn = stamp();
    }

    if (profile_frames) frame_profile.frame_end();
    // a stopped run is judged by the stop's own line alone: a benchmark
    // stopped in its first frame measured nothing because of the stop
    if (velumo::stop_signal() != 0) return;
    if (benchmark.enabled) {
        stamps.frame_end = monotonic_ns();
        benchmark.record_frame(stamps);
        // the run ends only once the device has run: without a block it would never end
        if (benchmark.audio_absent_at(stamps.frame_end, benchmark_audio_limit_seconds)) {
            end_benchmark(BenchmarkEnd::no_audio);
            return;
        }
        if (benchmark.finished()) {
            end_benchmark(BenchmarkEnd::measured);
            return;
        }
    }
    if (quit_after_frames > 0 && velumo::frameCount >= quit_after_frames) {
        save_screenshot_if_asked();
        velumo::console("rendered ", quit_after_frames, " frames, quitting ( `--quit-after-frames` )");
        if (benchmark.enabled) {
            // a benchmark cut short measured nothing worth a report, and must not pass for one that did
            end_benchmark(BenchmarkEnd::frame_count);
        } else if (may_leave_project(LeaveCommand::frame_count) && !work_to_keep_at_end()) {
            velumo::exit();
        } else {
            // no one is there to confirm: the way out keeps the unsaved work
            // in the recovery copy (StoppedRun.h), and the status says the
            // run did not end with its work in its project
            velumo::exit_with_failure();
        }
    }
}

void post_hook() { note_frame_presented(); }

} // namespace tarnwick
