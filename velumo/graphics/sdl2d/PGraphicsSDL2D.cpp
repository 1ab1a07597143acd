// PGraphicsSDL2D: render targets, background clears and the texture hooks
// of the SDL 2D back end.
//
// A clear (`background`) is drawn in order: PGraphics draws the shapes
// waiting in the batch first, then the SDL renderer's current target is
// cleared.
#include "velumo/graphics/sdl2d/PGraphicsSDL2D.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/graphics/BuiltinGlyphs.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/sdl2d/TextureCacheSDL2D.h"
#include "velumo/graphics/sdl2d/TextureReadsSDL2D.h"
#include "velumo/graphics/sdl2d/UShapeRendererSDL2D.h"

namespace velumo {

namespace {
uint8_t channel_byte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// the live SDL 2-D canvases (main thread only): an image's pixels uploaded through one reach every canvas whose
// cache holds a texture of it
std::vector<PGraphicsSDL2D*>& live_canvases() {
    static std::vector<PGraphicsSDL2D*> canvases;
    return canvases;
}

// the image's pixels into the cache's texture of it, when that is the image's size
bool upload_into(TextureCacheSDL2D& cache, const PImage* image) {
    SDL_Texture* texture = cache.texture_from(image);
    if (texture == nullptr) return false;
    SDL2D_texture_will_change(texture);
    texture = cache.texture_from(image); // that flush may have dropped queued textures
    int w = 0, h = 0;
    if (texture == nullptr || SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0 ||
        w != static_cast<int>(image->width) || h != static_cast<int>(image->height)) {
        return false;
    }
    cache.find_and_touch(image->texture_id);
    return SDL_UpdateTexture(texture, nullptr, image->pixels, w * 4) == 0;
}
} // namespace

PGraphicsSDL2D::PGraphicsSDL2D(SDL_Renderer* renderer_, bool offscreen)
    : PImage(), PGraphics(true), renderer(renderer_), texture_cache(new TextureCacheSDL2D(renderer_)) {
    render_to_offscreen = offscreen;
    flip_y              = false; // an SDL render target is top-down, unlike an OpenGL framebuffer
    builtin_glyph_image = build_builtin_glyph_atlas(); // text without a font; no box or sphere meshes in 2-D
    live_canvases().push_back(this);
}

PGraphicsSDL2D::~PGraphicsSDL2D() {
    std::vector<PGraphicsSDL2D*>& canvases = live_canvases();
    canvases.erase(std::remove(canvases.begin(), canvases.end(), this), canvases.end());
    delete shape_renderer;
    shape_renderer = nullptr;
    drop_render_target();
    // the atlas's texture goes with this canvas's cache: its id means nothing to the canvas that is `g`
    if (builtin_glyph_image) builtin_glyph_image->texture_id = -1;
    delete texture_cache;
    texture_cache = nullptr;
}

void PGraphicsSDL2D::init(PackedColor*, int w, int h, bool) {
    width              = static_cast<float>(w);
    height             = static_cast<float>(h);
    framebuffer_width  = w;
    framebuffer_height = h;
    console("PGraphicsSDL2D initialized with size: ", w, "x", h);
    delete shape_renderer;
    shape_renderer = new UShapeRendererSDL2D(this, renderer, texture_cache, [this] { flush(); }, [this] {
        note_window_drawn();
        note_buffers_used();
    });
    // the renderer made its buffers with the window, at the size it had then
    note_buffers_used();
    if (render_to_offscreen && !make_render_target(w, h)) drop_render_target();
}

bool PGraphicsSDL2D::make_render_target(int w, int h) {
    SDL_Texture* const fresh =
        renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, w, h)
                            : nullptr;
    if (fresh == nullptr) {
        error("PGraphicsSDL2D: failed to create render target texture (", w, "x", h,
              "): ", renderer != nullptr ? SDL_GetError() : "no renderer");
        return false;
    }
    drop_render_target();
    render_target = fresh;
    SDL_SetTextureBlendMode(render_target, SDL_BLENDMODE_BLEND);
    console("PGraphicsSDL2D: render target texture created (", w, "x", h, ")");
    return true;
}

