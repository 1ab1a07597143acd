// PGraphicsOpenGL_3's framebuffer state around offscreen frames and its GPU
// copy between canvases.
//
// A copy within one framebuffer goes through copy_target first, so
// overlapping rectangles read the picture as it was before the copy, as a
// copy between two canvases would. Multisampled sources are read from their
// resolve target; a multisampled destination takes unscaled copies only,
// since a blit into multisampled storage cannot scale.
#include <glad/gl.h>

#include <atomic>

#include "velumo/core/Logging.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"

namespace velumo {

namespace {

// One flag for each guarded operation, shared by every canvas in the process, so a misuse repeated
// each frame logs one line per operation instead of flooding the log.
std::atomic<bool> warned_store{false};
std::atomic<bool> warned_bind{false};
std::atomic<bool> warned_restore{false};

// True tells the caller to return without touching GL or the saved values. The exchange reads and
// sets the flag in one step, so only the first refusal for that flag logs.
bool refused_on_window_canvas(bool offscreen, std::atomic<bool>& flag, const char* operation) {
    if (offscreen) return false;
    if (!flag.exchange(true)) {
        warning("'", operation, "' :: ", operation, "() requires render_to_offscreen to be true.");
    }
    return true;
}

// Prefers the cached value because glGetIntegerv can make the driver wait for queued work. The
// queried value is only returned; the cache entry stays unknown.
uint32_t cached_or_queried(const OGLCacheEntry<uint32_t>& entry, GLenum query) {
    if (entry.known) return entry.value;
    GLint value = 0;
    glGetIntegerv(query, &value);
    return static_cast<uint32_t>(value);
}

} // namespace

// Keeps one set of saved values, not a stack: a second call before restore_fbo_state overwrites
// the first. Read and draw bindings are saved separately because they may differ, while bind_fbo
// sets both at once.
void PGraphicsOpenGL_3::store_fbo_state() {
    if (refused_on_window_canvas(render_to_offscreen, warned_store, "store_fbo_state")) return;
    saved_program = static_cast<int32_t>(cached_or_queried(OGL_state_cache.program, GL_CURRENT_PROGRAM));
    const auto& viewport = OGL_state_cache.viewport;
    if (viewport.known) {
        for (int i = 0; i < 4; ++i) saved_viewport[i] = viewport.value[i];
    } else {
        GLint values[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, values);
        for (int i = 0; i < 4; ++i) saved_viewport[i] = values[i];
    }
    saved_read_framebuffer =
        static_cast<int32_t>(cached_or_queried(OGL_state_cache.read_framebuffer_binding, GL_READ_FRAMEBUFFER_BINDING));
    saved_draw_framebuffer =
        static_cast<int32_t>(cached_or_queried(OGL_state_cache.draw_framebuffer_binding, GL_DRAW_FRAMEBUFFER_BINDING));
}

void PGraphicsOpenGL_3::bind_fbo() {
    if (refused_on_window_canvas(render_to_offscreen, warned_bind, "bind_fbo")) return;
    OGL_bind_framebuffer(GL_FRAMEBUFFER, framebuffer_id);
}

// Puts back what the last store_fbo_state saved, through the OGL_ wrappers rather than raw GL
// calls. Without a store before it, the members' initial zeros would be applied: framebuffer 0, an
// empty viewport and no program.
void PGraphicsOpenGL_3::restore_fbo_state() {
    if (refused_on_window_canvas(render_to_offscreen, warned_restore, "restore_fbo_state")) return;
    OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, static_cast<uint32_t>(saved_read_framebuffer));
    OGL_bind_framebuffer(GL_DRAW_FRAMEBUFFER, static_cast<uint32_t>(saved_draw_framebuffer));
    OGL_set_viewport(saved_viewport[0], saved_viewport[1], saved_viewport[2], saved_viewport[3]);
    OGL_use_program(static_cast<uint32_t>(saved_program));
}

// Within a frame the resolve waits anyway; after endDraw's, a drawing between frames (in an input callback) would
// otherwise be read and shown as the frame before it.
void PGraphicsOpenGL_3::bind_render_target() {
    if (framebuffer_multisample) offscreen.needs_resolve = true;
    PGraphicsOpenGL::bind_render_target();
}

