// The single-sample colour target used for resolves, reads and copies.
#include "velumo/graphics/opengl/RenderTarget.h"

#include <glad/gl.h>

#include "velumo/graphics/opengl/GLStateCache.h"

namespace velumo {

// Recreates the target only when the size differs or nothing exists yet; a matching call returns
// early and leaves the current bindings alone. Going from 800 x 600 to 1024 x 768 deletes both
// objects first, then builds a texture and attaches it to a new framebuffer.
void RenderTarget::ensure(int w, int h) {
    if (exists_at(w, h)) return;
    destroy();
    GLuint id = 0;
    glGenTextures(1, &id);
    texture = id;
    OGL_bind_texture(texture, true);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    OGL_bind_texture(0, false);
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    framebuffer = fb;
    OGL_bind_framebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    width  = w;
    height = h;
}

void RenderTarget::destroy() {
    // Calling this on an empty target leaves it empty; zeroing the fields makes exists_at false,
    // so the next ensure builds afresh.
    OGL_delete_texture(texture);
    OGL_delete_framebuffer(framebuffer);
    texture     = 0;
    framebuffer = 0;
    width       = 0;
    height      = 0;
}

} // namespace velumo
