#include "GLTestContext.h"

#include <glad/gl.h>

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "velumo/graphics/GpuBackend.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLUtilities.h"
#include "velumo/graphics/opengl/GpuBackendOpenGL.h"

namespace velumo_test {

namespace {

// looked up by the call's own name, so counting a call already seen allocates nothing (the allocation tests
// count what the renderer allocates, not the hooks)
std::map<std::string, int, std::less<>> call_counts;
std::vector<GLCallError>   call_errors;

// Only the hooks themselves, which exist only in glad's debug loader, stay
// behind the preprocessor: the rest compiles with the option either way.
#ifdef VELUMO_GLAD_DEBUG
constexpr bool glad_debug = true;
#else
constexpr bool glad_debug = false;
#endif

// Keeps every library loaded so far (Mesa's DRI driver, LLVM and whatever
// they pulled in) in memory after SDL unloads GL: the driver keeps a few
// allocations until exit, and LeakSanitizer can match them to the
// suppressions in tests/lsan.supp only while the libraries that made them are
// still mapped. Pinning only the driver's own names missed a library now and
// then, whose allocation was then reported from an "<unknown module>".
int pin_driver_library(dl_phdr_info* info, size_t, void*) {
    const char* path = info->dlpi_name;
    if (path == nullptr || *path == '\0') return 0;
    dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE); // the handle is never closed on purpose
    return 0;
}

#ifdef VELUMO_GLAD_DEBUG
void count_call(const char* name, GLADapiproc, int, ...) {
    const auto found = call_counts.find(std::string_view(name));
    if (found != call_counts.end()) {
        ++found->second;
    } else {
        call_counts.emplace(name, 1);
    }
}

void check_call(void*, const char* name, GLADapiproc, int, ...) {
    // the raw pointer: the hooked glGetError would come back here
    const GLenum code = glad_glGetError();
    if (code != GL_NO_ERROR) call_errors.push_back({name, code});
}
#endif

} // namespace

void pin_gl_driver_libraries() { dl_iterate_phdr(pin_driver_library, nullptr); }

void load_and_pin_gl_driver() {
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) return;
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
        pin_gl_driver_libraries();
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
}

bool GLTest::counting() { return glad_debug; }

void GLTest::SetUp() {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("velumo gl test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(context_, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(window_, context_), 0) << SDL_GetError();
    ASSERT_NE(gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)), 0);
    pin_gl_driver_libraries();
#ifdef VELUMO_GLAD_DEBUG
    gladSetGLPreCallback(count_call);
    gladSetGLPostCallback(check_call);
#endif
    velumo::OGL_invalidate_state();
    velumo::install_opengl_gpu_backend();
    call_errors.clear();
    reset_counts();
}

void GLTest::TearDown() {
    if (context_ != nullptr) {
        for (uint32_t id : framebuffers_) velumo::OGL_delete_framebuffer(id);
        for (uint32_t id : textures_) velumo::OGL_delete_texture(id);
        for (uint32_t id : buffers_) velumo::OGL_delete_buffer(id);
        for (const GLCallError& e : take_errors()) {
            ADD_FAILURE() << e.call << " raised " << velumo::OGL_get_error_string(e.code);
        }
    }
    velumo::remove_opengl_gpu_backend();
    velumo::OGL_invalidate_state();
    pin_gl_driver_libraries(); // also what the test itself made the driver load
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_  = nullptr;
    SDL_Quit();
}

void GLTest::reset_counts() { call_counts.clear(); }

int GLTest::count(const std::string& call) const {
    auto found = call_counts.find(call);
    return found == call_counts.end() ? 0 : found->second;
}

int GLTest::total_calls() const {
    int total = 0;
    for (const auto& [name, n] : call_counts) total += n;
    return total;
}

std::string GLTest::counts_text() const {
    std::ostringstream out;
    for (const auto& [name, n] : call_counts) out << name << " x" << n << ", ";
    return out.str();
}

std::vector<GLCallError> GLTest::take_errors() {
    if constexpr (!glad_debug) {
        for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
            call_errors.push_back({"(some call)", code});
        }
    }
    std::vector<GLCallError> errors;
    errors.swap(call_errors);
    return errors;
}

uint32_t GLTest::make_framebuffer(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    velumo::OGL_bind_texture(texture, false);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    velumo::OGL_bind_texture(0, false);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    velumo::OGL_bind_framebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    velumo::OGL_set_viewport(0, 0, width, height);
    textures_.push_back(texture);
    framebuffers_.push_back(framebuffer);
    return framebuffer;
}

std::vector<uint8_t> GLTest::read_pixels(int width, int height) {
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(velumo::OGL_read_framebuffer_pixels(width, height, pixels));
    EXPECT_EQ(pixels.size(), static_cast<size_t>(width) * height * 4);
    return pixels;
}

std::vector<uint8_t> GLTest::pixel_at(const std::vector<uint8_t>& pixels, int width, int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

uint32_t GLTest::make_identity_transforms() {
    std::vector<float> matrices(256 * 16, 0.0f);
    for (int m = 0; m < 256; ++m) {
        for (int d = 0; d < 4; ++d) matrices[m * 16 + d * 5] = 1.0f;
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    velumo::OGL_bind_buffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, 16384, matrices.data(), GL_STATIC_DRAW);
    velumo::OGL_bind_uniform_buffer_range(0, buffer, 0, 16384);
    buffers_.push_back(buffer);
    return buffer;
}

velumo::Vertex clip_vertex(float x, float y, float r, float g, float b, float a) {
    velumo::Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.color[0]    = r;
    v.color[1]    = g;
    v.color[2]    = b;
    v.color[3]    = a;
    return v;
}

std::vector<velumo::Vertex> clip_rect(float x0, float y0, float x1, float y1, float r, float g, float b, float a) {
    return {clip_vertex(x0, y0, r, g, b, a), clip_vertex(x1, y0, r, g, b, a), clip_vertex(x1, y1, r, g, b, a),
            clip_vertex(x0, y0, r, g, b, a), clip_vertex(x1, y1, r, g, b, a), clip_vertex(x0, y1, r, g, b, a)};
}

} // namespace velumo_test
