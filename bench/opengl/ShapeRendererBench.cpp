// A frame of N filled rects and N filled circles, each with a 1 px stroke,
// at 1280 x 720 through UShapeRendererOpenGL_3 (sorted order, so fills go
// instanced and strokes become instanced outlines), against a bare loop that
// draws the same rects and circles as two instanced draw calls of one quad
// each with a minimal program (the 1 px outline and the circle's edge in the
// fragment program): the most this machine's GL does for those shapes. Each
// runs on a canvas without multisampling (`plain`) and on one with 4 samples
// resolved at the end of the frame, as a sketch's default window canvas is
// (`samples4`). `sketch_default` draws the same frame as a sketch does: the
// 4-sample canvas in the default (submission) order. One iteration is one
// frame, finished with glFinish; 30 repetitions give the median frame time
// (5 at N = 100,000, whose frames take seconds in software GL).
// BM_RoundStroke draws one round-joined stroke of N points opaque and at alpha
// 128, where the stroke is drawn under the stencil so that it covers each
// sample once. BM_TranslucentStrokes times N separate lines, 20-point
// polylines or stroked circles opaque and at alpha 100 in one run and reports
// their ratio; BM_UnfilledOutlines the same for circles and rects without and
// with fill; BM_FilledAndStroked circles and rects in the default style (a
// fill and a stroke, colours of their own) against the same shapes filled
// only.
//
// faults_per_frame is the process's minor page faults during the frame
// (getrusage): memory the heap handed back to the kernel and faulted in
// again shows there. Read its mean row: a heap handed back once in a few
// frames leaves most frames at 0, and so the median. peak_rss_mb is the process's peak resident memory while
// the benchmark ran (the kernel's high-water mark is reset before its first
// frame, after the canvas of the previous mode or N is dropped), so each N
// shows what its frames cost beyond the process's base; base_rss_mb is the
// resident memory of the process with its GL context made, before any canvas.
//
// Needs an X display (DISPLAY); the canvas is an offscreen framebuffer of a
// hidden window's context. The allocator's thresholds are fixed before the
// context is made, as a sketch's start-up does (AllocatorThresholds.h).
#include <benchmark/benchmark.h>
#include <glad/gl.h>

#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include "velumo/core/AllocatorThresholds.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GpuBackendOpenGL.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL.h"
#include "velumo/graphics/opengl/ShaderRoles.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

#include "BenchCanvas.h"

namespace {

using namespace velumo;
using namespace shape_renderer_bench;

constexpr int SAMPLES_DEFAULT = 4; // a sketch's window canvas

// Resets the kernel's peak-resident mark of this process (VmHWM).
void reset_peak_resident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// a field of /proc/self/status in kB as MiB, 0 when it cannot be read
double status_mb(const char* field) {
    std::ifstream     status("/proc/self/status");
    std::string       line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    }
    return 0.0;
}

double peak_resident_mb() { return status_mb("VmHWM"); }

// the process's minor page faults so far
long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Times the frames of `state`, counting the page faults they take.
template <typename Frame>
void run_frames(benchmark::State& state, Frame&& frame) {
    long faults = 0;
    for (auto _ : state) {
        const long before = minor_faults();
        frame();
        faults += minor_faults() - before;
    }
    state.counters["faults_per_frame"] =
        static_cast<double>(faults) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

struct Scene {
    std::vector<float> rects;   // x, y, w, h
    std::vector<float> circles; // x, y, diameter
};

Scene build_scene(int n) {
    std::mt19937                          random(20261212);
    std::uniform_real_distribution<float> x(0.0f, WIDTH), y(0.0f, HEIGHT), size(4.0f, 24.0f);
    Scene                                 scene;
    for (int i = 0; i < n; ++i) scene.rects.insert(scene.rects.end(), {x(random), y(random), size(random), size(random)});
    for (int i = 0; i < n; ++i) scene.circles.insert(scene.circles.end(), {x(random), y(random), size(random)});
    return scene;
}

// one scene per N, shared by every repetition and by both loops
const Scene& make_scene(int n) {
    static std::map<int, Scene> scenes;
    auto found = scenes.find(n);
    if (found == scenes.end()) found = scenes.emplace(n, build_scene(n)).first;
    return found->second;
}

struct Context {
    SDL_Window*   window  = nullptr;
    SDL_GLContext context = nullptr;
    bool          ok      = false;
    double        base_rss_mb = 0.0; // resident with the context made, before any canvas
};

Context& context() {
    static Context c = [] {
        Context made;
        fix_allocator_thresholds();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return made;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        made.window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (made.window == nullptr) return made;
        made.context = SDL_GL_CreateContext(made.window);
        if (made.context == nullptr) return made;
        SDL_GL_MakeCurrent(made.window, made.context);
        made.ok = gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)) != 0;
        if (made.ok) {
            install_opengl_gpu_backend();
            OGL_invalidate_state();
            made.base_rss_mb = status_mb("VmRSS");
        }
        return made;
    }();
    return c;
}

