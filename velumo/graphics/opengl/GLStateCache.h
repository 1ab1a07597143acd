#pragma once
// OGL_state_cache: the one process-wide record of the OpenGL state that the
// renderer last set (blend, depth, culling, program, buffers, texture
// bindings, framebuffers, viewport), with OGL_current_target and
// OGL_change_counter beside it.
//
// Rule of every entry: a GL call is made only when the entry is not known or
// holds another value; afterwards it holds the requested value and is known.
// Code that changes GL state behind the cache must forget it
// (OGL_invalidate_state / OGL_invalidate_framebuffer_state / forget_bindings).
// Deleting a GL object keeps the cache true: entries naming it become 0.
// Main thread only: these are plain, unsynchronised globals.
#include <cstdint>

namespace velumo {

class PGraphicsOpenGL;

inline constexpr int OGL_CACHED_TEXTURE_UNITS = 16;

template <typename T>
struct OGLCacheEntry {
    T    value{};
    bool known = false;
};

struct OGLStateCache {
    OGLCacheEntry<int>         blend_enabled;
    OGLCacheEntry<int>         depth_test_enabled;
    OGLCacheEntry<int>         cull_face_enabled;
    OGLCacheEntry<uint32_t>    cull_face_mode;
    OGLCacheEntry<uint32_t[4]> blend_func;     // source RGB, destination RGB, source alpha, destination alpha
    OGLCacheEntry<uint32_t[2]> blend_equation; // RGB, alpha
    OGLCacheEntry<int>         depth_mask;
    OGLCacheEntry<uint32_t>    depth_func;
    OGLCacheEntry<uint32_t>    program;
    OGLCacheEntry<uint32_t>    vertex_array;
    OGLCacheEntry<uint32_t>    array_buffer;
    OGLCacheEntry<uint32_t>    uniform_buffer;
    OGLCacheEntry<uint32_t>    active_texture_unit;
    OGLCacheEntry<uint32_t>    texture_2d[OGL_CACHED_TEXTURE_UNITS];
    OGLCacheEntry<uint32_t>    draw_framebuffer_binding;
    OGLCacheEntry<uint32_t>    read_framebuffer_binding;
    OGLCacheEntry<int[4]>      viewport; // x, y, width, height
};

extern OGLStateCache    OGL_state_cache;
extern PGraphicsOpenGL* OGL_current_target; // whose framebuffer and viewport are bound; not owned
extern uint64_t         OGL_change_counter; // advances when the bound framebuffer may have changed; starts at 1

// ---- cached operations (GLenum values as uint32_t) ------------------------------
void OGL_bind_framebuffer(uint32_t target, uint32_t id);
void OGL_set_viewport(int x, int y, int width, int height);
void OGL_set_capability(uint32_t capability, bool enabled);
void OGL_enable_depth_test();
void OGL_disable_depth_test();
void OGL_enable_depth_write();
void OGL_disable_depth_write();
void OGL_set_blend_equation(uint32_t rgb, uint32_t alpha);
void OGL_set_blend_func(uint32_t src_rgb, uint32_t dst_rgb, uint32_t src_alpha, uint32_t dst_alpha);
void OGL_apply_blend_mode(int mode);
// Whether OGL_apply_blend_mode(mode) makes an opaque colour combine with what is under it (adding,
// subtracting, lightest, darkest, multiplying, screen, exclusion, multiplying by alpha) rather than replace it
// (alpha blending, unknown values, REPLACE and the per-pixel modes drawn as REPLACE): only there does blending
// change an opaque shape's pixels, and the order of opaque shapes that meet.
bool OGL_opaque_colour_combines(int mode);
// unit 0 made active, then the texture bound there; force binds even when cached
void OGL_bind_texture(uint32_t id, bool force);

void OGL_use_program(uint32_t program);
void OGL_bind_vertex_array(uint32_t vertex_array);
// GL_ARRAY_BUFFER and GL_UNIFORM_BUFFER are cached; other targets always bind
void OGL_bind_buffer(uint32_t target, uint32_t buffer, bool force = false);
// glBindBufferRange of a GL_UNIFORM_BUFFER, which also binds the general point
void OGL_bind_uniform_buffer_range(uint32_t index, uint32_t buffer, intptr_t offset, intptr_t size);
void OGL_set_cull_face_mode(uint32_t mode);
void OGL_set_active_texture_unit(uint32_t unit);
// the active unit set, then the texture bound on it; units from 16 on always bind
void OGL_bind_texture_on_unit(uint32_t unit, uint32_t id, bool force = false);

// ---- deletion that keeps the cache true -------------------------------------------
void OGL_delete_texture(uint32_t id);
void OGL_delete_buffer(uint32_t id);
void OGL_delete_vertex_array(uint32_t id);
void OGL_delete_framebuffer(uint32_t id);
void OGL_delete_program(uint32_t id);

// ---- invalidation ------------------------------------------------------------------
// forgets every entry, clears OGL_current_target, advances the counter
void OGL_invalidate_state();
// forgets the framebuffer bindings and the viewport only, clears OGL_current_target
void OGL_invalidate_framebuffer_state();
// forgets every entry but the framebuffer bindings and the viewport (a shape flush starts so)
void OGL_forget_bindings();
// forgets every entry (nothing else changes)
void OGL_forget_all_entries();

} // namespace velumo
