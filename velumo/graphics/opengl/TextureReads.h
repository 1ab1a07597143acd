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
#include <cstdint>
#include <functional>
#include <vector>

namespace velumo {

class TextureReads {
public:
    // `flush` draws the waiting batch; it is called only through OGL_texture_will_change
    explicit TextureReads(std::function<void()> flush);
    ~TextureReads();
    TextureReads(const TextureReads&)            = delete;
    TextureReads& operator=(const TextureReads&) = delete;

    // a waiting shape samples `texture` (0: none)
    void note(uint32_t texture);
    // the batch is drawn: no waiting shape reads anything
    void forget();
    bool reads(uint32_t texture) const;

private:
    friend void OGL_texture_will_change(uint32_t texture);
    // A batch may read thousands of textures (a sprite sheet of separate images), each noted once per shape and
    // looked up at every texture change, and it is forgotten at every flush: an open-addressed table whose
    // entries count only while they carry the current generation, so noting and looking up take constant time,
    // forgetting takes none, and a frame allocates nothing once the table has grown to the batch.
    struct Slot {
        uint32_t texture    = 0;
        uint32_t generation = 0;
    };
    // the slot holding `texture`, or the free one where it would go
    size_t find(uint32_t texture) const;
    void   grow();

    std::function<void()> flush_batch;
    std::vector<Slot>     slots; // a power of two long, at most half of them of this generation
    uint32_t              generation = 1;
    size_t                count      = 0; // slots of this generation
    uint32_t              last       = 0; // the texture noted last (shapes in a row often share one)
};

// Flushes every batch whose waiting shapes read `texture`, each forgetting its reads before it is drawn (so a
// flush that changes another texture in turn ends); nothing for 0.
void OGL_texture_will_change(uint32_t texture);

} // namespace velumo