void draw_frame(BenchCanvas& canvas, const Scene& scene) {
    canvas.beginDraw();
    canvas.background_f(0.1f, 0.1f, 0.1f, 1.0f);
    canvas.stroke(255.0f);
    canvas.strokeWeight(1.0f);
    canvas.fill(200.0f, 80.0f, 40.0f);
    for (size_t i = 0; i < scene.rects.size(); i += 4) {
        canvas.rect(scene.rects[i], scene.rects[i + 1], scene.rects[i + 2], scene.rects[i + 3]);
    }
    canvas.fill(40.0f, 120.0f, 220.0f);
    for (size_t i = 0; i < scene.circles.size(); i += 3) {
        canvas.circle(scene.circles[i], scene.circles[i + 1], scene.circles[i + 2]);
    }
    canvas.endDraw();
    canvas.end_frame();
}

void BM_ShapeRenderer(benchmark::State& state, int stroke_render_mode, int samples, int order) {
    if (!context().ok) {
        state.SkipWithError("no GL 3.3 context (is DISPLAY set?)");
        return;
    }
    // a fresh canvas for each mode, canvas and N, so that what an earlier benchmark's frames left behind is
    // not counted in this one's peak; its first frames, untimed, grow the streams and records to their size
    static std::unique_ptr<BenchCanvas> canvas;
    static int64_t                      canvas_of = -1;
    const int64_t key  = ((int64_t{order} * 1000 + stroke_render_mode) * 100 + samples) * 10000000 + state.range(0);
    const Scene& scene = make_scene(static_cast<int>(state.range(0)));
    if (canvas_of != key) {
        canvas.reset();
        reset_peak_resident();
        canvas                     = std::make_unique<BenchCanvas>(samples);
        canvas->shape_render_order = order;
        canvas->stroke_render_mode = stroke_render_mode;
        canvas_of                  = key;
        for (int warm = 0; warm < 2; ++warm) draw_frame(*canvas, scene);
    }
    run_frames(state, [&] { draw_frame(*canvas, scene); });
    canvas->beginDraw();
    canvas->endDraw();
    state.counters["draw_calls"]  = canvas->renderer.frame_statistics().draw_calls;
    state.counters["peak_rss_mb"] = peak_resident_mb();
    state.counters["base_rss_mb"] = context().base_rss_mb;
}

// ---- the bare loop --------------------------------------------------------------------------

// Each shape is one instance of a unit quad; the 1 px stroke is drawn in the
// fragment program from the unit coordinate and the shape's size in pixels,
// and a circle's quad leaves out what lies outside its rim.
constexpr const char* BARE_VERTEX = R"(#version 330 core
layout(location = 0) in vec2 a_unit;
layout(location = 1) in vec4 a_rect;  // x, y, w, h in pixels (circles: centre and radii)
layout(location = 2) in vec4 a_color;
uniform vec2 u_size;
uniform int u_circle;
out vec4 v_color;
out vec2 v_unit;
flat out vec2 v_extent;
void main() {
    // circles span -1..1 around their centre, rects 0..1 from their corner
    vec2 unit = u_circle == 1 ? a_unit * 2.0 - 1.0 : a_unit;
    vec2 p = a_rect.xy + unit * a_rect.zw;
    gl_Position = vec4(p.x / u_size.x * 2.0 - 1.0, 1.0 - p.y / u_size.y * 2.0, 0.0, 1.0);
    v_color = a_color;
    v_unit = unit;
    v_extent = a_rect.zw;
}
)";
constexpr const char* BARE_FRAGMENT = R"(#version 330 core
uniform int u_circle;
in vec4 v_color;
in vec2 v_unit;
flat in vec2 v_extent;
out vec4 frag_color;
void main() {
    float edge;
    if (u_circle == 1) {
        float r = length(v_unit);
        if (r > 1.0) discard;
        edge = (1.0 - r) * min(v_extent.x, v_extent.y);
    } else {
        vec2 d = min(v_unit, 1.0 - v_unit) * v_extent;
        edge = min(d.x, d.y);
    }
    frag_color = edge < 1.0 ? vec4(1.0) : v_color;
}
)";

