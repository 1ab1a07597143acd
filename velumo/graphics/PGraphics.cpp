// PGraphics state: construction and destruction, the shader stack, hints,
// the texture-deletion queue and the small forwarding operations.
#include "velumo/graphics/PGraphics.h"

#include <cmath>

#include "velumo/core/Logging.h"
#include "velumo/graphics/BuiltinGlyphs.h"
#include "velumo/graphics/CurrentGraphics.h"

namespace velumo {

namespace {

// Serialises "read g, then queue on it" against the destruction of the
// graphics g points to. Never destroyed, so images that die during static
// destruction can still take it.
std::mutex& current_graphics_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

constexpr size_t FULL_FORM_RESERVED_VERTICES = 1u << 20; // 64 MiB of vertices per list

} // namespace

bool queue_texture_for_deletion_on_current_graphics(int texture_id) {
    if (texture_id <= 0) return false;
    std::lock_guard<std::mutex> lock(current_graphics_mutex());
    PGraphics* graphics = g.get();
    if (graphics == nullptr) return false;
    graphics->queue_texture_for_deletion(texture_id);
    return true;
}

PGraphics::PGraphics() { construct(false, true); }

PGraphics::PGraphics(bool minimal) { construct(minimal, false); }

void PGraphics::construct(bool minimal, bool reserve_shape_room) {
    flip_y       = true;
    owns_texture = false;
    build_ellipse_circle_table();
    if (!minimal) {
        builtin_glyph_image = build_builtin_glyph_atlas();
        build_box_meshes();
        build_sphere_mesh(sphere_detail_v, sphere_detail_u);
    }
    if (reserve_shape_room) {
        stroke_vertices.reserve(FULL_FORM_RESERVED_VERTICES);
        fill_vertices.reserve(FULL_FORM_RESERVED_VERTICES);
    }
}

PGraphics::~PGraphics() {
    // An image dying on another thread may be about to queue a texture on
    // this object through g: wait for it, and let later ones find g empty.
    std::lock_guard<std::mutex> lock(current_graphics_mutex());
    if (g.get() == this) g = nullptr;
}

void PGraphics::build_ellipse_circle_table() {
    const int segments = ellipse_detail;
    if (segments < 3) return;
    ellipse_circle_table.clear();
    const float step = 6.2831855f / static_cast<float>(segments);
    for (int i = 0; i <= segments; ++i) {
        const float angle = static_cast<float>(i) * step;
        ellipse_circle_table.emplace_back(std::cos(angle), std::sin(angle));
    }
}

// ---- shaders ---------------------------------------------------------------

void PGraphics::shader(PShader* program) {
    custom_shader = program;
    if (program == nullptr) resetShader();
}

PShader* PGraphics::loadShader(const std::string&, const std::string&, const std::string&) { return nullptr; }

void PGraphics::resetShader() { custom_shader = nullptr; }

void PGraphics::pushShader() { shader_stack.push_back(custom_shader); }

void PGraphics::popShader() {
    if (shader_stack.empty()) return;
    custom_shader = shader_stack.back();
    shader_stack.pop_back();
}

void PGraphics::set_shader_program(int role, PShader* program) {
    if (shape_renderer != nullptr) shape_renderer->set_shader_program(role, program);
}

// ---- identity and state ----------------------------------------------------

std::string PGraphics::name() { return "PGraphics"; }

bool PGraphics::is_opengl_renderer() { return false; }

void PGraphics::set_initialized(bool value) { initialized = value; }

void PGraphics::set_default_state() {}

int PGraphics::get_blend_mode() { return blend_mode; }

int PGraphics::get_pixel_density() { return pixel_density; }

FrameStats PGraphics::get_frame_stats() const {
    return shape_renderer != nullptr ? shape_renderer->get_frame_stats() : FrameStats{};
}

void PGraphics::hint(uint16_t code) {
    switch (code) {
        case ENABLE_DEPTH_TEST: depth_test_enabled = true; break;
        case DISABLE_DEPTH_TEST: depth_test_enabled = false; break;
        case ENABLE_FRAMEBUFFER_COPY: framebuffer_copy_enabled = true; break;
        case DISABLE_FRAMEBUFFER_COPY: framebuffer_copy_enabled = false; break;
        case ENABLE_DEPTH_SORT: depth_sort_enabled = true; break;
        case DISABLE_DEPTH_SORT: depth_sort_enabled = false; break;
        case ENABLE_SMOOTH_LINES: line_smoothing_enabled = true; break;
        case DISABLE_SMOOTH_LINES: line_smoothing_enabled = false; break;
        default: break; // unknown codes are ignored
    }
}

// ---- texture deletion ------------------------------------------------------

void PGraphics::queue_texture_for_deletion(int texture_id) {
    if (texture_id <= 0) return;
    std::lock_guard<std::mutex> lock(texture_deletion_mutex);
    texture_deletion_queue.push_back(texture_id);
}

void PGraphics::delete_queued_textures() {
    std::vector<int32_t> ids;
    {
        std::lock_guard<std::mutex> lock(texture_deletion_mutex);
        ids.swap(texture_deletion_queue);
    }
    // the textures are deleted without the lock: only the drawing thread does this
    for (int32_t id : ids) delete_texture(id);
}

} // namespace velumo
