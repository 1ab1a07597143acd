#pragma once
// RenderTarget: a single-sample RGBA8 colour texture with a framebuffer
// around it, the target of MSAA resolves, scaled reads and copies within one
// canvas.
//
// ensure() rebuilds only when the size changes, so a target made once per
// canvas is reused frame after frame. The colour format is always RGBA8,
// whatever the canvas's own format: what lands here is for reading and
// presenting, not for further high-range drawing. The owner deletes it with
// destroy() while its context is current.
#include <cstdint>

namespace velumo {

struct RenderTarget {
    uint32_t framebuffer = 0; // 0 = not created
    uint32_t texture     = 0;
    int32_t  width       = 0;
    int32_t  height      = 0;

    // (re)creates the texture and framebuffer at the size unless they already
    // exist at it; a rebuilt target is left bound as GL_FRAMEBUFFER
    void ensure(int width, int height);
    // the texture (dropped from the texture cache), then the framebuffer
    void destroy();
    bool exists_at(int w, int h) const { return framebuffer != 0 && width == w && height == h; }
};

} // namespace velumo
