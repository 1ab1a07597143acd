#include "velumo/graphics/opengl/TextureReads.h"

#include <algorithm>
#include <utility>

namespace velumo {

namespace {

// every live TextureReads, in the order they were made; never destroyed, since a canvas held in a static may be
// ended after every static of this file
std::vector<TextureReads*>& all_reads() {
    static auto* all = new std::vector<TextureReads*>();
    return *all;
}

} // namespace

TextureReads::TextureReads(std::function<void()> flush) : flush_batch(std::move(flush)) {
    all_reads().push_back(this);
}

TextureReads::~TextureReads() {
    auto& all = all_reads();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TextureReads::note(uint32_t texture) {
    if (texture == 0 || texture == last) return;
    last = texture;
    if ((count + 1) * 2 > slots.size()) grow();
    Slot& slot = slots[find(texture)];
    if (slot.generation == generation) return; // noted before
    slot = {texture, generation};
    ++count;
}

bool TextureReads::reads(uint32_t texture) const {
    if (texture == 0 || count == 0) return false;
    const Slot& slot = slots[find(texture)];
    return slot.generation == generation;
}

void TextureReads::forget() {
    count = 0;
    last  = 0;
    if (++generation == 0) {
        // the generations went round: a slot left from the last time this one was current would count again
        std::fill(slots.begin(), slots.end(), Slot{});
        generation = 1;
    }
}

size_t TextureReads::find(uint32_t texture) const {
    const size_t mask = slots.size() - 1;
    // multiplying by an odd constant spreads consecutive names, as GL gives them out, over distinct slots
    size_t at = static_cast<size_t>(texture * 2654435761u) & mask;
    while (slots[at].generation == generation && slots[at].texture != texture) at = (at + 1) & mask;
    return at;
}

void TextureReads::grow() {
    std::vector<Slot> old = std::move(slots);
    slots.assign(std::max<size_t>(16, old.size() * 2), Slot{});
    for (const Slot& slot : old) {
        if (slot.generation == generation) slots[find(slot.texture)] = slot;
    }
}

void OGL_texture_will_change(uint32_t texture) {
    if (texture == 0) return;
    auto& all = all_reads();
    // by index: a flush neither makes nor ends a renderer, but the loop does not rely on it
    for (size_t i = 0; i < all.size(); ++i) {
        TextureReads* reads = all[i];
        if (!reads->reads(texture)) continue;
        reads->forget();
        if (reads->flush_batch) reads->flush_batch();
    }
}

} // namespace velumo