void PGraphicsSDL2D::drop_render_target() {
    if (render_target == nullptr) return;
    SDL2D_texture_will_change(render_target);
    SDL_DestroyTexture(render_target);
    render_target = nullptr;
}

// As on the OpenGL canvas, an offscreen canvas resized starts a new picture at the new size (cleared here, not
// scaled), and its pixel array waits for the next loadPixels. A canvas resized while it is drawn goes on drawing
// into its new target.
void PGraphicsSDL2D::resize(int w, int h, PGraphics* graphics) {
    if (!render_to_offscreen) {
        PImage::resize(w, h, graphics);
        return;
    }
    if (w < 1 || h < 1) {
        error("'", "resize", "' :: ", "invalid size for resize: ", w, " x ", h);
        return;
    }
    flush(); // what waits is drawn at the old size
    if (!make_render_target(w, h)) return; // the canvas keeps its size and picture
    width              = static_cast<float>(w);
    height             = static_cast<float>(h);
    framebuffer_width  = w;
    framebuffer_height = h;
    SDL_Texture* const before = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, render_target);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_SetRenderTarget(renderer, drawing_ ? render_target : before);
}

void PGraphicsSDL2D::beginDraw() {
    if (render_to_offscreen && render_target != nullptr) SDL_SetRenderTarget(renderer, render_target);
    note_window_drawn();
    drawing_ = true;
    PGraphics::beginDraw();
}

void PGraphicsSDL2D::endDraw() {
    PGraphics::endDraw();
    drawing_ = false;
    // the frame goes to the present, after which the buffers take the window's size anew at their next use
    if (!render_to_offscreen) buffers_width_ = buffers_height_ = 0;
    if (render_to_offscreen && render_target != nullptr) SDL_SetRenderTarget(renderer, nullptr);
}

bool PGraphicsSDL2D::own_target(SDL_Texture*& target) const {
    target = render_to_offscreen ? render_target : nullptr;
    return !render_to_offscreen || render_target != nullptr;
}

// An offscreen canvas's clears and batches go into its render target, a texture other canvases may be waiting to
// show. (Named by the canvas, not asked of SDL: SDL reports the texture it draws into, which for a format the
// driver lacks is a stand-in of its own.) A batch is drawn into this canvas's own target whichever is current,
// since a flush may come while another canvas is being drawn: a read-back, or a texture change under waiting shapes.
void PGraphicsSDL2D::flush() {
    auto* batch = dynamic_cast<UShapeRendererSDL2D*>(shape_renderer);
    if (render_to_offscreen && batch != nullptr && !batch->shapes.empty()) SDL2D_texture_will_change(render_target);
    SDL_Texture* own = nullptr;
    if (renderer == nullptr || !own_target(own)) {
        PGraphics::flush();
        return;
    }
    SDL_Texture* const current = SDL_GetRenderTarget(renderer);
    if (current != own) SDL_SetRenderTarget(renderer, own);
    PGraphics::flush();
    if (current != own) SDL_SetRenderTarget(renderer, current);
}

// A window resized within the frame (the sketch's own set_window_size, not yet heard) gets new buffers from the
// driver: what is drawn after the change, a clear or a shape, is drawn into them, and a read there gives it.
void PGraphicsSDL2D::note_window_drawn() {
    int w = 0, h = 0;
    if (render_to_offscreen || !window_drawable_size(w, h)) return;
    drawn_output_width_  = w;
    drawn_output_height_ = h;
}

void PGraphicsSDL2D::clear_surface(float r, float g, float b, float a) {
    if (renderer == nullptr) return;
    if (render_to_offscreen) SDL2D_texture_will_change(render_target);
    note_window_drawn();
    note_buffers_used();
    SDL_SetRenderDrawColor(renderer, channel_byte(r), channel_byte(g), channel_byte(b), channel_byte(a));
    SDL_RenderClear(renderer);
}

// the shapes collected so far keep the mode they were drawn in
void PGraphicsSDL2D::blendMode(int mode) {
    if (mode != get_blend_mode()) flush();
    blend_mode = mode;
}