// The bare loop's GL objects and its instance storage, kept from frame to frame: each frame rewrites
// the records in place and uploads them into buffers that grow only when a frame needs more.
struct BareLoop {
    GLuint             program = 0, quad_vao = 0, quad_vbo = 0, instances = 0;
    GLint              size_location = -1, circle_location = -1;
    GLsizeiptr         instance_capacity = 0; // bytes of the instance buffer
    std::vector<float> records;               // rects, then circles: x, y, w, h, r, g, b, a

    static GLuint compile(GLenum stage, const char* source) {
        const GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }
    BareLoop() {
        program = glCreateProgram();
        const GLuint vs = compile(GL_VERTEX_SHADER, BARE_VERTEX), fs = compile(GL_FRAGMENT_SHADER, BARE_FRAGMENT);
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        size_location   = glGetUniformLocation(program, "u_size");
        circle_location = glGetUniformLocation(program, "u_circle");
        const float quad[] = {0, 0, 1, 0, 0, 1, 1, 1};
        glGenVertexArrays(1, &quad_vao);
        glBindVertexArray(quad_vao);
        glGenBuffers(1, &quad_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, quad_vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glGenBuffers(1, &instances);
        glEnableVertexAttribArray(1);
        glVertexAttribDivisor(1, 1);
        glEnableVertexAttribArray(2);
        glVertexAttribDivisor(2, 1);
        glBindVertexArray(0);
    }
    ~BareLoop() {
        const GLuint buffers[] = {quad_vbo, instances};
        glDeleteBuffers(2, buffers);
        glDeleteVertexArrays(1, &quad_vao);
        glDeleteProgram(program);
    }
    // instance attributes from record `first` on
    void bind_instances(size_t first) const {
        const auto base = static_cast<uintptr_t>(first * 8 * sizeof(float));
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(base));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(base + 16));
    }
    void frame(BenchCanvas& canvas, const Scene& scene) {
        // the instance records are built and uploaded every frame, as a sketch's shapes would be
        const size_t rects = scene.rects.size() / 4, circles = scene.circles.size() / 3;
        records.resize((rects + circles) * 8);
        float* out = records.data();
        for (size_t i = 0; i < scene.rects.size(); i += 4, out += 8) {
            const float record[8] = {scene.rects[i], scene.rects[i + 1], scene.rects[i + 2], scene.rects[i + 3],
                                     0.78f,          0.31f,              0.16f,              1.0f};
            std::copy(record, record + 8, out);
        }
        for (size_t i = 0; i < scene.circles.size(); i += 3, out += 8) {
            const float r         = scene.circles[i + 2] * 0.5f;
            const float record[8] = {scene.circles[i], scene.circles[i + 1], r, r, 0.16f, 0.47f, 0.86f, 1.0f};
            std::copy(record, record + 8, out);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, canvas.framebuffer_id);
        glViewport(0, 0, WIDTH, HEIGHT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glUniform2f(size_location, WIDTH, HEIGHT);
        glBindVertexArray(quad_vao);
        glBindBuffer(GL_ARRAY_BUFFER, instances);
        const auto bytes = static_cast<GLsizeiptr>(records.size() * sizeof(float));
        if (bytes > instance_capacity) {
            glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
            instance_capacity = bytes;
        }
        // the previous frame ended with glFinish: its records are no longer read
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, records.data());
        glUniform1i(circle_location, 0);
        bind_instances(0);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(rects));
        glUniform1i(circle_location, 1);
        bind_instances(rects);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(circles));
        glBindVertexArray(0);
        canvas.end_frame();
    }
};

