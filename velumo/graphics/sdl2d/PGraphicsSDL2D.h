#pragma once
// The PGraphics of the SDL 2D back end: ties the drawing state to one SDL
// renderer, a texture cache of its own and, for offscreen graphics, a render
// target that drawing goes into between beginDraw and endDraw.
//
// An offscreen graphics drawn as an image on another SDL 2D graphics lends
// its render target to that graphics' cache as an external entry: nothing is
// copied, and only this object ever destroys the target.
#include <string>

#include "velumo/graphics/PGraphics.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace velumo {

class TextureCacheSDL2D;

class PGraphicsSDL2D : public PGraphics {
public:
    using PGraphics::background;
    using PGraphics::background_f;

    SDL_Renderer*      renderer      = nullptr; // not owned
    TextureCacheSDL2D* texture_cache = nullptr; // owned
    SDL_Texture*       render_target = nullptr; // owned; offscreen graphics only

    PGraphicsSDL2D(SDL_Renderer* renderer, bool render_to_offscreen);
    ~PGraphicsSDL2D() override;

    void        beginDraw() override;
    void        endDraw() override;
    void        flush() override;
    void        background_f(float r, float g, float b, float a) override;
    void        texture(PImage* image) override;
    std::string name() override;
    int         texture_update_and_bind(PImage* image) override;
    void        upload_texture(PImage* image, const PackedColor* pixel_data, int width, int height, int x,
                               int y) override;
    void        release_texture(PImage* image) override;
    void        delete_texture(int texture_id) override;
    void        init(PackedColor* pixel_data, int width, int height, bool owns) override;

    // re-uploads the image's whole pixel array into its cached texture
    bool upload_image_pixels(PImage* image);

private:
    int32_t ensure_cached(PImage* image);
    // flushes into this canvas's own target whichever target is current, and sets that one back
    void draw_waiting_shapes();
};

} // namespace velumo
