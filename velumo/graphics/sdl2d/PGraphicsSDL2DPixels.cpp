// PGraphicsSDL2D's picture and pixel array: loadPixels, updatePixels, the
// pixel operations of the image part and saveFrame, on the window's canvas
// and on offscreen ones.
//
// The picture lives in the target the canvas draws into and is read and
// written there through the platform, after the shapes still waiting in the
// batch are drawn. Writing into an offscreen canvas's target first draws the
// other canvases' shapes that show it, as every change of a texture does
// (TextureReadsSDL2D). The window's picture is read as far as the frame has
// been drawn, before it is presented. The window's buffers are the driver's:
// once the window's size changes they hold nothing drawn, so the picture is
// not read again before something is drawn at the new size (the next frame
// begins, or the sketch draws after its own set_window_size), and, on SDL's
// OpenGL renderers, into buffers that have taken the new size.
#include <SDL2/SDL.h>

#include <cstddef>
#include <cstring>

#include "velumo/core/Logging.h"
#include "velumo/graphics/sdl2d/PGraphicsSDL2D.h"
#include "velumo/graphics/sdl2d/TextureReadsSDL2D.h"
#include "velumo/platform/PlatformGL.h"
#include "velumo/platform/X11ConnectionLoss.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/platform/PlatformSurface.h"
#include "velumo/platform/RenderTargetPixels.h"