// N circles with a 1 px stroke and no fill: nothing but the instanced outline draw, one instance of the
// 36-step outline mesh each. cpu_ms_per_frame is the whole process's CPU time (the software rasteriser's
// threads included) a frame.
void BM_StrokedCircles(benchmark::State& state) {
    if (!context().ok) {
        state.SkipWithError("no GL 3.3 context (is DISPLAY set?)");
        return;
    }
    const Scene& scene  = make_scene(static_cast<int>(state.range(0)));
    auto         canvas = std::make_unique<BenchCanvas>(0);
    canvas->shape_render_order = SHAPE_RENDER_ORDER_SORTED;
    const auto frame = [&] {
        canvas->beginDraw();
        canvas->background_f(0.1f, 0.1f, 0.1f, 1.0f);
        canvas->noFill();
        canvas->stroke(255.0f);
        canvas->strokeWeight(1.0f);
        for (size_t i = 0; i < scene.circles.size(); i += 3) {
            canvas->circle(scene.circles[i], scene.circles[i + 1], scene.circles[i + 2]);
        }
        canvas->endDraw();
        canvas->end_frame();
    };
    for (int warm = 0; warm < 2; ++warm) frame();
    const auto cpu_seconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    };
    const double before = cpu_seconds();
    run_frames(state, frame);
    state.counters["cpu_ms_per_frame"] =
        (cpu_seconds() - before) * 1000.0 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    OGL_invalidate_state();
}

void BM_BareInstancedLoop(benchmark::State& state, int samples) {
    if (!context().ok) {
        state.SkipWithError("no GL 3.3 context (is DISPLAY set?)");
        return;
    }
    static std::unique_ptr<BenchCanvas> canvas;
    static std::unique_ptr<BareLoop>    bare;
    static int                          canvas_of = -1;
    const Scene&                        scene     = make_scene(static_cast<int>(state.range(0)));
    const int                           key       = samples * 1000000 + static_cast<int>(state.range(0));
    if (canvas_of != key) {
        canvas.reset();
        reset_peak_resident();
        canvas    = std::make_unique<BenchCanvas>(samples);
        canvas_of = key;
        if (!bare) bare = std::make_unique<BareLoop>();
        for (int warm = 0; warm < 2; ++warm) bare->frame(*canvas, scene);
    }
    run_frames(state, [&] { bare->frame(*canvas, scene); });
    OGL_invalidate_state(); // the bare loop changed state behind the cache
    state.counters["peak_rss_mb"] = peak_resident_mb();
    state.counters["base_rss_mb"] = context().base_rss_mb;
}

// ---- one long round stroke --------------------------------------------------------------------

// A wavy open curve of N points, 10 px wide with round joins and caps, in the
// default stroke mode: segments far shorter than the width, so the stroke's
// pieces overlap many times over. Opaque, its triangles are drawn as they
// come; at alpha 128 the stroke is drawn under a stencil value of its own so
// that each sample is written once. One iteration is one frame (stroking,
// upload, drawing), finished with glFinish.
std::vector<std::array<float, 2>> wavy_curve(int n) {
    std::vector<std::array<float, 2>> points;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        points.push_back({static_cast<float>(640 + 400 * std::cos(a) + 20 * std::sin(37 * a)),
                          static_cast<float>(360 + 250 * std::sin(a))});
    }
    return points;
}

