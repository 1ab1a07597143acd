#include "TestCanvas.h"

#include <glad/gl.h>

#include "velumo/graphics/opengl/GLStateCache.h"

namespace velumo_test {

TestCanvas::TestCanvas(int width, int height) : velumo::PGraphicsOpenGL(true) { init(nullptr, width, height, false); }

TestCanvas::~TestCanvas() {
    velumo::OGL_delete_framebuffer(framebuffer_id);
    velumo::OGL_delete_texture(color_texture);
}

void TestCanvas::bind_fbo() {
    hooks.push_back("bind_fbo");
    velumo::OGL_bind_framebuffer(GL_FRAMEBUFFER, framebuffer_id);
}

void TestCanvas::init(velumo::PackedColor*, int w, int h, bool) {
    // the canvas keeps no pixel array of its own: only its size
    width  = static_cast<float>(w);
    height = static_cast<float>(h);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    velumo::OGL_bind_texture(texture, false);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    velumo::OGL_bind_texture(0, false);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    velumo::OGL_bind_framebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // depth is cleared with the colour: give it a buffer to clear
    GLuint depth = 0;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    glDeleteRenderbuffers(1, &depth); // the framebuffer keeps it alive
    color_texture      = texture;
    framebuffer_id     = framebuffer;
    framebuffer_width  = w;
    framebuffer_height = h;
    render_to_offscreen = true;
    velumo::OGL_invalidate_state(); // created behind the cache's back
}

} // namespace velumo_test