int32_t PGraphicsSDL2D::ensure_cached(PImage* image) {
    const int32_t id = cache_entry(image);
    if (id > 0) follow_filter(image, id);
    return id;
}

int32_t PGraphicsSDL2D::cache_entry(PImage* image) {
    auto* offscreen = dynamic_cast<PGraphicsSDL2D*>(image);
    if (offscreen != nullptr && offscreen->render_target != nullptr) {
        SDL_Texture** cached = texture_cache->find_and_touch(offscreen->texture_id);
        if (cached != nullptr && *cached == offscreen->render_target) return offscreen->texture_id;
        // a canvas resized since has a new target: its entry is lent, so it is only pointed at the new one
        if (cached != nullptr && texture_cache->external_ids.count(offscreen->texture_id) != 0) {
            *cached = offscreen->render_target;
            return offscreen->texture_id;
        }
        offscreen->texture_id = -1;
        return texture_cache->register_external(offscreen, offscreen->render_target);
    }
    return texture_cache->add(image, true);
}

// A texture's scale mode is read when SDL draws with it, so the shapes waiting with the texture are drawn first,
// and SDL's own queue with them: each keeps the filter it was drawn with, as on the OpenGL canvas.
void PGraphicsSDL2D::follow_filter(const PImage* image, int32_t id) {
    SDL_Texture** cached = texture_cache->find_and_touch(id);
    if (cached == nullptr || *cached == nullptr) return;
    const SDL_ScaleMode wanted = image->texture_filter_mode == NEAREST ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    SDL_ScaleMode       now    = SDL_ScaleModeNearest;
    if (SDL_GetTextureScaleMode(*cached, &now) == 0 && now == wanted) return;
    SDL2D_texture_will_change(*cached);
    cached = texture_cache->find_and_touch(id); // that flush may have dropped queued textures
    if (cached == nullptr || *cached == nullptr) return;
    SDL_RenderFlush(renderer);
    SDL_SetTextureScaleMode(*cached, wanted);
}

void PGraphicsSDL2D::texture_filter(int filter) {
    PImage* image = current_texture;
    if (image == nullptr) return;
    if (filter != NEAREST && filter != LINEAR && filter != MIPMAP) {
        error("'", "texture_filter", "' :: ", "unknown texture filter type");
        return;
    }
    image->texture_filter_mode = filter;
    if (texture_cache != nullptr) ensure_cached(image);
}

void PGraphicsSDL2D::texture(PImage* image) {
    PGraphics::texture(image);
    if (texture_cache != nullptr && image != nullptr) ensure_cached(image);
}

std::string PGraphicsSDL2D::name() {
    return render_to_offscreen ? "PGraphicsSDL2D (offscreen)" : "PGraphicsSDL2D";
}

int PGraphicsSDL2D::texture_update_and_bind(PImage* image) {
    if (texture_cache == nullptr || image == nullptr) return 0;
    return ensure_cached(image);
}

// Each canvas keeps its own textures, and the image's pixels are uploaded through `g` whichever canvas drew it: every
// live canvas's texture of the image takes them (an offscreen canvas's showed the first upload for ever).
bool PGraphicsSDL2D::upload_image_pixels(PImage* image) {
    if (image == nullptr || image->texture_id == -1 || image->pixels == nullptr) return false;
    bool uploaded = false;
    for (size_t i = 0; i < live_canvases().size(); ++i) {
        TextureCacheSDL2D* const cache = live_canvases()[i]->texture_cache;
        if (cache != nullptr && upload_into(*cache, image)) uploaded = true;
    }
    return uploaded;
}

void PGraphicsSDL2D::upload_texture(PImage* image, const PackedColor*, int, int, int, int) {
    upload_image_pixels(image);
}

void PGraphicsSDL2D::release_texture(PImage* image) {
    if (image == nullptr || image->texture_id == -1) return;
    if (texture_cache != nullptr) texture_cache->remove(image->texture_id);
    image->texture_id = -1;
}

void PGraphicsSDL2D::delete_texture(int texture_id) {
    if (texture_id == -1 || texture_cache == nullptr) return;
    texture_cache->remove(texture_id);
}

} // namespace velumo