void BM_RoundStroke(benchmark::State& state, float alpha) {
    if (!context().ok) {
        state.SkipWithError("no GL 3.3 context (is DISPLAY set?)");
        return;
    }
    static std::unique_ptr<BenchCanvas> canvas;
    if (!canvas) {
        canvas                     = std::make_unique<BenchCanvas>(0); // no multisampling
        canvas->shape_render_order = SHAPE_RENDER_ORDER_SORTED;
    }
    const std::vector<std::array<float, 2>> points = wavy_curve(static_cast<int>(state.range(0)));
    auto frame = [&] {
        canvas->beginDraw();
        canvas->background_f(0.1f, 0.1f, 0.1f, 1.0f);
        canvas->noFill();
        canvas->stroke(255.0f, alpha);
        canvas->strokeWeight(10.0f);
        canvas->strokeJoin(STROKE_JOIN_ROUND);
        canvas->strokeCap(STROKE_CAP_ROUND);
        canvas->beginShape();
        for (const auto& p : points) canvas->vertex(p[0], p[1]);
        canvas->endShape(false);
        canvas->endDraw();
        glFinish();
    };
    frame();
    for (auto _ : state) frame();
    canvas->beginDraw();
    canvas->endDraw();
    state.counters["draw_calls"] = canvas->renderer.frame_statistics().draw_calls;
}

// ---- translucent strokes against opaque ones ------------------------------------------------------

// N separate strokes of one kind (weight 4) on a sketch's default 4-sample
// canvas, in the default (submission) order, join and cap unless the case
// says otherwise: each iteration draws the frame once opaque and once at
// alpha 100 and times both (the benchmark's own time is the translucent
// frame); opaque_ms and translucent_ms are the two frames, ratio translucent
// over opaque, draw_calls those of the translucent frame. The code uses the
// sketch API only, so it runs on earlier versions of the renderer as well.
enum class StrokeCase { LinesRoundCaps, LinesDefault, Polylines20, Circles };

struct StrokeScene {
    std::vector<float> lines;     // x1, y1, x2, y2
    std::vector<float> polylines; // 20 points (x, y) each
    std::vector<float> circles;   // x, y, diameter
};

StrokeScene build_stroke_scene(int n) {
    std::mt19937                          random(20261213);
    std::uniform_real_distribution<float> x(0.0f, WIDTH), y(0.0f, HEIGHT), step(-8.0f, 8.0f), size(4.0f, 24.0f),
        reach(-30.0f, 30.0f);
    StrokeScene scene;
    for (int i = 0; i < n; ++i) {
        const float x1 = x(random), y1 = y(random);
        scene.lines.insert(scene.lines.end(), {x1, y1, x1 + reach(random), y1 + reach(random)});
        float px = x(random), py = y(random);
        for (int k = 0; k < 20; ++k) {
            scene.polylines.insert(scene.polylines.end(), {px, py});
            px += step(random);
            py += step(random);
        }
        scene.circles.insert(scene.circles.end(), {x(random), y(random), size(random)});
    }
    return scene;
}

void draw_strokes(BenchCanvas& canvas, const StrokeScene& scene, StrokeCase which, float alpha) {
    canvas.beginDraw();
    canvas.background_f(0.1f, 0.1f, 0.1f, 1.0f);
    canvas.noFill();
    canvas.stroke(255.0f, 200.0f, 80.0f, alpha);
    canvas.strokeWeight(4.0f);
    canvas.strokeJoin(STROKE_JOIN_BEVEL);
    canvas.strokeCap(which == StrokeCase::LinesRoundCaps ? STROKE_CAP_ROUND : STROKE_CAP_BUTT);
    switch (which) {
        case StrokeCase::LinesRoundCaps:
        case StrokeCase::LinesDefault:
            for (size_t i = 0; i < scene.lines.size(); i += 4) {
                canvas.line(scene.lines[i], scene.lines[i + 1], scene.lines[i + 2], scene.lines[i + 3]);
            }
            break;
        case StrokeCase::Polylines20:
            for (size_t i = 0; i < scene.polylines.size(); i += 40) {
                canvas.beginShape();
                for (size_t k = 0; k < 40; k += 2) canvas.vertex(scene.polylines[i + k], scene.polylines[i + k + 1]);
                canvas.endShape(false);
            }
            break;
        case StrokeCase::Circles:
            for (size_t i = 0; i < scene.circles.size(); i += 3) {
                canvas.circle(scene.circles[i], scene.circles[i + 1], scene.circles[i + 2]);
            }
            break;
    }
    canvas.endDraw();
    canvas.end_frame();
}

