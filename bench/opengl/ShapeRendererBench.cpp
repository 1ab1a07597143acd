// A frame of N filled rects and N filled circles, each with a 1 px stroke,
// at 1280 x 720 through UShapeRendererOpenGL_3 (sorted order, so fills go
// instanced and strokes batch), against a bare loop that draws the same rects
// and circles as two instanced draw calls with a minimal program: the most
// this machine's GL does for those shapes. One iteration is one frame,
// finished with glFinish; 30 repetitions give the median frame time (5
// at N = 100,000, whose frames take seconds in software GL). BM_RoundStroke
// draws one round-joined stroke of N points opaque and at alpha 128, where
// the stroke is drawn under the stencil so that it covers each sample once.
//
// peak_rss_mb is the process's peak resident memory while the benchmark ran
// (the kernel's high-water mark is reset before its first frame, after the
// canvas of the previous mode or N is dropped), so each N shows what its
// frames cost beyond the process's base.
//
// Needs an X display (DISPLAY); the canvas is an offscreen framebuffer of a
// hidden window's context.
#include <benchmark/benchmark.h>
#include <glad/gl.h>

#include <SDL2/SDL.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GpuBackendOpenGL.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL.h"
#include "velumo/graphics/opengl/ShaderRoles.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

namespace {

using namespace velumo;

constexpr int WIDTH  = 1280;
constexpr int HEIGHT = 720;

// an offscreen canvas with its own framebuffer and a shape renderer
class BenchCanvas : public PGraphicsOpenGL {
public:
    UShapeRendererOpenGL_3 renderer;
    uint32_t               color_texture = 0, depth_buffer = 0;

    BenchCanvas() : PGraphicsOpenGL(true) {
        init(nullptr, WIDTH, HEIGHT, false);
        renderer.init(this);
        shape_renderer = &renderer;
    }
    ~BenchCanvas() override {
        shape_renderer = nullptr;
        OGL_delete_framebuffer(framebuffer_id);
        OGL_delete_texture(color_texture);
        glDeleteRenderbuffers(1, &depth_buffer);
    }
    std::string name() override { return "BenchCanvas"; }
    void upload_texture(PImage*, const PackedColor*, int, int, int, int) override {}
    void download_texture(PImage*) override {}
    void store_fbo_state() override {}
    void restore_fbo_state() override {}
    void bind_fbo() override { OGL_bind_framebuffer(GL_FRAMEBUFFER, framebuffer_id); }
    void offscreen_end_hook() override {}
    void init(PackedColor*, int w, int h, bool) override {
        width  = static_cast<float>(w);
        height = static_cast<float>(h);
        glGenTextures(1, &color_texture);
        glBindTexture(GL_TEXTURE_2D, color_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenRenderbuffers(1, &depth_buffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_buffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_texture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_buffer);
        framebuffer_id      = framebuffer;
        framebuffer_width   = w;
        framebuffer_height  = h;
        render_to_offscreen = true;
        OGL_invalidate_state();
    }
};

// Resets the kernel's peak-resident mark of this process (VmHWM).
void reset_peak_resident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// VmHWM in MiB, 0 when it cannot be read.
double peak_resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string   line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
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
};

Context& context() {
    static Context c = [] {
        Context made;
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
    glFinish();
}

void BM_ShapeRenderer(benchmark::State& state, int stroke_render_mode) {
    if (!context().ok) {
        state.SkipWithError("no GL 3.3 context (is DISPLAY set?)");
        return;
    }
    // a fresh canvas for each mode and N, so that what an earlier benchmark's frames left behind is not
    // counted in this one's peak; its first frame, untimed, grows the streams to their size
    static std::unique_ptr<BenchCanvas> canvas;
    static int                          canvas_of = -1;
    const int                           key       = stroke_render_mode * 1000000 + static_cast<int>(state.range(0));
    const Scene&                        scene     = make_scene(static_cast<int>(state.range(0)));
    if (canvas_of != key) {
        canvas.reset();
        reset_peak_resident();
        canvas                     = std::make_unique<BenchCanvas>();
        canvas->shape_render_order = SHAPE_RENDER_ORDER_SORTED;
        canvas->stroke_render_mode = stroke_render_mode;
        canvas_of                  = key;
        draw_frame(*canvas, scene);
    }
    for (auto _ : state) draw_frame(*canvas, scene);
    canvas->beginDraw();
    canvas->endDraw();
    state.counters["draw_calls"]  = canvas->renderer.frame_statistics().draw_calls;
    state.counters["peak_rss_mb"] = peak_resident_mb();
}

// ---- the bare loop --------------------------------------------------------------------------

// The 1 px stroke is drawn in the fragment program from the unit coordinate
// and the shape's size in pixels, so each shape stays one instance.
constexpr const char* BARE_VERTEX = R"(#version 330 core
layout(location = 0) in vec2 a_unit;
layout(location = 1) in vec4 a_rect;  // x, y, w, h in pixels (circles: centre and radii)
layout(location = 2) in vec4 a_color;
uniform vec2 u_size;
out vec4 v_color;
out vec2 v_unit;
flat out vec2 v_extent;
void main() {
    vec2 p = a_rect.xy + a_unit * a_rect.zw;
    gl_Position = vec4(p.x / u_size.x * 2.0 - 1.0, 1.0 - p.y / u_size.y * 2.0, 0.0, 1.0);
    v_color = a_color;
    v_unit = a_unit;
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
        edge = (1.0 - length(v_unit)) * min(v_extent.x, v_extent.y);
    } else {
        vec2 d = min(v_unit, 1.0 - v_unit) * v_extent;
        edge = min(d.x, d.y);
    }
    frag_color = edge < 1.0 ? vec4(1.0) : v_color;
}
)";

