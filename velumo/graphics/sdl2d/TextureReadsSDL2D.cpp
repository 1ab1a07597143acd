/*
 * Enters a canvas's flush in the registry kept for this type, and looks up changing textures there
 * by address.
 */
#include "velumo/graphics/sdl2d/TextureReadsSDL2D.h"

#include <utility>

namespace velumo {

TextureReadsSDL2D::TextureReadsSDL2D(std::function<void()> flush)
    : TextureReadSet(registry_of<TextureReadsSDL2D>(), std::move(flush)) {}

void SDL2D_texture_will_change(const SDL_Texture* texture) {
    TextureReadSet::registry_of<TextureReadsSDL2D>().will_change(reinterpret_cast<uintptr_t>(texture));
}

} // namespace velumo