// the whole process's CPU time so far, the rasteriser's threads included
double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_TranslucentStrokes(benchmark::State& state, StrokeCase which) {
    if (!context().ok) {
        state.SkipWithError("no GL 3.3 context (is DISPLAY set?)");
        return;
    }
    static std::unique_ptr<BenchCanvas> canvas;
    if (!canvas) canvas = std::make_unique<BenchCanvas>(SAMPLES_DEFAULT); // the default order
    const StrokeScene scene = build_stroke_scene(static_cast<int>(state.range(0)));
    for (int warm = 0; warm < 2; ++warm) {
        draw_strokes(*canvas, scene, which, 255.0f);
        draw_strokes(*canvas, scene, which, 100.0f);
    }
    double opaque = 0.0, translucent = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        draw_strokes(*canvas, scene, which, 255.0f);
        opaque += milliseconds_since(start);
        start = std::chrono::steady_clock::now();
        draw_strokes(*canvas, scene, which, 100.0f);
        const double frame = milliseconds_since(start);
        translucent += frame;
        state.SetIterationTime(frame / 1000.0);
    }
    canvas->beginDraw();
    canvas->endDraw();
    const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["opaque_ms"]      = opaque / frames;
    state.counters["translucent_ms"] = translucent / frames;
    state.counters["ratio"]          = opaque > 0.0 ? translucent / opaque : 0.0;
    state.counters["draw_calls"]     = canvas->renderer.frame_statistics().draw_calls;
}

// N circles or rects of weight 3 with an opaque stroke, without fill and
// filled, on the default 4-sample canvas in the default order: each
// iteration times both frames (the benchmark's own time is the unfilled
// one); ratio is unfilled over filled.
void draw_outlined(BenchCanvas& canvas, const Scene& scene, bool circles, bool filled) {
    canvas.beginDraw();
    canvas.background_f(0.1f, 0.1f, 0.1f, 1.0f);
    canvas.stroke(255.0f);
    canvas.strokeWeight(3.0f);
    if (filled) {
        canvas.fill(40.0f, 120.0f, 220.0f);
    } else {
        canvas.noFill();
    }
    if (circles) {
        for (size_t i = 0; i < scene.circles.size(); i += 3) {
            canvas.circle(scene.circles[i], scene.circles[i + 1], scene.circles[i + 2]);
        }
    } else {
        for (size_t i = 0; i < scene.rects.size(); i += 4) {
            canvas.rect(scene.rects[i], scene.rects[i + 1], scene.rects[i + 2], scene.rects[i + 3]);
        }
    }
    canvas.endDraw();
    canvas.end_frame();
}

void BM_UnfilledOutlines(benchmark::State& state, bool circles) {
    if (!context().ok) {
        state.SkipWithError("no GL 3.3 context (is DISPLAY set?)");
        return;
    }
    static std::unique_ptr<BenchCanvas> canvas;
    if (!canvas) canvas = std::make_unique<BenchCanvas>(SAMPLES_DEFAULT); // the default order
    const Scene& scene = make_scene(static_cast<int>(state.range(0)));
    for (int warm = 0; warm < 2; ++warm) {
        draw_outlined(*canvas, scene, circles, true);
        draw_outlined(*canvas, scene, circles, false);
    }
    double filled = 0.0, unfilled = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        draw_outlined(*canvas, scene, circles, true);
        filled += milliseconds_since(start);
        start = std::chrono::steady_clock::now();
        draw_outlined(*canvas, scene, circles, false);
        const double frame = milliseconds_since(start);
        unfilled += frame;
        state.SetIterationTime(frame / 1000.0);
    }
    const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["filled_ms"]   = filled / frames;
    state.counters["unfilled_ms"] = unfilled / frames;
    state.counters["ratio"]       = filled > 0.0 ? unfilled / filled : 0.0;
}