struct BareLoop {
    GLuint program = 0, quad_vao = 0, circle_vao = 0, quad_vbo = 0, circle_vbo = 0, rect_instances = 0,
           circle_instances = 0;
    GLint  size_location = -1, circle_location = -1;
    GLsizei circle_vertices = 0;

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
        std::vector<float> circle = {0, 0};
        for (int i = 0; i <= 36; ++i) {
            const float a = static_cast<float>(i) * 0.17453294f;
            circle.insert(circle.end(), {std::cos(a), std::sin(a)});
        }
        circle_vertices = static_cast<GLsizei>(circle.size() / 2);
        make_mesh(quad_vao, quad_vbo, rect_instances, quad, sizeof(quad));
        make_mesh(circle_vao, circle_vbo, circle_instances, circle.data(),
                  static_cast<GLsizeiptr>(circle.size() * sizeof(float)));
    }
    static void make_mesh(GLuint& vao, GLuint& vbo, GLuint& instances, const float* data, GLsizeiptr bytes) {
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glGenBuffers(1, &instances);
        glBindBuffer(GL_ARRAY_BUFFER, instances);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, nullptr);
        glVertexAttribDivisor(1, 1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(16));
        glVertexAttribDivisor(2, 1);
        glBindVertexArray(0);
    }
    ~BareLoop() {
        const GLuint buffers[] = {quad_vbo, circle_vbo, rect_instances, circle_instances};
        glDeleteBuffers(4, buffers);
        glDeleteVertexArrays(1, &quad_vao);
        glDeleteVertexArrays(1, &circle_vao);
        glDeleteProgram(program);
    }
};

void BM_BareInstancedLoop(benchmark::State& state) {
    if (!context().ok) {
        state.SkipWithError("no GL 3.3 context (is DISPLAY set?)");
        return;
    }
    static std::unique_ptr<BenchCanvas> canvas;
    static std::unique_ptr<BareLoop>    bare;
    if (!canvas) canvas = std::make_unique<BenchCanvas>();
    if (!bare) bare = std::make_unique<BareLoop>();
    const Scene&       scene = make_scene(static_cast<int>(state.range(0)));
    reset_peak_resident();
    std::vector<float> rects, circles;
    auto frame = [&] {
        // the instance records are built and uploaded every frame, as a sketch's shapes would be
        rects.clear();
        circles.clear();
        for (size_t i = 0; i < scene.rects.size(); i += 4) {
            rects.insert(rects.end(), {scene.rects[i], scene.rects[i + 1], scene.rects[i + 2], scene.rects[i + 3],
                                       0.78f, 0.31f, 0.16f, 1.0f});
        }
        for (size_t i = 0; i < scene.circles.size(); i += 3) {
            const float r = scene.circles[i + 2] * 0.5f;
            circles.insert(circles.end(), {scene.circles[i], scene.circles[i + 1], r, r, 0.16f, 0.47f, 0.86f, 1.0f});
        }
        glBindFramebuffer(GL_FRAMEBUFFER, canvas->framebuffer_id);
        glViewport(0, 0, WIDTH, HEIGHT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(bare->program);
        glUniform2f(bare->size_location, WIDTH, HEIGHT);
        glBindBuffer(GL_ARRAY_BUFFER, bare->rect_instances);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rects.size() * sizeof(float)), rects.data(),
                     GL_STREAM_DRAW);
        glUniform1i(bare->circle_location, 0);
        glBindVertexArray(bare->quad_vao);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(rects.size() / 8));
        glBindBuffer(GL_ARRAY_BUFFER, bare->circle_instances);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(circles.size() * sizeof(float)), circles.data(),
                     GL_STREAM_DRAW);
        glUniform1i(bare->circle_location, 1);
        glBindVertexArray(bare->circle_vao);
        glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, bare->circle_vertices, static_cast<GLsizei>(circles.size() / 8));
        glBindVertexArray(0);
        glFinish();
    };
    for (auto _ : state) frame();
    OGL_invalidate_state(); // the bare loop changed state behind the cache
    state.counters["peak_rss_mb"] = peak_resident_mb();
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
        canvas                     = std::make_unique<BenchCanvas>();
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

void frame_arguments(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Iterations(1)->Repetitions(30)->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond)->UseRealTime();
}

void large_frame_arguments(benchmark::internal::Benchmark* b) {
    b->Arg(100000)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_BareInstancedLoop)->Apply(frame_arguments);
BENCHMARK_CAPTURE(BM_ShapeRenderer, stroke_2d, STROKE_RENDER_MODE_TRIANGULATE_2D)->Apply(frame_arguments);
BENCHMARK_CAPTURE(BM_ShapeRenderer, stroke_line_shader, STROKE_RENDER_MODE_LINE_SHADER)->Apply(frame_arguments);
BENCHMARK_CAPTURE(BM_RoundStroke, opaque, 255.0f)->Apply(frame_arguments);
BENCHMARK_CAPTURE(BM_RoundStroke, alpha_128, 128.0f)->Apply(frame_arguments);
BENCHMARK(BM_BareInstancedLoop)->Apply(large_frame_arguments);
BENCHMARK_CAPTURE(BM_ShapeRenderer, stroke_2d, STROKE_RENDER_MODE_TRIANGULATE_2D)->Apply(large_frame_arguments);
BENCHMARK_CAPTURE(BM_ShapeRenderer, stroke_line_shader, STROKE_RENDER_MODE_LINE_SHADER)->Apply(large_frame_arguments);

} // namespace

BENCHMARK_MAIN();
