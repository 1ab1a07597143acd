#pragma once
// OffscreenTarget: the GL objects behind an offscreen OpenGL canvas besides
// its framebuffer and colour texture (whose names PGraphics records): the
// depth-stencil renderbuffer, and the single-sample target that a
// multisampled picture is resolved into.
//
// needs_resolve is set by whatever writes the multisampled picture (the
// canvas's every draw, within a frame or between frames); resolve() blits
// while it is set and never clears it. Only the canvas's endDraw clears it
// after its own resolve, so between frames a resolve costs nothing until
// the canvas is drawn into, and every resolve sees the latest drawing.
#include <cstdint>

#include "velumo/graphics/opengl/RenderTarget.h"

namespace velumo {

// the canvas's framebuffer, by the names and size the canvas keeps
struct FramebufferDescription {
    uint32_t id            = 0;
    uint32_t color_texture = 0; // a GL_TEXTURE_2D_MULTISAMPLE texture when msaa
    int32_t  width         = 0;
    int32_t  height        = 0;
    bool     msaa          = false;
};

// "UNSUPPORTED (...)" and the other texts of an incomplete framebuffer status
const char* framebuffer_status_text(uint32_t status);

struct OffscreenTarget {
    uint32_t     depth_stencil_renderbuffer = 0;
    RenderTarget resolved;
    bool         needs_resolve = true;

    // Builds or rebuilds the framebuffer: names are generated where they are
    // 0 and kept otherwise; the renderbuffer is replaced. The picture is
    // cleared to transparent black and GL_FRAMEBUFFER 0 is bound afterwards.
    // An incomplete framebuffer is logged and kept.
    void create(FramebufferDescription& framebuffer, uint32_t internal_format, int samples);
    // the framebuffer to read the picture from single-sampled (blitting into
    // `resolved` when needed); the framebuffer itself without msaa
    uint32_t resolve(const FramebufferDescription& framebuffer);
    bool     is_resolved(const FramebufferDescription& framebuffer) const;
    // the resolve texture and framebuffer, then the renderbuffer
    void destroy();
};

} // namespace velumo