// N circles or rects in the framework's default style, a fill and a stroke
// (weight 1), each shape with colours of its own, on the default 4-sample
// canvas in the default (submission) order, opaque or with fill and stroke
// at alpha 100: each iteration times the frame filled only and the frame
// filled and stroked (the benchmark's own time is the stroked one); ratio is
// stroked over filled, cpu_ratio the same for the whole process's CPU time
// (the software rasteriser's threads included; steadier than the wall clock
// on a busy machine), draw_calls and filled_draw_calls the two frames' calls.
// The code uses the sketch API only, so it runs on earlier versions of the
// renderer as well.
void draw_filled_shapes(BenchCanvas& canvas, const Scene& scene, bool circles, float alpha, bool stroked) {
    canvas.beginDraw();
    canvas.background_f(0.1f, 0.1f, 0.1f, 1.0f);
    canvas.strokeWeight(1.0f);
    if (!stroked) canvas.noStroke();
    const size_t step  = circles ? 3 : 4;
    const auto&  shape = circles ? scene.circles : scene.rects;
    for (size_t i = 0, k = 0; i < shape.size(); i += step, ++k) {
        const auto c = static_cast<float>(k % 256);
        canvas.fill(c, 255.0f - c, static_cast<float>((k * 7) % 256), alpha);
        if (stroked) canvas.stroke(255.0f - c, static_cast<float>((k * 13) % 256), c, alpha);
        if (circles) {
            canvas.circle(shape[i], shape[i + 1], shape[i + 2]);
        } else {
            canvas.rect(shape[i], shape[i + 1], shape[i + 2], shape[i + 3]);
        }
    }
    canvas.endDraw();
    canvas.end_frame();
}

void BM_FilledAndStroked(benchmark::State& state, bool circles, float alpha) {
    if (!context().ok) {
        state.SkipWithError("no GL 3.3 context (is DISPLAY set?)");
        return;
    }
    static std::unique_ptr<BenchCanvas> canvas;
    if (!canvas) canvas = std::make_unique<BenchCanvas>(SAMPLES_DEFAULT); // the default order
    const Scene& scene = make_scene(static_cast<int>(state.range(0)));
    for (int warm = 0; warm < 2; ++warm) {
        draw_filled_shapes(*canvas, scene, circles, alpha, false);
        draw_filled_shapes(*canvas, scene, circles, alpha, true);
    }
    double filled = 0.0, stroked = 0.0, cpu_filled = 0.0, cpu_stroked = 0.0;
    for (auto _ : state) {
        const double cpu_before = process_cpu_seconds();
        auto         start      = std::chrono::steady_clock::now();
        draw_filled_shapes(*canvas, scene, circles, alpha, false);
        filled += milliseconds_since(start);
        const double cpu_between = process_cpu_seconds();
        cpu_filled += cpu_between - cpu_before;
        start = std::chrono::steady_clock::now();
        draw_filled_shapes(*canvas, scene, circles, alpha, true);
        const double frame = milliseconds_since(start);
        stroked += frame;
        cpu_stroked += process_cpu_seconds() - cpu_between;
        state.SetIterationTime(frame / 1000.0);
    }
    // each frame's calls, read when the next frame opens
    const auto calls_of = [&](bool stroked_frame) {
        draw_filled_shapes(*canvas, scene, circles, alpha, stroked_frame);
        canvas->beginDraw();
        canvas->endDraw();
        return canvas->renderer.frame_statistics().draw_calls;
    };
    const uint32_t filled_calls = calls_of(false), stroked_calls = calls_of(true);
    const auto     frames       = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["filled_ms"]         = filled / frames;
    state.counters["stroked_ms"]        = stroked / frames;
    state.counters["ratio"]             = filled > 0.0 ? stroked / filled : 0.0;
    state.counters["draw_calls"]        = stroked_calls;
    state.counters["filled_draw_calls"] = filled_calls;
    state.counters["cpu_ratio"]         = cpu_filled > 0.0 ? cpu_stroked / cpu_filled : 0.0;
}

void paired_frame_arguments(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond)->UseManualTime();
}

void frame_arguments(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Iterations(1)->Repetitions(30)->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond)->UseRealTime();
}

void large_frame_arguments(benchmark::internal::Benchmark* b) {
    b->Arg(100000)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
}

constexpr int PLAIN    = 0; // no multisampling
constexpr int SAMPLES4 = 4; // a sketch's default canvas
constexpr int SORTED     = SHAPE_RENDER_ORDER_SORTED;
constexpr int SUBMISSION = SHAPE_RENDER_ORDER_SUBMISSION; // a sketch's default order

