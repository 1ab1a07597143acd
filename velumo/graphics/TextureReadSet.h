#pragma once
// TextureReadSet: the textures that the shapes waiting in one batching
// renderer's batch will read when it is flushed, and the registry through
// which a change of a texture flushes every batch that reads it first.
//
// A batching renderer hands its shapes' textures over only when it flushes,
// so a texture that changed in between would show its new contents (or
// nothing) under shapes drawn before the change. Each renderer kind keeps
// one Registry (registry_of<Kind>) and one door in front of every write to
// its textures (the OpenGL renderer's and the 2-D back end's), a thin call
// of Registry::will_change; this file is what they share. A texture is a
// key of its renderer's kind (a GL name, the address of a back end's texture
// handle), 0 meaning none. Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

namespace velumo {

class TextureReadSet {
public:
    // every live set of one renderer kind, in the order they were made; a change flushes that kind's batches only
    class Registry {
    public:
        // Flushes every batch whose waiting shapes read `texture`, each forgetting its reads before it is drawn
        // (so a flush that changes another texture in turn ends); nothing for 0.
        void will_change(uintptr_t texture);

    private:
        friend class TextureReadSet;
        std::vector<TextureReadSet*> live;
    };

    // the registry of one renderer kind, named by a type of its own; never destroyed, since a canvas held in a
    // static may be ended after every other static
    template <typename Kind>
    static Registry& registry_of() {
        static auto* registry = new Registry();
        return *registry;
    }

    // `flush` draws the waiting batch; it is called only through the registry's will_change
    TextureReadSet(Registry& registry, std::function<void()> flush);
    ~TextureReadSet();
    TextureReadSet(const TextureReadSet&)            = delete;
    TextureReadSet& operator=(const TextureReadSet&) = delete;

    // a waiting shape reads `texture` (0: none)
    void note(uintptr_t texture);
    // the batch is drawn: no waiting shape reads anything
    void forget();
    bool reads(uintptr_t texture) const;

private:
    // A batch may read thousands of textures (a sprite sheet of separate images), each noted once per shape and
    // looked up at every texture change, and it is forgotten at every flush: an open-addressed table whose
    // entries count only while they carry the current generation, so noting and looking up take constant time,
    // forgetting takes none, and a frame allocates nothing once the table has grown to the batch.
    struct Slot {
        uintptr_t texture    = 0;
        uint32_t  generation = 0;
    };
    // the slot holding `texture`, or the free one where it would go
    size_t find(uintptr_t texture) const;
    void   grow();

    Registry&             registry;
    std::function<void()> flush_batch;
    std::vector<Slot>     slots;           // a power of two long, at most half of them of this generation
    unsigned              shift      = 64; // 64 less the bits of slots.size(): a hash's top bits pick the slot
    uint32_t              generation = 1;
    size_t                count      = 0; // slots of this generation
    uintptr_t             last       = 0; // the texture noted last (shapes in a row often share one)
};

} // namespace velumo
