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
    if (texture == 0 || (!textures.empty() && textures.back() == texture) || reads(texture)) return;
    textures.push_back(texture);
}

bool TextureReads::reads(uint32_t texture) const {
    return std::find(textures.begin(), textures.end(), texture) != textures.end();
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
