#pragma once
// The framework's blend modes on SDL's 2-D renderer.
//
// Each mode is first asked for as the composition the OpenGL canvas uses
// (SDL's OpenGL renderer takes those, but for a minimum or maximum); a
// renderer that refuses it (SDL's software renderer takes only SDL's
// built-in modes) gets the nearest built-in one: ADD, MULTIPLY and
// MULTIPLY_ALPHA keep their formula there, while SUBTRACT, LIGHTEST,
// DARKEST, SCREEN and EXCLUSION have no built-in match and draw as BLEND,
// with one warning per mode a process.

struct SDL_Renderer;
struct SDL_Texture;

namespace velumo {

// Sets the mode for untextured drawing (and `texture`'s, when not null) on `renderer`.
void SDL2D_apply_blend_mode(SDL_Renderer* renderer, SDL_Texture* texture, int mode);

} // namespace velumo
