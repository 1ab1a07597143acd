// The framework's blend modes on SDL's 2-D renderer: the composition the
// OpenGL canvas draws with, else the nearest mode SDL has built in.
#include "velumo/graphics/sdl2d/BlendModeSDL2D.h"

#include <SDL2/SDL.h>

#include <array>

#include "velumo/core/Logging.h"
#include "velumo/graphics/GraphicsConstants.h"

namespace velumo {

namespace {

struct SdlBlend {
    SDL_BlendMode exact;    // as the OpenGL canvas blends
    SDL_BlendMode fallback; // SDL's built-in mode nearest to it
};

// Alpha adds as on the OpenGL canvas, except where the colour's operation is not an addition: SDL's OpenGL
// renderer takes only one operation for both, so there the alpha of what is under stays (SUBTRACT) or the
// greater or lesser alpha wins (LIGHTEST, DARKEST).
SDL_BlendMode compose(SDL_BlendFactor source, SDL_BlendFactor destination, SDL_BlendOperation operation,
                      SDL_BlendFactor source_alpha = SDL_BLENDFACTOR_ONE,
                      SDL_BlendFactor destination_alpha = SDL_BLENDFACTOR_ONE) {
    if (operation == SDL_BLENDOPERATION_REV_SUBTRACT) source_alpha = SDL_BLENDFACTOR_ZERO;
    return SDL_ComposeCustomBlendMode(source, destination, operation, source_alpha, destination_alpha, operation);
}

SdlBlend sdl_blend(int mode) {
    switch (mode) {
        case ADD:
            return {compose(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD),
                    SDL_BLENDMODE_ADD};
        case SUBTRACT:
            return {compose(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_REV_SUBTRACT),
                    SDL_BLENDMODE_BLEND};
        case LIGHTEST:
            return {compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_MAXIMUM),
                    SDL_BLENDMODE_BLEND};
        case DARKEST:
            return {compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_MINIMUM),
                    SDL_BLENDMODE_BLEND};
        case MULTIPLY:
            return {compose(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_COLOR, SDL_BLENDOPERATION_ADD),
                    SDL_BLENDMODE_MOD};
        case SCREEN:
            return {compose(SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD),
                    SDL_BLENDMODE_BLEND};
        case EXCLUSION:
            return {compose(SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
                            SDL_BLENDOPERATION_ADD),
                    SDL_BLENDMODE_BLEND};
        case MULTIPLY_ALPHA:
            return {compose(SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA),
                    SDL_BLENDMODE_MUL};
        default: break;
    }
    // REPLACE and the per-pixel modes, which the OpenGL canvas draws as REPLACE
    if (mode >= REPLACE && mode <= BURN) return {SDL_BLENDMODE_NONE, SDL_BLENDMODE_NONE};
    return {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_BLEND}; // BLEND and unknown values
}

const char* mode_name(int mode) {
    switch (mode) {
        case SUBTRACT: return "SUBTRACT";
        case LIGHTEST: return "LIGHTEST";
        case DARKEST: return "DARKEST";
        case SCREEN: return "SCREEN";
        case EXCLUSION: return "EXCLUSION";
        default: return "this mode";
    }
}

// one warning per mode a process; main thread only, as drawing is
std::array<bool, MULTIPLY_ALPHA - BLEND + 1> warned{};

// only a mode drawn as BLEND is told: SDL's built-in ADD, MOD and MUL give the colours the composition would
void warn_fallback(SDL_Renderer* renderer, int mode, SDL_BlendMode fallback) {
    if (fallback != SDL_BLENDMODE_BLEND || mode <= BLEND || mode > MULTIPLY_ALPHA) return;
    if (warned[static_cast<size_t>(mode - BLEND)]) return;
    warned[static_cast<size_t>(mode - BLEND)] = true;
    SDL_RendererInfo info{};
    const char*      name = SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "this";
    warning("'blendMode' :: SDL's ", name, " renderer cannot blend as ", mode_name(mode), " does: drawn as BLEND");
}

} // namespace

void SDL2D_apply_blend_mode(SDL_Renderer* renderer, SDL_Texture* texture, int mode) {
    if (renderer == nullptr) return;
    const SdlBlend blend = sdl_blend(mode);
    if (SDL_SetRenderDrawBlendMode(renderer, blend.exact) != 0) {
        warn_fallback(renderer, mode, blend.fallback);
        SDL_SetRenderDrawBlendMode(renderer, blend.fallback);
    }
    if (texture != nullptr && SDL_SetTextureBlendMode(texture, blend.exact) != 0) {
        warn_fallback(renderer, mode, blend.fallback);
        SDL_SetTextureBlendMode(texture, blend.fallback);
    }
}

} // namespace velumo
