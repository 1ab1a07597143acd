// Reading and writing a 2-D renderer's targets: see RenderTargetPixels.h.
//
// SDL reads and draws into the current target only, so each call makes
// `target` current and sets back the one it found. SDL reports a target
// whose format its driver lacks by the stand-in it draws into; set back, the
// stand-in is that same target. The write draws a texture of the pixels
// with blending off, so that one path serves the window and every target
// format.
#include "velumo/platform/RenderTargetPixels.h"

#include <SDL2/SDL.h>

#include "velumo/platform/PlatformSurface.h"
#include "velumo/platform/X11Extras.h"

namespace velumo::platform {

namespace {

// Makes `target` current for its lifetime.
class TargetSwitch {
public:
    TargetSwitch(SDL_Renderer* renderer, SDL_Texture* target)
        : renderer_(renderer), previous_(SDL_GetRenderTarget(renderer)) {
        switched_ = previous_ != target;
        ok_       = !switched_ || SDL_SetRenderTarget(renderer, target) == 0;
    }
    ~TargetSwitch() {
        if (switched_) SDL_SetRenderTarget(renderer_, previous_);
    }
    TargetSwitch(const TargetSwitch&)            = delete;
    TargetSwitch& operator=(const TargetSwitch&) = delete;
    bool ok() const { return ok_; }

private:
    SDL_Renderer* renderer_;
    SDL_Texture*  previous_;
    bool          switched_ = false;
    bool          ok_       = false;
};

bool pixel_request_valid(SDL_Renderer* renderer, PixelRect rect, const void* pixels, int stride) {
    if (renderer == nullptr || pixels == nullptr || rect.w <= 0 || rect.h <= 0 || stride < rect.w) {
        SDL_SetError("invalid pixel transfer request");
        return false;
    }
    return true;
}

// the viewport's corner in the target's pixels, and the renderer's scale of drawing coordinates to pixels
struct ViewportPlace {
    float x = 0.0f, y = 0.0f, scale_x = 1.0f, scale_y = 1.0f;
};

ViewportPlace viewport_place(SDL_Renderer* renderer) {
    ViewportPlace place;
    SDL_RenderGetScale(renderer, &place.scale_x, &place.scale_y);
    if (!(place.scale_x > 0.0f)) place.scale_x = 1.0f;
    if (!(place.scale_y > 0.0f)) place.scale_y = 1.0f;
    SDL_Rect viewport{};
    SDL_RenderGetViewport(renderer, &viewport);
    place.x = static_cast<float>(viewport.x) * place.scale_x;
    place.y = static_cast<float>(viewport.y) * place.scale_y;
    return place;
}

bool draws_into_driver_buffers(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
}

// The current target, the window, gets its buffers' size now: Mesa gives it them in every read (a drawing does only
// when some state of the drawing has changed), so one pixel is read, at the corner GL counts rows from (the bottom
// left; SDL counts them from the top with the height it last heard), which lies in buffers of any size.
void size_window_buffers(SDL_Renderer* renderer) {
    int w = 0, h = 0;
    if (!draws_into_driver_buffers(renderer) || SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        return;
    }
    const SDL_Rect corner{0, h - 1, 1, 1};
    uint32_t       pixel = 0;
    SDL_RenderReadPixels(renderer, &corner, PIXELFORMAT_ABGR8888, &pixel, 4);
}

} // namespace

bool window_buffers_size(Renderer* renderer, int& w, int& h) {
    SDL_Window* const window = renderer != nullptr ? SDL_RenderGetWindow(renderer) : nullptr;
    if (window == nullptr || !draws_into_driver_buffers(renderer)) return false;
    {
        TargetSwitch switched(renderer, nullptr);
        if (!switched.ok()) return false;
        size_window_buffers(renderer);
    }
    return window_size_on_server(window, w, h);
}

bool read_render_target(Renderer* renderer, Texture* target, PixelRect rect, uint32_t* pixels, int stride) {
    if (!pixel_request_valid(renderer, rect, pixels, stride)) return false;
    TargetSwitch switched(renderer, target);
    if (!switched.ok()) return false;
    if (target == nullptr) size_window_buffers(renderer);
    const ViewportPlace place = viewport_place(renderer);
    const SDL_Rect      area{static_cast<int>(place.x) + rect.x, static_cast<int>(place.y) + rect.y, rect.w, rect.h};
    return SDL_RenderReadPixels(renderer, &area, PIXELFORMAT_ABGR8888, pixels, stride * 4) == 0;
}

bool write_render_target(Renderer* renderer, Texture* target, PixelRect rect, const uint32_t* pixels, int stride) {
    if (!pixel_request_valid(renderer, rect, pixels, stride)) return false;
    SDL_Texture* source =
        SDL_CreateTexture(renderer, PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, rect.w, rect.h);
    if (source == nullptr) return false;
    bool done = SDL_UpdateTexture(source, nullptr, pixels, stride * 4) == 0 &&
                SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE) == 0 &&
                SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest) == 0;
    if (done) {
        TargetSwitch switched(renderer, target);
        const ViewportPlace place = viewport_place(renderer);
        // drawing coordinates run from the viewport's corner, in pixels over the scale
        const SDL_FRect to{static_cast<float>(rect.x) / place.scale_x, static_cast<float>(rect.y) / place.scale_y,
                           static_cast<float>(rect.w) / place.scale_x, static_cast<float>(rect.h) / place.scale_y};
        done = switched.ok() && SDL_RenderCopyF(renderer, source, nullptr, &to) == 0;
    }
    // SDL draws what it queued with the texture before the texture goes
    SDL_DestroyTexture(source);
    return done;
}

} // namespace velumo::platform
