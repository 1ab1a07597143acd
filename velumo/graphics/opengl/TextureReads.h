#pragma once
// TextureReads: the textures that the shapes waiting in a renderer's batch
// will sample when it is flushed, and the one door through which a change of
// any texture's contents passes first.
//
// A batching renderer binds its shapes' textures only when it flushes, so a
// texture that changed in between (an image's pixels uploaded again, the
// texture deleted and its name given out anew, an offscreen canvas drawn
// into or resolved again) would show its new contents under shapes drawn
// before the change. Whatever is about to change a texture calls
// OGL_texture_will_change first: every batch that waits with shapes reading
// it is flushed then, so each shape shows the texture as it was when the
// shape was drawn, as it would had it been flushed on its own. The doors are
// the GL writes themselves (an image texture's upload, any deletion, a
// canvas binding its framebuffer to draw, a resolve, a framebuffer rebuilt),
// not the image operations above them, so a new way of changing pixels
// passes one of them. Main thread, with the canvases' shared context current.
// The record and its registry are TextureReadSet's, keyed by the name.
#include <cstdint>
#include <functional>

#include "velumo/graphics/TextureReadSet.h"

namespace velumo {

class TextureReads : public TextureReadSet {
public:
    // `flush` draws the waiting batch; it is called only through OGL_texture_will_change
    explicit TextureReads(std::function<void()> flush);
};

// Flushes every batch whose waiting shapes read `texture`, each forgetting its reads before it is drawn (so a
// flush that changes another texture in turn ends); nothing for 0.
void OGL_texture_will_change(uint32_t texture);

} // namespace velumo
