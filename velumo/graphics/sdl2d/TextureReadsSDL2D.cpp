#include "velumo/graphics/sdl2d/TextureReadsSDL2D.h"

#include <algorithm>
#include <utility>

namespace velumo {

namespace {

// every live TextureReadsSDL2D, in the order they were made; never destroyed, since a canvas held in a static
// may be ended after every static of this file
std::vector<TextureReadsSDL2D*>& all_reads() {
    static auto* all = new std::vector<TextureReadsSDL2D*>();
    return *all;
}

} // namespace

TextureReadsSDL2D::TextureReadsSDL2D(std::function<void()> flush) : flush_batch(std::move(flush)) {
    all_reads().push_back(this);
}

TextureReadsSDL2D::~TextureReadsSDL2D() {
    auto& all = all_reads();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TextureReadsSDL2D::note(SDL_Texture* texture) {
    if (texture == nullptr || (!textures.empty() && textures.back() == texture) || reads(texture)) return;
    textures.push_back(texture);
}

bool TextureReadsSDL2D::reads(const SDL_Texture* texture) const {
    return std::find(textures.begin(), textures.end(), texture) != textures.end();
}

void SDL2D_texture_will_change(const SDL_Texture* texture) {
    if (texture == nullptr) return;
    auto& all = all_reads();
    for (size_t i = 0; i < all.size(); ++i) {
        TextureReadsSDL2D* reads = all[i];
        if (!reads->reads(texture)) continue;
        reads->forget();
        if (reads->flush_batch) reads->flush_batch();
    }
}

} // namespace velumo
