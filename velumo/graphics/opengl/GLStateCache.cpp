/*
 * Sets OpenGL state through a record of what was last set, so that repeated requests cost no
 * driver call. The setters pass the wanted value to needs() or needs_array(), which update the
 * record before GL is called; when they return true the GL call must follow, or record and driver
 * drift apart. Blend modes are composed from the smaller setters. Deleting an object clears the
 * entries that name it, and the invalidation functions drop entries that GL calls made elsewhere
 * may have outdated. The record knows nothing of contexts, so it describes just one.
 */
#include "velumo/graphics/opengl/GLStateCache.h"

#include <glad/gl.h>

#include <cstring>

#include "velumo/graphics/opengl/TextureReads.h"

namespace velumo {

OGLStateCache    OGL_state_cache;
PGraphicsOpenGL* OGL_current_target = nullptr;
// Starting at 1 keeps the counter apart from the 0 in a fresh LastDownload, which therefore
// matches no real picture.
uint64_t         OGL_change_counter = 1;

namespace {

OGLStateCache& cache() { return OGL_state_cache; }

// true when the entry must be set (and then sets it): not known, or another value
template <typename T>
bool needs(OGLCacheEntry<T>& entry, const T& value) {
    if (entry.known && entry.value == value) return false;
    entry.value = value;
    entry.known = true;
    return true;
}

// Compares raw bytes, which equals comparing values for the int and uint32_t arrays used here; a
// float array would differ on -0 and NaN.
template <typename T, size_t N>
bool needs_array(OGLCacheEntry<T[N]>& entry, const T (&value)[N]) {
    if (entry.known && std::memcmp(entry.value, value, sizeof(value)) == 0) return false;
    std::memcpy(entry.value, value, sizeof(value));
    entry.known = true;
    return true;
}

// GL itself resets a binding to 0 when the bound object is deleted. If the entry kept the old name
// and GL handed that name out again, the new object would look bound already and its bind would be
// skipped.
template <typename T>
void zero_when_naming(OGLCacheEntry<T>& entry, uint32_t id) {
    if (entry.known && entry.value == id) entry.value = 0;
}

void set_depth_test(int enabled) {
    if (!needs(cache().depth_test_enabled, enabled)) return;
    if (enabled) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

} // namespace

void OGL_bind_framebuffer(uint32_t target, uint32_t id) {
    auto& c = cache();
    if (target == GL_FRAMEBUFFER) {
        // This target sets both binding points, so both must match before the call is skipped:
        // with 7 bound for drawing and 5 for reading, a request for 7 still reaches GL.
        if (c.draw_framebuffer_binding.known && c.read_framebuffer_binding.known &&
            c.draw_framebuffer_binding.value == id && c.read_framebuffer_binding.value == id) {
            return;
        }
        c.draw_framebuffer_binding = {id, true};
        c.read_framebuffer_binding = {id, true};
    } else if (target == GL_READ_FRAMEBUFFER) {
        if (!needs(c.read_framebuffer_binding, id)) return;
    } else {
        if (!needs(c.draw_framebuffer_binding, id)) return;
    }
    glBindFramebuffer(target, id);
}

void OGL_set_viewport(int x, int y, int width, int height) {
    const int value[4] = {x, y, width, height};
    if (needs_array(cache().viewport, value)) glViewport(x, y, width, height);
}

void OGL_set_capability(uint32_t capability, bool enabled) {
    OGLCacheEntry<int>* entry = nullptr;
    if (capability == GL_BLEND) entry = &cache().blend_enabled;
    if (capability == GL_DEPTH_TEST) entry = &cache().depth_test_enabled;
    if (capability == GL_CULL_FACE) entry = &cache().cull_face_enabled;
    // A capability without an entry, such as GL_SCISSOR_TEST, leaves the pointer null and goes to
    // GL every time.
    if (entry != nullptr && !needs(*entry, enabled ? 1 : 0)) return;
    if (enabled) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

void OGL_enable_depth_test() {
    set_depth_test(1);
    // With GL_LEQUAL a fragment at the same depth as the stored one passes, so of two shapes at
    // equal depth the later one shows. Disabling the test leaves this function as set.
    if (needs(cache().depth_func, static_cast<uint32_t>(GL_LEQUAL))) glDepthFunc(GL_LEQUAL);
}

void OGL_disable_depth_test() { set_depth_test(0); }

void OGL_enable_depth_write() {
    if (needs(cache().depth_mask, 1)) glDepthMask(GL_TRUE);
}

void OGL_disable_depth_write() {
    if (needs(cache().depth_mask, 0)) glDepthMask(GL_FALSE);
}

void OGL_set_blend_equation(uint32_t rgb, uint32_t alpha) {
    const uint32_t value[2] = {rgb, alpha};
    if (needs_array(cache().blend_equation, value)) glBlendEquationSeparate(rgb, alpha);
}

void OGL_set_blend_func(uint32_t src_rgb, uint32_t dst_rgb, uint32_t src_alpha, uint32_t dst_alpha) {
    const uint32_t value[4] = {src_rgb, dst_rgb, src_alpha, dst_alpha};
    if (needs_array(cache().blend_func, value)) glBlendFuncSeparate(src_rgb, dst_rgb, src_alpha, dst_alpha);
}

void OGL_apply_blend_mode(int mode) {
    // Blending stays enabled even for the replacing modes; their factors ONE and ZERO give source
    // * 1 + destination * 0, which is the source unchanged.
    OGL_set_capability(GL_BLEND, true);
    uint32_t eq_rgb = GL_FUNC_ADD, eq_alpha = GL_FUNC_ADD;
    uint32_t f[4] = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    auto     set  = [&f](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        f[0] = a;
        f[1] = b;
        f[2] = c;
        f[3] = d;
    };
    switch (mode) {
        case 129: set(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE); break;                      // add
        case 130:                                                                        // subtract
            // Gives destination minus source * alpha: 0.8 under a source of 0.5 at alpha 0.4
            // becomes 0.8 - 0.2 = 0.6. The alpha equation stays additive, so subtracting a colour
            // does not make the canvas transparent.
            eq_rgb = GL_FUNC_REVERSE_SUBTRACT;
            set(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
            break;
        // GL_MAX and GL_MIN ignore the blend factors, so the source colour is compared without
        // being weighted by its alpha.
        case 131: eq_rgb = GL_MAX; set(GL_ONE, GL_ONE, GL_ONE, GL_ONE); break;           // lightest
        case 132: eq_rgb = GL_MIN; set(GL_ONE, GL_ONE, GL_ONE, GL_ONE); break;           // darkest
        case 133: set(GL_ZERO, GL_SRC_COLOR, GL_ONE, GL_ONE); break;                     // multiply
        case 134: set(GL_ONE_MINUS_DST_COLOR, GL_ONE, GL_ONE, GL_ONE); break;            // screen
        // Source * (1 - destination) + destination: 0.5 over 0.5 gives 0.75.
        case 135: set(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE); break; // exclusion
        case 136: case 137: case 138: case 139: case 140: case 141: case 142:            // replace and the per-pixel modes
            set(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
            break;
        case 143: set(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
        default: break; // 128 and unknown values: alpha blending
    }
    OGL_set_blend_equation(eq_rgb, eq_alpha);
    OGL_set_blend_func(f[0], f[1], f[2], f[3]);
}

// Must be kept in step with the switch in OGL_apply_blend_mode. Mode 143 belongs here because at
// alpha 1 its result is destination * source, not the source alone.
bool OGL_opaque_colour_combines(int mode) { return (mode >= 129 && mode <= 135) || mode == 143; }

void OGL_set_active_texture_unit(uint32_t unit) {
    if (needs(cache().active_texture_unit, unit)) glActiveTexture(GL_TEXTURE0 + unit);
}

void OGL_bind_texture_on_unit(uint32_t unit, uint32_t id, bool force) {
    OGL_set_active_texture_unit(unit);
    // Higher units have no slot in the array, so indexing it would run past its end.
    if (unit >= static_cast<uint32_t>(OGL_CACHED_TEXTURE_UNITS)) {
        glBindTexture(GL_TEXTURE_2D, id);
        return;
    }
    auto& entry = cache().texture_2d[unit];
    // needs() stands first so that it runs even for a forced bind; with the operands swapped,
    // force would skip it and the record would keep the old texture.
    if (!needs(entry, id) && !force) return;
    glBindTexture(GL_TEXTURE_2D, id);
}

void OGL_bind_texture(uint32_t id, bool force) { OGL_bind_texture_on_unit(0, id, force); }

void OGL_use_program(uint32_t program) {
    if (needs(cache().program, program)) glUseProgram(program);
}

void OGL_bind_vertex_array(uint32_t vertex_array) {
    if (needs(cache().vertex_array, vertex_array)) glBindVertexArray(vertex_array);
}

void OGL_bind_buffer(uint32_t target, uint32_t buffer, bool force) {
    OGLCacheEntry<uint32_t>* entry = nullptr;
    if (target == GL_ARRAY_BUFFER) entry = &cache().array_buffer;
    if (target == GL_UNIFORM_BUFFER) entry = &cache().uniform_buffer;
    // GL_ELEMENT_ARRAY_BUFFER, for one, belongs to the bound vertex array, so a single global
    // entry could not describe it; such targets leave the pointer null and always bind.
    if (entry != nullptr && !needs(*entry, buffer) && !force) return;
    glBindBuffer(target, buffer);
}

void OGL_bind_uniform_buffer_range(uint32_t index, uint32_t buffer, intptr_t offset, intptr_t size) {
    // Index, offset and size are not recorded, so the range is bound on every call.
    glBindBufferRange(GL_UNIFORM_BUFFER, index, buffer, offset, size);
    cache().uniform_buffer = {buffer, true};
}

void OGL_set_cull_face_mode(uint32_t mode) {
    if (needs(cache().cull_face_mode, mode)) glCullFace(mode);
}

void OGL_delete_texture(uint32_t id) {
    if (id == 0) return;
    OGL_texture_will_change(id); // a later texture may be given the name
    glDeleteTextures(1, &id);
    // One texture may be bound on several units at once, and deletion unbinds it from all of them,
    // so each slot is checked.
    for (auto& entry : cache().texture_2d) zero_when_naming(entry, id);
}

void OGL_delete_buffer(uint32_t id) {
    if (id == 0) return;
    glDeleteBuffers(1, &id);
    zero_when_naming(cache().array_buffer, id);
    zero_when_naming(cache().uniform_buffer, id);
}

void OGL_delete_vertex_array(uint32_t id) {
    if (id == 0) return;
    glDeleteVertexArrays(1, &id);
    zero_when_naming(cache().vertex_array, id);
}

void OGL_delete_framebuffer(uint32_t id) {
    if (id == 0) return;
    glDeleteFramebuffers(1, &id);
    zero_when_naming(cache().draw_framebuffer_binding, id);
    zero_when_naming(cache().read_framebuffer_binding, id);
}

void OGL_delete_program(uint32_t id) {
    if (id == 0) return;
    glDeleteProgram(id);
    // a current program is only flagged for deletion; GL keeps it current, so the entry stays true
}

void OGL_forget_all_entries() { OGL_state_cache = OGLStateCache{}; }

// The three saved entries keep their known flags as well, so one that was unknown before stays
// unknown.
void OGL_forget_bindings() {
    auto& c         = cache();
    const auto draw = c.draw_framebuffer_binding;
    const auto read = c.read_framebuffer_binding;
    const auto view = c.viewport;
    c               = OGLStateCache{};
    c.draw_framebuffer_binding = draw;
    c.read_framebuffer_binding = read;
    c.viewport                 = view;
}

void OGL_invalidate_state() {
    OGL_current_target = nullptr;
    OGL_forget_all_entries();
    // A counter value noted before this call no longer matches, so a picture remembered by it
    // counts as outdated.
    ++OGL_change_counter;
}

void OGL_invalidate_framebuffer_state() {
    OGL_current_target                     = nullptr;
    // Clearing the flag is enough: the old value stays behind, but it is not compared while the
    // entry is unknown.
    cache().draw_framebuffer_binding.known = false;
    cache().read_framebuffer_binding.known = false;
    cache().viewport.known                 = false;
}

} // namespace velumo
