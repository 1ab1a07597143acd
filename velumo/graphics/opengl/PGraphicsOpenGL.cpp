// The frame hooks, blend modes and texture operations of PGraphicsOpenGL.
#include "velumo/graphics/opengl/PGraphicsOpenGL.h"

#include <glad/gl.h>

#include "velumo/core/Logging.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLUtilities.h"
#include "velumo/graphics/opengl/TextureReads.h"

namespace velumo {

// Keeps the GL state of a canvas in step with its drawing, from the start of a frame to its end.
// beginDraw() resets the state and makes this canvas the current target; bind_render_target()
// restores that binding when another canvas has taken over, and flush() and clear_surface() call
// it before they draw. The shared OGL_current_target decides whether a rebind is needed, so it has
// to be cleared whenever the binding no longer belongs to a canvas, as here and in endDraw().
// Image textures follow their own path: texture_update_and_bind() creates or binds one and applies
// pending filter and wrap changes.
PGraphicsOpenGL::~PGraphicsOpenGL() {
    if (OGL_current_target == this) OGL_current_target = nullptr;
}

bool PGraphicsOpenGL::is_opengl_renderer() { return true; }

uint32_t PGraphicsOpenGL::target_framebuffer() { return render_to_offscreen ? framebuffer_id : 0; }

void PGraphicsOpenGL::bind_render_target() {
    // every draw into the canvas passes here first; a single-sample offscreen canvas draws into the very texture
    // it is drawn with, while a multisampled one changes that texture only when it resolves
    if (render_to_offscreen && !framebuffer_multisample && texture_id > 0) {
        OGL_texture_will_change(static_cast<uint32_t>(texture_id));
    }
    // The texture notice above must stay ahead of this return, since each draw changes the texture
    // even when the binding does not.
    if (OGL_current_target == this) return;
    OGL_bind_framebuffer(GL_FRAMEBUFFER, target_framebuffer());
    OGL_set_viewport(0, 0, framebuffer_width, framebuffer_height);
    OGL_current_target = this;
}

void PGraphicsOpenGL::beginDraw() {
    PGraphics::beginDraw();
    // Code outside the canvas may have changed GL between frames; with the cache forgotten, the
    // calls below cannot be skipped on the strength of an old entry.
    OGL_forget_all_entries();
    ++OGL_change_counter;
    if (render_to_offscreen) {
        bind_fbo();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, target_framebuffer());
        // The bind above is a direct GL call that sets both the read and the draw binding, so both
        // cache entries are written by hand to match.
        OGL_state_cache.draw_framebuffer_binding = {target_framebuffer(), true};
        OGL_state_cache.read_framebuffer_binding = {target_framebuffer(), true};
    }
    OGL_set_viewport(0, 0, framebuffer_width, framebuffer_height);
    OGL_current_target = this;
    OGL_set_capability(GL_BLEND, false);
    OGL_disable_depth_test();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    OGL_enable_depth_write();
    OGL_use_program(0);
    OGL_bind_vertex_array(0);
    OGL_bind_texture(0, false);
}

void PGraphicsOpenGL::endDraw() {
    PGraphics::endDraw();
    if (render_to_offscreen) {
        // Runs after the base class has ended the frame, so anything it still draws goes into this
        // canvas and not into the restored framebuffer.
        restore_fbo_state();
        offscreen_end_hook();
    }
    // The next draw into any canvas must bind its framebuffer and viewport again.
    OGL_current_target = nullptr;
}

void PGraphicsOpenGL::flush() {
    bind_render_target();
    PGraphics::flush();
}

void PGraphicsOpenGL::clear_surface(float r, float g, float b, float a) {
    bind_render_target();
    auto&      mask      = OGL_state_cache.depth_mask;
    const bool known_off = mask.known && mask.value == 0;
    // glClear leaves the depth buffer untouched while depth writes are off, so they are switched
    // on first, also when the cache does not know the setting.
    if (!mask.known || mask.value != 1) glDepthMask(GL_TRUE);
    mask = {1, true};
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ++OGL_change_counter;
    // Only a setting known to be off is put back; after an unknown one, depth writes stay on.
    if (known_off) OGL_disable_depth_write();
}

void PGraphicsOpenGL::blendMode(int mode) {
    // the shapes waiting keep the mode they were drawn under in the renderer's render state
    blend_mode = mode;
    OGL_apply_blend_mode(mode);
}

void PGraphicsOpenGL::set_default_state() {
    background(static_cast<PackedColor>(0xff202020u));
    blendMode(128);
}

void PGraphicsOpenGL::delete_texture(int texture_id) {
    if (texture_id < 1) return;
    OGL_delete_texture(static_cast<uint32_t>(texture_id));
}

void PGraphicsOpenGL::release_texture(PImage* image) {
    if (image == nullptr || image->texture_id <= 0) return;
    delete_texture(image->texture_id);
    // -1 is the value on which texture_update_and_bind() makes a new texture, so a released image
    // can be drawn again.
    image->texture_id = -1;
}

int PGraphicsOpenGL::texture_update_and_bind(PImage* image) {
    if (image == nullptr) {
        OGL_bind_texture(0, false);
        return 0;
    }
    if (image->texture_id == -1) {
        // The id is tested as well as the result, because the code below converts it to an
        // unsigned name.
        if (!OGL_generate_and_upload_image_as_texture(image) || image->texture_id == -1) {
            error("'", "texture_update_and_bind", "' :: ", "cannot create texture from image.");
            OGL_bind_texture(0, false);
            return 0;
        }
    } else {
        // a pending parameter change must reach this very texture, so it always rebinds
        const bool force = image->texture_filter_changed || image->texture_wrap_changed;
        OGL_bind_texture(static_cast<uint32_t>(image->texture_id), force);
    }
    if (image->texture_filter_changed) {
        image->texture_filter_changed = false;
        OGL_texture_filter(static_cast<uint32_t>(image->texture_id), image->texture_filter_mode);
    }
    if (image->texture_wrap_changed) {
        image->texture_wrap_changed = false;
        // A pending wrap change takes the canvas's current stroke colour as its border, unlike
        // texture_wrap(), which passes its own.
        OGL_texture_wrap(static_cast<uint32_t>(image->texture_id), image->texture_wrap_mode, stroke_color);
    }
    return image->texture_id;
}

void PGraphicsOpenGL::texture_filter(int type) {
    PImage* image = current_texture;
    if (image == nullptr) return;
    // no texture to bind (creation failed): nothing is applied, no bind of id -1
    if (texture_update_and_bind(image) <= 0) return;
    image->texture_filter_mode = type;
    OGL_texture_filter(static_cast<uint32_t>(image->texture_id), type);
    // The mode has just reached the texture, so the next bind need not apply it again.
    image->texture_filter_changed = false;
}

void PGraphicsOpenGL::texture_wrap(int type) { texture_wrap(type, {0.0f, 0.0f, 0.0f, 0.0f}); }

void PGraphicsOpenGL::texture_wrap(int type, std::array<float, 4> border_color) {
    PImage* image = current_texture;
    if (image == nullptr) return;
    if (texture_update_and_bind(image) <= 0) return;
    image->texture_wrap_mode = type;
    OGL_texture_wrap(static_cast<uint32_t>(image->texture_id), type, border_color);
    // Cleared so that the next texture_update_and_bind() does not replace this border with the
    // stroke colour.
    image->texture_wrap_changed = false;
}

} // namespace velumo
