/*
 * Builds its render targets with raw GL calls, then lets PGraphicsOpenGL draw into them through
 * the shape renderer it owns. A frame goes from beginDraw to endDraw and then to end_frame, which
 * resolves if needed and waits for GL. Raw calls bypass the state cache, so the cache is
 * invalidated after them. The context must still be current when a canvas is destroyed.
 */
#pragma once
// The canvas bench_shape_renderer draws on: an offscreen canvas of
// WIDTH x HEIGHT with its own framebuffer and shape renderer; with samples >
// 0 it draws into multisampled storage that end_frame resolves into a plain
// texture, as a window's swap does. Needs a current GL 3.3 context.
#include <glad/gl.h>

#include <cstdint>
#include <string>

#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

namespace shape_renderer_bench {

using namespace velumo;

inline constexpr int WIDTH  = 1280;
inline constexpr int HEIGHT = 720;

class BenchCanvas : public PGraphicsOpenGL {
public:
    UShapeRendererOpenGL_3 renderer;
    // color_buffer and resolved_framebuffer stay 0 without multisampling, which the destructor
    // checks.
    uint32_t               color_texture = 0, color_buffer = 0, depth_buffer = 0, resolved_framebuffer = 0;
    int                    samples       = 0;

    explicit BenchCanvas(int sample_count) : PGraphicsOpenGL(true), samples(sample_count) {
        // Reads samples, already set by the initialiser list, and must precede renderer.init so
        // that the renderer meets a canvas with its size and framebuffer set.
        init(nullptr, WIDTH, HEIGHT, false);
        renderer.init(this);
        shape_renderer = &renderer;
    }
    ~BenchCanvas() override {
        // The renderer member dies before the base class's destructor runs, so the base must not
        // keep a pointer to it.
        shape_renderer = nullptr;
        OGL_delete_framebuffer(framebuffer_id);
        if (resolved_framebuffer != 0) OGL_delete_framebuffer(resolved_framebuffer);
        OGL_delete_texture(color_texture);
        glDeleteRenderbuffers(1, &depth_buffer);
        if (color_buffer != 0) glDeleteRenderbuffers(1, &color_buffer);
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
        // A count of 0 gives ordinary single-sample storage, so one call serves both modes. Depth
        // and colour must use the same count for the framebuffer to be complete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        if (samples > 0) {
            glGenRenderbuffers(1, &color_buffer);
            glBindRenderbuffer(GL_RENDERBUFFER, color_buffer);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_buffer);
            GLuint resolved = 0;
            glGenFramebuffers(1, &resolved);
            glBindFramebuffer(GL_FRAMEBUFFER, resolved);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_texture, 0);
            resolved_framebuffer = resolved;
            // The depth attachment below goes to the bound framebuffer; without this rebind it
            // would land on the resolve target.
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        } else {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_texture, 0);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_buffer);
        framebuffer_id          = framebuffer;
        framebuffer_id_resolved = resolved_framebuffer;
        framebuffer_multisample = samples > 0;
        framebuffer_width       = w;
        framebuffer_height      = h;
        render_to_offscreen     = true;
        OGL_invalidate_state();
    }
    // the resolve a window's swap does, then the wait for the frame's end
    void end_frame() {
        if (samples > 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_id);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_framebuffer);
            // A multisample resolve requires source and destination rectangles of equal size.
            glBlitFramebuffer(0, 0, WIDTH, HEIGHT, 0, 0, WIDTH, HEIGHT, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            OGL_invalidate_state();
        }
        // Blocks until GL has finished, so the frame time includes the rendering and the caller
        // may reuse its buffers.
        glFinish();
    }
};

} // namespace shape_renderer_bench
