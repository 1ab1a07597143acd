#include "velumo/graphics/TextureReadSet.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace velumo {

TextureReadSet::TextureReadSet(Registry& registry_, std::function<void()> flush)
    : registry(registry_), flush_batch(std::move(flush)) {
    registry.live.push_back(this);
}

TextureReadSet::~TextureReadSet() {
    auto& live = registry.live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void TextureReadSet::note(uintptr_t texture) {
    if (texture == 0 || texture == last) return;
    last = texture;
    if ((count + 1) * 2 > slots.size()) grow();
    Slot& slot = slots[find(texture)];
    if (slot.generation == generation) return; // noted before
    slot = {texture, generation};
    ++count;
}

bool TextureReadSet::reads(uintptr_t texture) const {
    if (texture == 0 || count == 0) return false;
    const Slot& slot = slots[find(texture)];
    return slot.generation == generation;
}

void TextureReadSet::forget() {
    count = 0;
    last  = 0;
    if (++generation == 0) {
        // the generations went round: a slot left from the last time this one was current would count again
        std::fill(slots.begin(), slots.end(), Slot{});
        generation = 1;
    }
}

size_t TextureReadSet::find(uintptr_t texture) const {
    const size_t mask = slots.size() - 1;
    // Multiplying by an odd constant and keeping the product's top bits spreads over distinct slots both
    // consecutive names, as GL gives them out, and addresses, whose low bits alignment leaves zero: the
    // product's low bits would depend on the key's low bits alone.
    size_t at = static_cast<size_t>((static_cast<uint64_t>(texture) * 0x9e3779b97f4a7c15u) >> shift);
    while (slots[at].generation == generation && slots[at].texture != texture) at = (at + 1) & mask;
    return at;
}

void TextureReadSet::grow() {
    std::vector<Slot> old = std::move(slots);
    slots.assign(std::max<size_t>(16, old.size() * 2), Slot{});
    shift = 64 - static_cast<unsigned>(std::countr_zero(slots.size()));
    for (const Slot& slot : old) {
        if (slot.generation == generation) slots[find(slot.texture)] = slot;
    }
}

void TextureReadSet::Registry::will_change(uintptr_t texture) {
    if (texture == 0) return;
    // by index: a flush neither makes nor ends a renderer, but the loop does not rely on it
    for (size_t i = 0; i < live.size(); ++i) {
        TextureReadSet* reads = live[i];
        if (!reads->reads(texture)) continue;
        reads->forget();
        if (reads->flush_batch) reads->flush_batch();
    }
}

} // namespace velumo