BENCHMARK_CAPTURE(BM_BareInstancedLoop, plain, PLAIN)->Apply(frame_arguments);
BENCHMARK_CAPTURE(BM_ShapeRenderer, stroke_2d_plain, STROKE_RENDER_MODE_TRIANGULATE_2D, PLAIN, SORTED)
    ->Apply(frame_arguments);
BENCHMARK_CAPTURE(BM_ShapeRenderer, stroke_line_shader_plain, STROKE_RENDER_MODE_LINE_SHADER, PLAIN, SORTED)
    ->Apply(frame_arguments);
BENCHMARK_CAPTURE(BM_BareInstancedLoop, samples4, SAMPLES4)->Apply(frame_arguments);
BENCHMARK_CAPTURE(BM_ShapeRenderer, stroke_2d_samples4, STROKE_RENDER_MODE_TRIANGULATE_2D, SAMPLES4, SORTED)
    ->Apply(frame_arguments);
BENCHMARK_CAPTURE(BM_ShapeRenderer, sketch_default, STROKE_RENDER_MODE_TRIANGULATE_2D, SAMPLES4, SUBMISSION)
    ->Apply(frame_arguments);
BENCHMARK_CAPTURE(BM_RoundStroke, opaque, 255.0f)->Apply(frame_arguments);
BENCHMARK_CAPTURE(BM_RoundStroke, alpha_128, 128.0f)->Apply(frame_arguments);
BENCHMARK(BM_StrokedCircles)->Apply(frame_arguments);
BENCHMARK_CAPTURE(BM_TranslucentStrokes, lines_round_caps, StrokeCase::LinesRoundCaps)->Apply(paired_frame_arguments);
BENCHMARK_CAPTURE(BM_TranslucentStrokes, lines_default, StrokeCase::LinesDefault)->Apply(paired_frame_arguments);
BENCHMARK_CAPTURE(BM_TranslucentStrokes, polylines_20, StrokeCase::Polylines20)->Apply(paired_frame_arguments);
BENCHMARK_CAPTURE(BM_TranslucentStrokes, circles, StrokeCase::Circles)->Apply(paired_frame_arguments);
BENCHMARK_CAPTURE(BM_UnfilledOutlines, circles, true)->Apply(paired_frame_arguments);
BENCHMARK_CAPTURE(BM_UnfilledOutlines, rects, false)->Apply(paired_frame_arguments);
BENCHMARK_CAPTURE(BM_FilledAndStroked, circles_opaque, true, 255.0f)->Apply(paired_frame_arguments);
BENCHMARK_CAPTURE(BM_FilledAndStroked, rects_opaque, false, 255.0f)->Apply(paired_frame_arguments);
BENCHMARK_CAPTURE(BM_FilledAndStroked, circles_alpha_100, true, 100.0f)->Apply(paired_frame_arguments);
BENCHMARK_CAPTURE(BM_FilledAndStroked, rects_alpha_100, false, 100.0f)->Apply(paired_frame_arguments);
BENCHMARK_CAPTURE(BM_BareInstancedLoop, plain, PLAIN)->Apply(large_frame_arguments);
BENCHMARK_CAPTURE(BM_ShapeRenderer, stroke_2d_plain, STROKE_RENDER_MODE_TRIANGULATE_2D, PLAIN, SORTED)
    ->Apply(large_frame_arguments);
BENCHMARK_CAPTURE(BM_ShapeRenderer, stroke_line_shader_plain, STROKE_RENDER_MODE_LINE_SHADER, PLAIN, SORTED)
    ->Apply(large_frame_arguments);
BENCHMARK_CAPTURE(BM_BareInstancedLoop, samples4, SAMPLES4)->Apply(large_frame_arguments);
BENCHMARK_CAPTURE(BM_ShapeRenderer, stroke_2d_samples4, STROKE_RENDER_MODE_TRIANGULATE_2D, SAMPLES4, SORTED)
    ->Apply(large_frame_arguments);

} // namespace

BENCHMARK_MAIN();
