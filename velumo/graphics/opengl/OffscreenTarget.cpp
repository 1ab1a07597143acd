// Building, resolving and releasing an offscreen canvas's framebuffer.
#include "velumo/graphics/opengl/OffscreenTarget.h"

#include <glad/gl.h>

#include "velumo/core/Logging.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/TextureReads.h"

namespace velumo {

// Gives a canvas one framebuffer to draw into and, with msaa, a second single-sample one to read
// from. create() makes the storage and marks the picture unresolved, resolve() copies the colour
// across with a blit, and is_resolved() tells whether that copy is already current. The
// framebuffer and colour texture names belong to the caller's description: create() writes new
// ones through its reference, and destroy() leaves those two objects to the caller.
const char* framebuffer_status_text(uint32_t status) {
    switch (status) {
        case GL_FRAMEBUFFER_UNSUPPORTED:
            return "UNSUPPORTED (the requested attachment format combination is not supported by this driver)";
        case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
            return "INCOMPLETE_MULTISAMPLE (mismatched sample counts :: likely too many MSAA samples requested)";
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
            return "INCOMPLETE_ATTACHMENT (an attachment is unusable :: check texture/renderbuffer format)";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "INCOMPLETE_MISSING_ATTACHMENT (no image attached)";
        default: return "unknown status";
    }
}

void OffscreenTarget::create(FramebufferDescription& framebuffer, uint32_t internal_format, int samples) {
    const int w = framebuffer.width;
    const int h = framebuffer.height;
    OGL_texture_will_change(framebuffer.color_texture); // its storage is made anew
    if (framebuffer.id == 0) {
        GLuint id = 0;
        glGenFramebuffers(1, &id);
        framebuffer.id = id;
    }
    OGL_bind_framebuffer(GL_FRAMEBUFFER, framebuffer.id);
    if (framebuffer.color_texture == 0) {
        GLuint id = 0;
        glGenTextures(1, &id);
        framebuffer.color_texture = id;
    }
    // The framebuffer is already bound here, so GL detaches the old renderbuffer from it on
    // deletion; the new one is attached further down.
    if (depth_stencil_renderbuffer != 0) glDeleteRenderbuffers(1, &depth_stencil_renderbuffer);
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    depth_stencil_renderbuffer = renderbuffer;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);

    if (framebuffer.msaa) {
        // the multisample binding point is not cached: bound and unbound here only
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, framebuffer.color_texture);
        // GL_TRUE asks for fixed sample locations, which GL requires when a multisample texture
        // shares a framebuffer with a renderbuffer. The sample count must also equal the
        // renderbuffer's below, or the framebuffer is incomplete.
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, internal_format, w, h, GL_TRUE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                               framebuffer.color_texture, 0);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    } else {
        OGL_bind_texture(framebuffer.color_texture, true);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal_format), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        // Only level 0 exists, and GL's default minifying filter expects mipmaps, so without this
        // line the texture would be incomplete when sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, framebuffer.color_texture, 0);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        OGL_bind_texture(0, false);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error("'", "create", "' :: ", "framebuffer is not complete: ", framebuffer_status_text(status),
              " :: rendering will be broken (typically a black window).");
    }
    OGL_set_viewport(0, 0, w, h);
    // Storage made without pixel data has undefined contents, so the picture is cleared before
    // anything can read it.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OGL_bind_framebuffer(GL_FRAMEBUFFER, 0);
    // A resolve target of the same size may survive a rebuild; the flag keeps its old picture from
    // being returned as the new one.
    needs_resolve = true;
}

uint32_t OffscreenTarget::resolve(const FramebufferDescription& framebuffer) {
    if (!framebuffer.msaa) return framebuffer.id;
    const int w = framebuffer.width;
    const int h = framebuffer.height;
    // Both tests are needed: the flag tells whether the picture changed, the size whether the
    // target still fits the canvas.
    if (!needs_resolve && resolved.exists_at(w, h)) return resolved.framebuffer;
    OGL_texture_will_change(resolved.texture);
    resolved.ensure(w, h);
    OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, framebuffer.id);
    OGL_bind_framebuffer(GL_DRAW_FRAMEBUFFER, resolved.framebuffer);
    // The blit averages or picks samples as the driver does; GL demands equal rectangles for a
    // multisampled source, hence w x h on both sides. The read and draw bindings stay changed
    // afterwards, so a caller that needs the old ones must put them back.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return resolved.framebuffer;
}

bool OffscreenTarget::is_resolved(const FramebufferDescription& framebuffer) const {
    // False without msaa, since there is then no separate copy to speak of.
    return framebuffer.msaa && !needs_resolve && resolved.exists_at(framebuffer.width, framebuffer.height);
}

void OffscreenTarget::destroy() {
    resolved.destroy();
    if (depth_stencil_renderbuffer != 0) glDeleteRenderbuffers(1, &depth_stencil_renderbuffer);
    depth_stencil_renderbuffer = 0;
}

} // namespace velumo