namespace velumo {

namespace {

// false (with a log line) when `pixel_data` is null, or is the canvas's own array and no longer has the picture's
// size: the picture would be read or written past its end. The array is the canvas's size (an image's resize
// gives it a new one, of another size, and leaves the target as it was).
bool sdl2d_array_fits(const PGraphicsSDL2D& canvas, const PackedColor* pixel_data, const char* operation) {
    if (pixel_data == nullptr) {
        error("'", operation, "' :: ", "pixels pointer is null.");
        return false;
    }
    if (pixel_data != canvas.pixels) return true;
    const uint64_t needed = static_cast<uint64_t>(canvas.framebuffer_width > 0 ? canvas.framebuffer_width : 0) *
                            static_cast<uint64_t>(canvas.framebuffer_height > 0 ? canvas.framebuffer_height : 0);
    const int64_t  density = canvas.pixel_density >= 2 ? canvas.pixel_density : 1;
    const int64_t  held    = checked_pixel_count(static_cast<int64_t>(canvas.width) * density,
                                                 static_cast<int64_t>(canvas.height) * density);
    if (canvas.pixel_buffer_count == needed && held >= 0 && static_cast<uint64_t>(held) == needed) return true;
    const uint64_t size = canvas.pixel_buffer_count != needed || held < 0 ? canvas.pixel_buffer_count
                                                                           : static_cast<uint64_t>(held);
    error("'", operation, "' :: ", "pixel buffer size (", size, ") does not match framebuffer size (",
          canvas.framebuffer_width, "x", canvas.framebuffer_height, ")");
    return false;
}

// the picture's pixel size, or 0 when the canvas has none yet
size_t sdl2d_picture_count(const PGraphicsSDL2D& canvas) {
    if (canvas.framebuffer_width <= 0 || canvas.framebuffer_height <= 0) return 0;
    return static_cast<size_t>(canvas.framebuffer_width) * static_cast<size_t>(canvas.framebuffer_height);
}

// `from` (w x h) scaled onto `to` (to_w x to_h), both top-down packed colours
bool sdl2d_scale_pixels(PackedColor* from, int w, int h, PackedColor* to, int to_w, int to_h) {
    platform::Surface* source = platform::create_surface_from(from, w, h, w * 4);
    platform::Surface* target = platform::create_surface_from(to, to_w, to_h, to_w * 4);
    const bool scaled = source != nullptr && target != nullptr &&
                        platform::blit_surface_scaled(source, target, platform::ScaleMode::Linear);
    platform::destroy_surface(source);
    platform::destroy_surface(target);
    return scaled;
}

} // namespace

// The window's own size, not the current target's: the window's canvas may be drawn or read while an offscreen
// canvas's target is the renderer's.
bool PGraphicsSDL2D::window_drawable_size(int& w, int& h) const {
    SDL_Window* const window = renderer != nullptr ? SDL_RenderGetWindow(renderer) : nullptr;
    if (window == nullptr) return false;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    return w > 0 && h > 0;
}

// A window resized since the canvas last drew into it, the change not yet heard (a sketch's exit() in the frame
// that resized it, a read in that frame after the resize), has buffers of the new size already, with nothing of
// the canvas's in them: the drawable's size tells.
bool PGraphicsSDL2D::window_picture_at_size() const {
    int output_width = 0, output_height = 0;
    if (drawn_output_width_ <= 0 || !window_drawable_size(output_width, output_height)) return true;
    return output_width == drawn_output_width_ && output_height == drawn_output_height_;
}

// As Mesa does it under X11: an OpenGL drawable takes the window's size when it is first drawn into or read after a
// buffer swap (or after its making) and keeps it until the next swap. A window made larger after that has its
// drawing go on in buffers of the old size, which SDL reads as if they had the new height: rows the size of the
// growth are missing at the top of the picture, on SDL's opengl and opengles2 renderers alike, the window shown or
// hidden. SDL reports neither the drawable's size nor when its queue runs, so the first drawing, read or write the
// canvas hands SDL after a present stands for that moment. SDL's software renderer draws into the window's surface,
// which SDL makes anew at the new size at once, and reports itself as such.
void PGraphicsSDL2D::note_buffers_used() {
    int w = 0, h = 0;
    if (render_to_offscreen || buffers_width_ > 0 || !window_drawable_size(w, h)) return;
    buffers_width_  = w;
    buffers_height_ = h;
}

// The window's size now: on SDL's OpenGL renderers the size its buffers take, which SDL's size follows only once it
// takes the change's event (a window manager's resize: at the next frame); on its software renderer SDL's own, of
// the surface it draws into.
bool PGraphicsSDL2D::window_size_now(int& w, int& h) const {
    if (!window_drawable_size(w, h)) return false;
    int buffers_w = 0, buffers_h = 0;
    if (platform::window_buffers_size(renderer, buffers_w, buffers_h)) {
        w = buffers_w;
        h = buffers_h;
    }
    return true;
}

bool PGraphicsSDL2D::buffers_at_window_size() const {
    int              w = 0, h = 0;
    SDL_RendererInfo info{};
    if (buffers_width_ <= 0 || !window_drawable_size(w, h)) return true;
    if (w == buffers_width_ && h == buffers_height_) return true;
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

bool PGraphicsSDL2D::read_picture(PackedColor* into) {
    SDL_Texture* target = nullptr;
    if (renderer == nullptr || !own_target(target) || sdl2d_picture_count(*this) == 0) {
        error("'", "read_picture", "' :: ", "the canvas has no picture to read");
        return false;
    }
    // the window's picture went with it: what was drawn is no longer there to be read
    if (target == nullptr && platform::renderer_window_gone(renderer)) {
        error("'", "read_picture", "' :: ",
              platform::display_lost() ? "the display was lost: the window's picture is gone"
                                       : "the window was destroyed by another program: its picture is gone");
        return false;
    }
    const auto nothing_drawn_at_size = [this] {
        error("'", "read_picture", "' :: ", "the window was resized after ",
              drawing_ ? "the last drawing" : "its last frame", ": nothing drawn at the new size");
        return false;
    };
    if (target == nullptr && !window_picture_at_size()) return nothing_drawn_at_size();
    int        now_width = 0, now_height = 0, heard_width = 0, heard_height = 0;
    const bool sized = target == nullptr && window_size_now(now_width, now_height) &&
                       window_drawable_size(heard_width, heard_height);
    if (sized) note_buffers_used(); // the asking gave the buffers their size for the frame
    // made smaller and not yet heard: the canvas's picture does not fit in the window's buffers
    if (sized && (now_width < framebuffer_width || now_height < framebuffer_height)) {
        error("'", "read_picture", "' :: ",
              "the window was made smaller than the canvas, which takes its size at the next frame: "
              "nothing to read at the canvas's size");
        return false;
    }
    // made larger and not yet heard: the buffers take the new size, with nothing drawn in them
    if (sized && (now_width != heard_width || now_height != heard_height)) return nothing_drawn_at_size();
    if (target == nullptr && !buffers_at_window_size()) {
        error("'", "read_picture", "' :: ",
              "the window was resized after the frame first drew into it: the renderer draws into buffers of the old "
              "size until the frame is shown");
        return false;
    }
    if (!picture_drawn_at_size("read_picture")) return false;
    flush();
    if (target == nullptr) note_buffers_used();
    const platform::PixelRect whole{0, 0, framebuffer_width, framebuffer_height};
    if (!platform::read_render_target(renderer, target, whole, into, framebuffer_width)) {
        error("'", "read_picture", "' :: ", "the picture could not be read: ", platform::platform_error());
        return false;
    }
    return true;
}

bool PGraphicsSDL2D::write_picture(const PackedColor* from, int x, int y, int w, int h) {
    SDL_Texture* target = nullptr;
    if (renderer == nullptr || !own_target(target) || sdl2d_picture_count(*this) == 0) {
        error("'", "write_picture", "' :: ", "the canvas has no picture to write");
        return false;
    }
    // the rectangle within the picture
    const int left = x > 0 ? x : 0, top = y > 0 ? y : 0;
    const int right  = static_cast<int64_t>(x) + w < framebuffer_width ? x + w : framebuffer_width;
    const int bottom = static_cast<int64_t>(y) + h < framebuffer_height ? y + h : framebuffer_height;
    if (right <= left || bottom <= top) return true;
    if (render_to_offscreen) SDL2D_texture_will_change(render_target);
    flush();
    if (target == nullptr) note_buffers_used();
    const platform::PixelRect area{left, top, right - left, bottom - top};
    const PackedColor*        first = from + static_cast<ptrdiff_t>(top) * framebuffer_width + left;
    if (!platform::write_render_target(renderer, target, area, first, framebuffer_width)) {
        error("'", "write_picture", "' :: ", "the picture could not be written: ", platform::platform_error());
        return false;
    }
    return true;
}

// the canvas's own loadPixels: its picture into its pixel array (made on the first call)
void PGraphicsSDL2D::load_pixels_from_texture() { ensure_pixel_buffer(); }

// Another SDL 2-D canvas (drawn with as an image) is read from its own picture. Every other image's texture was
// uploaded from the image's own array, which already holds what it shows.
void PGraphicsSDL2D::download_texture(PImage* image) {
    if (auto* canvas = dynamic_cast<PGraphicsSDL2D*>(image)) canvas->ensure_pixel_buffer();
}

bool PGraphicsSDL2D::download_colorbuffer(PackedColor* pixel_data, bool, float, float) {
    return sdl2d_array_fits(*this, pixel_data, "download_colorbuffer") && read_picture(pixel_data);
}

// scaled when the array is not the picture's size (the sketch's array at pixel density 2 and more). The array
// holds buffer_width x buffer_height, whatever the canvas's density: the sketch's, which the canvas's own array
// was when the density was 1 (a pixelDensity(2) in setup() leaves it so).
void PGraphicsSDL2D::download_colorbuffer(PackedColor* pixel_data, int buffer_width, int buffer_height, bool,
                                          float, float) {
    if (pixel_data == nullptr) {
        error("'", "download_colorbuffer", "' :: ", "pixels pointer is null.");
        return;
    }
    if (buffer_width == framebuffer_width && buffer_height == framebuffer_height) {
        read_picture(pixel_data);
        return;
    }
    if (buffer_width <= 0 || buffer_height <= 0 || sdl2d_picture_count(*this) == 0) return;
    std::vector<PackedColor> picture(sdl2d_picture_count(*this), 0u);
    if (!read_picture(picture.data())) return;
    if (!sdl2d_scale_pixels(picture.data(), framebuffer_width, framebuffer_height, pixel_data, buffer_width,
                            buffer_height)) {
        error("'", "download_colorbuffer", "' :: ", "the picture could not be scaled: ", platform::platform_error());
    }
}

void PGraphicsSDL2D::upload_colorbuffer(PackedColor* pixel_data) {
    if (!sdl2d_array_fits(*this, pixel_data, "upload_colorbuffer")) return;
    write_picture(pixel_data, 0, 0, framebuffer_width, framebuffer_height);
}

// x and y from the picture's top-left corner, in its pixels
void PGraphicsSDL2D::upload_colorbuffer(PackedColor* pixel_data, int x, int y, int w, int h) {
    if (!sdl2d_array_fits(*this, pixel_data, "upload_colorbuffer")) return;
    write_picture(pixel_data, x, y, w, h);
}

void PGraphicsSDL2D::update_image(PImage* image) {
    if (image != static_cast<PImage*>(this) || pixels == nullptr) return;
    upload_colorbuffer(pixels);
}

bool PGraphicsSDL2D::read_framebuffer(std::vector<uint8_t>& bytes) { return read_framebuffer(bytes, false); }

// rows bottom first, as saveFrame takes them; at the sketch's size the picture scaled to it
bool PGraphicsSDL2D::read_framebuffer(std::vector<uint8_t>& bytes, bool at_sketch_size) {
    const int w = at_sketch_size ? static_cast<int>(width) : framebuffer_width;
    const int h = at_sketch_size ? static_cast<int>(height) : framebuffer_height;
    if (w <= 0 || h <= 0 || sdl2d_picture_count(*this) == 0) return false;
    std::vector<PackedColor> top_down(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    if (w == framebuffer_width && h == framebuffer_height) {
        if (!read_picture(top_down.data())) return false;
    } else {
        std::vector<PackedColor> picture(sdl2d_picture_count(*this), 0u);
        if (!read_picture(picture.data())) return false;
        if (!sdl2d_scale_pixels(picture.data(), framebuffer_width, framebuffer_height, top_down.data(), w, h)) {
            error("'", "read_framebuffer", "' :: ", "the picture could not be scaled: ", platform::platform_error());
            return false;
        }
    }
    const size_t row_bytes = static_cast<size_t>(w) * 4;
    bytes.resize(row_bytes * static_cast<size_t>(h));
    for (int row = 0; row < h; ++row) {
        std::memcpy(bytes.data() + static_cast<size_t>(h - 1 - row) * row_bytes,
                    top_down.data() + static_cast<size_t>(row) * static_cast<size_t>(w), row_bytes);
    }
    return true;
}

} // namespace velumo