// Tries the GPU first and falls back to PImage::copy when blit_copy returns false, when the source
// is not an OpenGL 3.3 canvas, when framebuffer copies are switched off or when any size is zero
// or negative.
void PGraphicsOpenGL_3::copy(PImage* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    if (sw > 0 && sh > 0 && dw > 0 && dh > 0 && framebuffer_copy_enabled) {
        auto* canvas = source == nullptr ? this : dynamic_cast<PGraphicsOpenGL_3*>(source);
        if (canvas != nullptr && blit_copy(canvas, sx, sy, sw, sh, dx, dy, dw, dh)) return;
    }
    PImage::copy(source, sx, sy, sw, sh, dx, dy, dw, dh);
}

// Takes rectangles in sketch units with y from the top. Each false return comes before the flushes
// and the first binding, so the caller can still take the pixel path with GL state unchanged.
bool PGraphicsOpenGL_3::blit_copy(PGraphicsOpenGL_3* source, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                                  int dh) {
    if (source == nullptr) source = this;
    if (source->framebuffer_height < 1 || framebuffer_height < 1) return false;
    const int source_density = source->pixelDensity();
    const int own_density    = pixelDensity();
    // Each side is scaled by its own density, and only then are the sizes compared. A 100-wide
    // source at density 1 copied to a 50-wide rectangle at density 2 is 100 to 100 pixels, hence
    // unscaled and allowed on a multisampled destination.
    sx *= source_density, sy *= source_density, sw *= source_density, sh *= source_density;
    dx *= own_density, dy *= own_density, dw *= own_density, dh *= own_density;
    const bool scaled = sw != dw || sh != dh;
    if (framebuffer_multisample && scaled) return false;

    // Waiting shapes of both canvases must land first: the source's so that they are part of what
    // is read, this canvas's so that they lie under the copy instead of being drawn over it later.
    source->flush();
    flush();
    // Noted after the flushes, which may bind framebuffers of their own, and before the resolve,
    // so the bindings put back at the end are those in force just before the copy.
    const uint32_t noted_read =
        cached_or_queried(OGL_state_cache.read_framebuffer_binding, GL_READ_FRAMEBUFFER_BINDING);
    const uint32_t noted_draw =
        cached_or_queried(OGL_state_cache.draw_framebuffer_binding, GL_DRAW_FRAMEBUFFER_BINDING);

    const uint32_t from = source->render_to_offscreen ? source->offscreen.resolve(source->framebuffer_description())
                                                      : static_cast<uint32_t>(source->default_framebuffer);
    const uint32_t to     = render_to_offscreen ? framebuffer_id : static_cast<uint32_t>(default_framebuffer);
    const GLenum   filter = scaled ? GL_LINEAR : GL_NEAREST;
    const int      hs     = source->framebuffer_height;
    const int      hd     = framebuffer_height;
    // GL counts rows from the bottom, so the top-down rectangle is mirrored within the framebuffer
    // height. With height 100, sy 10 and sh 20, the rows run from 70 to 90.
    const int      s_y0 = hs - sy - sh, s_y1 = hs - sy;
    const int      d_y0 = hd - dy - dh, d_y1 = hd - dy;

    if (from != to) {
        OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, from);
        OGL_bind_framebuffer(GL_DRAW_FRAMEBUFFER, to);
        glBlitFramebuffer(sx, s_y0, sx + sw, s_y1, dx, d_y0, dx + dw, d_y1, GL_COLOR_BUFFER_BIT, filter);
    } else {
        // GL leaves the result undefined when a blit's source and destination overlap in one
        // buffer, so the rectangle takes two hops. The first is unscaled into a sw x sh corner at
        // the origin; the second places it and does any scaling, so filtering happens once.
        copy_target.ensure(sw, sh);
        OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, from);
        OGL_bind_framebuffer(GL_DRAW_FRAMEBUFFER, copy_target.framebuffer);
        glBlitFramebuffer(sx, s_y0, sx + sw, s_y1, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, copy_target.framebuffer);
        OGL_bind_framebuffer(GL_DRAW_FRAMEBUFFER, to);
        glBlitFramebuffer(0, 0, sw, sh, dx, d_y0, dx + dw, d_y1, GL_COLOR_BUFFER_BIT, filter);
    }
    OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, noted_read);
    OGL_bind_framebuffer(GL_DRAW_FRAMEBUFFER, noted_draw);
    ++OGL_change_counter;
    OGL_current_target      = nullptr;
    // The copy wrote to the framebuffer directly, so an earlier resolve no longer matches the
    // picture.
    offscreen.needs_resolve = true;
    return true;
}

} // namespace velumo
