#pragma once
// TextureReadsSDL2D: the SDL textures that the shapes waiting in an SDL 2-D
// canvas's batch will draw with, and the one door through which a change of
// any SDL texture passes first.
//
// The canvas hands its shapes to SDL only when it flushes, and SDL reads a
// texture when it draws it, so a texture changed in between (its pixels
// uploaded again, the texture destroyed by a resize or by the cache making
// room, an offscreen canvas's render target cleared or drawn into) would
// show its new state, or nothing, under shapes drawn before the change.
// Whatever is about to change an SDL texture calls SDL2D_texture_will_change
// first: every canvas whose waiting shapes read it is drawn then, so each
// shape shows the texture as it was when the shape was drawn. The doors are
// the SDL calls themselves (update, destroy, drawing into a target), so a
// new way of changing a texture passes one of them. Main thread only.
// The record and its registry are TextureReadSet's, keyed by the address.
#include <cstdint>
#include <functional>

#include "velumo/graphics/TextureReadSet.h"

struct SDL_Texture;

namespace velumo {

class TextureReadsSDL2D : private TextureReadSet {
public:
    // `flush` draws the waiting batch into its canvas; it is called only through SDL2D_texture_will_change
    explicit TextureReadsSDL2D(std::function<void()> flush);

    // a waiting shape draws with `texture` (null: none)
    void note(const SDL_Texture* texture) { TextureReadSet::note(reinterpret_cast<uintptr_t>(texture)); }
    // the batch is drawn: no waiting shape reads anything
    using TextureReadSet::forget;
    bool reads(const SDL_Texture* texture) const { return TextureReadSet::reads(reinterpret_cast<uintptr_t>(texture)); }
};

// Draws every batch whose waiting shapes read `texture`, each forgetting its reads before it is drawn (so a flush
// that changes another texture in turn ends); nothing for null.
void SDL2D_texture_will_change(const SDL_Texture* texture);

} // namespace velumo
