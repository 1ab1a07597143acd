#pragma once
// The PGraphics of the SDL 2D back end: ties the drawing state to one SDL
// renderer, a texture cache of its own and, for offscreen graphics, a render
// target that drawing goes into between beginDraw and endDraw.
//
// An offscreen graphics drawn as an image on another SDL 2D graphics lends
// its render target to that graphics' cache as an external entry: nothing is
// copied, and only this object ever destroys the target.
//
// The picture is read back and written from the pixel array through the
// target it is drawn into (the window for the main graphics), at the pixel
// size framebuffer_width x framebuffer_height; the operations on the image
// part (loadPixels, updatePixels, get, copy, filter, saveFrame) reach it
// through the hooks of PGraphicsSDL2DPixels.cpp. A resized offscreen
// graphics gets a new, cleared target of the new size, as on OpenGL.
#include <cstdint>
#include <string>
#include <vector>

#include "velumo/graphics/PGraphics.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace velumo {

class TextureCacheSDL2D;

class PGraphicsSDL2D : public PGraphics {
public:
    using PGraphics::background;

    SDL_Renderer*      renderer      = nullptr; // not owned
    TextureCacheSDL2D* texture_cache = nullptr; // owned
    SDL_Texture*       render_target = nullptr; // owned; offscreen graphics only

    PGraphicsSDL2D(SDL_Renderer* renderer, bool render_to_offscreen);
    ~PGraphicsSDL2D() override;

    void        beginDraw() override;
    void        endDraw() override;
    void        flush() override;
    void        clear_surface(float r, float g, float b, float a) override;
    void        blendMode(int mode) override;
    void        texture(PImage* image) override;
    // the current texture's filter: NEAREST samples the nearest texel; LINEAR, and MIPMAP (SDL makes no mipmaps),
    // filter linearly, as the OpenGL canvas magnifies
    void        texture_filter(int filter) override;
    std::string name() override;
    int         texture_update_and_bind(PImage* image) override;
    void        upload_texture(PImage* image, const PackedColor* pixel_data, int width, int height, int x,
                               int y) override;
    void        release_texture(PImage* image) override;
    void        delete_texture(int texture_id) override;
    void        init(PackedColor* pixel_data, int width, int height, bool owns) override;
    void        resize(int width, int height, PGraphics* graphics = nullptr) override;

    // re-uploads the image's whole pixel array into its cached texture
    bool upload_image_pixels(PImage* image);

    // ---- the picture and the pixel array (PGraphicsSDL2DPixels.cpp) ----------------------------
    void load_pixels_from_texture() override;
    void download_texture(PImage* image) override;
    bool download_colorbuffer(PackedColor* pixel_data, bool logical_size, float width, float height) override;
    void download_colorbuffer(PackedColor* pixel_data, int buffer_width, int buffer_height, bool logical_size,
                              float width, float height) override;
    void upload_colorbuffer(PackedColor* pixel_data) override;
    void upload_colorbuffer(PackedColor* pixel_data, int x, int y, int width, int height) override;
    void update_image(PImage* image) override;
    bool read_framebuffer(std::vector<uint8_t>& bytes) override;
    bool read_framebuffer(std::vector<uint8_t>& bytes, bool at_sketch_size) override;

private:
    bool    drawing_ = false; // between beginDraw and endDraw
    // the window's drawable when the canvas last began a frame or drew into the window (the window's canvas; 0
    // before the first frame): what it drew since is in buffers of that size
    int     drawn_output_width_  = 0;
    int     drawn_output_height_ = 0;
    // the window's drawable when the renderer's buffers last took the window's size (the window's canvas; 0 since
    // a present until the first drawing, read or write after it): SDL's OpenGL renderers draw into buffers of that
    // size until the next present, whatever the window's size is by then
    int     buffers_width_  = 0;
    int     buffers_height_ = 0;
    int32_t ensure_cached(PImage* image);
    int32_t cache_entry(PImage* image);
    // the SDL texture of `id` samples as the image's filter says (see texture_filter)
    void    follow_filter(const PImage* image, int32_t id);
    // a new render target of w x h in place of the old one, which goes; false (the old one kept) when SDL cannot
    // make it
    bool make_render_target(int w, int h);
    void drop_render_target();
    // the target this canvas draws into (null: the window); false for an offscreen canvas without one
    bool own_target(SDL_Texture*& target) const;
    // the picture, framebuffer_width x framebuffer_height, into `into` (top-down), after what waits is drawn;
    // false with a line when the picture is not there to read (its window gone, or resized since it last drew)
    bool read_picture(PackedColor* into);
    // whether the window's drawable still has the size the canvas last drew at
    bool window_picture_at_size() const;
    // the window's drawable size, whatever target the renderer draws into now; false without a window
    bool window_drawable_size(int& w, int& h) const;
    // the window's size now, a change SDL has not heard yet too, on a renderer whose buffers take it from the
    // server; false without a window
    bool window_size_now(int& w, int& h) const;
    // what the window's canvas draws from here on goes into buffers of the drawable's present size
    void note_window_drawn();
    // the renderer's buffers are used (a drawing, read or write in the window): the first use after a present
    // gives them the window's size
    void note_buffers_used();
    // whether the renderer's buffers have the window's present size: false only on a renderer that draws into
    // buffers of its own (not SDL's software renderer) that took another size
    bool buffers_at_window_size() const;
    // the rectangle (pixels, y down) of `from`, an array of framebuffer_width a row, into the picture
    bool write_picture(const PackedColor* from, int x, int y, int width, int height);
};

} // namespace velumo
