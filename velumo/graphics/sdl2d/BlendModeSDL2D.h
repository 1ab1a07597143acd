#pragma once
// The framework's blend modes on SDL's 2-D renderer.
//
// Each mode is first asked for as the OpenGL canvas blends it, colour and
// alpha (SDL's OpenGL ES 2 renderer takes that for all but LIGHTEST and
// DARKEST, as SDL has no minimum or maximum here). A renderer that refuses
// it gets the nearest it takes: SDL's OpenGL renderer takes one operation
// for colour and alpha, so SUBTRACT keeps the alpha under it; SDL's software
// renderer takes only SDL's built-in modes, whose ADD, MOD and MUL give
// ADD's, MULTIPLY's and MULTIPLY_ALPHA's colours but keep the alpha under,
// while SUBTRACT, LIGHTEST, DARKEST, SCREEN and EXCLUSION draw as BLEND.
// One warning per mode a window's renderer (a sketch has one) says so: for
// a mode drawn as BLEND at once, for one whose alpha alone differs when it
// is first drawn into an offscreen canvas (the window holds no alpha).

struct SDL_Renderer;
struct SDL_Texture;

namespace velumo {

// Sets the mode for untextured drawing (and `texture`'s, when not null) on `renderer`.
void SDL2D_apply_blend_mode(SDL_Renderer* renderer, SDL_Texture* texture, int mode);

} // namespace velumo
