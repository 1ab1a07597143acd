// The framework's blend modes on SDL's 2-D renderer: the composition the
// OpenGL canvas draws with, else the nearest one the renderer takes.
#include "velumo/graphics/sdl2d/BlendModeSDL2D.h"

#include <SDL2/SDL.h>

#include <cstdint>

#include "velumo/core/Logging.h"
#include "velumo/graphics/GraphicsConstants.h"

namespace velumo {

namespace {

// the candidates for a mode, nearest first
struct SdlBlend {
    SDL_BlendMode exact;         // colour and alpha as the OpenGL canvas blends them
    SDL_BlendMode one_operation; // the colour as exact, the alpha through the colour's operation
    SDL_BlendMode builtin;       // SDL's built-in mode nearest to it
    const char*   alpha_otherwise; // what the alpha is when the colour is right but the alpha not
};

constexpr const char* ALPHA_KEPT = "the alpha under it kept";

// The OpenGL canvas adds the alpha (source ONE, destination `destination_alpha`) whatever the colour's operation.
// For a renderer that takes one operation for both, a subtraction keeps the alpha under (the most it can leave),
// a minimum or maximum the lesser or greater alpha.
SdlBlend compose(SDL_BlendFactor source, SDL_BlendFactor destination, SDL_BlendOperation operation,
                 SDL_BlendMode builtin, SDL_BlendFactor destination_alpha = SDL_BLENDFACTOR_ONE) {
    const SDL_BlendFactor one = SDL_BLENDFACTOR_ONE;
    SdlBlend blend{};
    blend.exact = SDL_ComposeCustomBlendMode(source, destination, operation, one, destination_alpha,
                                             SDL_BLENDOPERATION_ADD);
    const SDL_BlendFactor source_alpha = operation == SDL_BLENDOPERATION_REV_SUBTRACT ? SDL_BLENDFACTOR_ZERO : one;
    blend.one_operation = SDL_ComposeCustomBlendMode(source, destination, operation, source_alpha, destination_alpha,
                                                     operation);
    blend.builtin       = builtin;
    blend.alpha_otherwise = operation == SDL_BLENDOPERATION_MAXIMUM   ? "the greater alpha"
                            : operation == SDL_BLENDOPERATION_MINIMUM ? "the lesser alpha"
                                                                      : ALPHA_KEPT;
    return blend;
}

SdlBlend sdl_blend(int mode) {
    switch (mode) {
        case ADD:
            return compose(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD, SDL_BLENDMODE_ADD);
        case SUBTRACT:
            return compose(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_REV_SUBTRACT,
                           SDL_BLENDMODE_BLEND);
        case LIGHTEST:
            return compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_MAXIMUM, SDL_BLENDMODE_BLEND);
        case DARKEST:
            return compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_MINIMUM, SDL_BLENDMODE_BLEND);
        case MULTIPLY:
            return compose(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_COLOR, SDL_BLENDOPERATION_ADD, SDL_BLENDMODE_MOD);
        case SCREEN:
            return compose(SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                           SDL_BLENDMODE_BLEND);
        case EXCLUSION:
            return compose(SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
                           SDL_BLENDOPERATION_ADD, SDL_BLENDMODE_BLEND);
        case MULTIPLY_ALPHA:
            return compose(SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                           SDL_BLENDMODE_MUL, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA);
        default: break;
    }
    // REPLACE and the per-pixel modes, which the OpenGL canvas draws as REPLACE
    if (mode >= REPLACE && mode <= BURN) return {SDL_BLENDMODE_NONE, SDL_BLENDMODE_NONE, SDL_BLENDMODE_NONE, ""};
    return {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_BLEND, SDL_BLENDMODE_BLEND, ""}; // BLEND and unknown values
}

const char* mode_name(int mode) {
    switch (mode) {
        case ADD: return "ADD";
        case SUBTRACT: return "SUBTRACT";
        case LIGHTEST: return "LIGHTEST";
        case DARKEST: return "DARKEST";
        case MULTIPLY: return "MULTIPLY";
        case SCREEN: return "SCREEN";
        case EXCLUSION: return "EXCLUSION";
        case MULTIPLY_ALPHA: return "MULTIPLY_ALPHA";
        default: return "this mode";
    }
}

enum class Drawn { Exact, AlphaOtherwise, AsBlend };

// sets the first candidate `take` accepts
template <typename Take>
Drawn take_nearest(const SdlBlend& blend, Take take) {
    if (take(blend.exact)) return Drawn::Exact;
    if (blend.one_operation != blend.exact && take(blend.one_operation)) return Drawn::AlphaOtherwise;
    take(blend.builtin);
    return blend.builtin == SDL_BLENDMODE_BLEND ? Drawn::AsBlend : Drawn::AlphaOtherwise;
}

// The modes warned of, a bit each, kept with the renderer's window (SDL frees the value with it), so that the
// warnings go with the renderer they are about: a sketch has one. A renderer without a window keeps them for the
// process. Main thread only, as drawing is.
constexpr const char* WARNED_MODES = "velumo.blend_mode_warnings";
uintptr_t             windowless_warned_modes = 0;
static_assert(MULTIPLY_ALPHA - BLEND < 32, "a bit for each mode");

uintptr_t warned_modes(SDL_Renderer* renderer) {
    SDL_Window* const window = SDL_RenderGetWindow(renderer);
    return window != nullptr ? reinterpret_cast<uintptr_t>(SDL_GetWindowData(window, WARNED_MODES))
                             : windowless_warned_modes;
}

void set_warned_modes(SDL_Renderer* renderer, uintptr_t modes) {
    SDL_Window* const window = SDL_RenderGetWindow(renderer);
    if (window == nullptr) {
        windowless_warned_modes = modes;
        return;
    }
    SDL_SetWindowData(window, WARNED_MODES, reinterpret_cast<void*>(modes));
}

void warn_nearest(SDL_Renderer* renderer, int mode, const SdlBlend& blend, Drawn drawn) {
    if (drawn == Drawn::Exact || mode <= BLEND || mode > MULTIPLY_ALPHA) return;
    const uintptr_t bit = uintptr_t{1} << (mode - BLEND);
    if ((warned_modes(renderer) & bit) != 0) return;
    // the window holds no alpha: only an offscreen canvas shows an alpha that differs
    if (drawn == Drawn::AlphaOtherwise && SDL_GetRenderTarget(renderer) == nullptr) return;
    set_warned_modes(renderer, warned_modes(renderer) | bit);
    SDL_RendererInfo info{};
    const char*      name = SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "this";
    if (drawn == Drawn::AsBlend) {
        warning("'blendMode' :: SDL's ", name, " renderer cannot blend as ", mode_name(mode), " does: drawn as BLEND");
        return;
    }
    warning("'blendMode' :: SDL's ", name, " renderer cannot blend the alpha as ", mode_name(mode),
            " does: drawn with its colours and ", blend.alpha_otherwise);
}

} // namespace

void SDL2D_apply_blend_mode(SDL_Renderer* renderer, SDL_Texture* texture, int mode) {
    if (renderer == nullptr) return;
    const SdlBlend blend = sdl_blend(mode);
    warn_nearest(renderer, mode, blend, take_nearest(blend, [renderer](SDL_BlendMode candidate) {
                     return SDL_SetRenderDrawBlendMode(renderer, candidate) == 0;
                 }));
    if (texture == nullptr) return;
    warn_nearest(renderer, mode, blend, take_nearest(blend, [texture](SDL_BlendMode candidate) {
                     return SDL_SetTextureBlendMode(texture, candidate) == 0;
                 }));
}

} // namespace velumo
