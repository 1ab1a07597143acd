// The frame cycle of a PGraphics (begin, submit, flush, end), the renderer
// hooks around pixels, textures and the colour buffer, and the surface's
// pixel buffer.
//
// The pixel buffer is density-scaled (width x density by height x density
// words) while the image part keeps its logical size, so it is adopted with
// PImage::init directly: a renderer's init override would rebuild its
// surface at the scaled size.
#include <atomic>
#include <new>

#include "velumo/core/Logging.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

// ---- frames ------------------------------------------------------------------

void PGraphics::beginDraw() {
    window_resized_since_frame = false; // what this frame draws is at the window's size
    if (shape_renderer != nullptr) shape_renderer->collect_frame_stats();
    reset_matrices();
}

void PGraphics::endDraw() {
    flush();
    end_draw_hook();
    lights_enabled = false;
    shape_kind     = POLYGON;
    pushed_texture = nullptr;
    texture_pushed = false;
    resetShader();
}

void PGraphics::end_draw_hook() {}

void PGraphics::clear_surface(float, float, float, float) {}

void PGraphics::flush() {
    if (shape_renderer != nullptr) shape_renderer->flush(view_matrix, projection_matrix);
    light_states.clear(); // light indices of earlier records are void from here on
    delete_queued_textures();
}

void PGraphics::submit_shape(UShape* shape) {
    if (shape_renderer == nullptr || shape == nullptr) return;
    shape_renderer->submit_shape(shape);
    if (shape_render_order == SHAPE_RENDER_ORDER_IMMEDIATE) flush();
}

void PGraphics::flush_and_reset_model() {
    flush();
    resetMatrix();
}

// ---- geometry emission (exporting renderers) ---------------------------------

void PGraphics::emit_shape_fill_triangles(UShape* shape) {
    if (emit_fill_callback != nullptr) emit_fill_callback(shape, this);
}

void PGraphics::emit_shape_stroke_line_segments(UShape* shape) {
    if (emit_stroke_callback != nullptr) emit_stroke_callback(shape, this);
}

void PGraphics::emit_shape_stroke_points(UShape*) {
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true)) {
        warning("'", "emit_shape_stroke_points", "' :: ", "emit_shape_stroke_points() is not implemented yet!");
    }
}

// ---- framebuffer, texture and colour-buffer hooks: the renderers' -------------

void PGraphics::draw_fullscreen_shader(PShader*) {}
bool PGraphics::read_framebuffer(std::vector<uint8_t>&) { return false; }
bool PGraphics::read_framebuffer(std::vector<uint8_t>& bytes, bool) { return read_framebuffer(bytes); }
void PGraphics::present_framebuffer(bool) {}
void PGraphics::texture_filter(int) {}
void PGraphics::texture_wrap(int) {}
int  PGraphics::texture_update_and_bind(PImage*) { return 0; }
void PGraphics::upload_texture(PImage*, const PackedColor*, int, int, int, int) {}
void PGraphics::download_texture(PImage*) {}
void PGraphics::release_texture(PImage*) {}
void PGraphics::delete_texture(int) {}
void PGraphics::upload_colorbuffer(PackedColor*) {}
void PGraphics::upload_colorbuffer(PackedColor* pixel_data, int, int, int, int) { upload_colorbuffer(pixel_data); }
bool PGraphics::download_colorbuffer(PackedColor*, bool, float, float) { return true; }
void PGraphics::download_colorbuffer(PackedColor* pixel_data, int, int, bool logical_size, float w, float h) {
    download_colorbuffer(pixel_data, logical_size, w, h);
}
void PGraphics::update_image(PImage*) {}

// ---- pixels ------------------------------------------------------------------

bool PGraphics::ensure_pixel_buffer() {
    if (!make_pixel_buffer()) return false;
    flush();
    download_colorbuffer(pixels, true, width, height);
    return true;
}

bool PGraphics::make_pixel_buffer() {
    const int64_t w = static_cast<int64_t>(static_cast<int>(width)) * pixel_density;
    const int64_t h = static_cast<int64_t>(static_cast<int>(height)) * pixel_density;
    if (w < 1 || h < 1) return false;
    if (framebuffer_width > 0 && framebuffer_height > 0 && (w != framebuffer_width || h != framebuffer_height)) {
        error("'", "ensure_pixel_buffer", "' :: ", "pixel buffer size (", w, "x", h,
              ") does not match framebuffer size (", framebuffer_width, "x", framebuffer_height, ")");
        return false;
    }
    const int64_t count = checked_pixel_count(w, h);
    if (count < 0) {
        error("'", "ensure_pixel_buffer", "' :: ", "pixel buffer size (", w, "x", h, ") is too large");
        return false;
    }
    if (pixels == nullptr || pixel_buffer_count != static_cast<uint64_t>(count)) {
        auto* buffer = new (std::nothrow) PackedColor[static_cast<size_t>(count)]();
        if (buffer == nullptr) {
            error("'", "ensure_pixel_buffer", "' :: ", "could not allocate ", count, " pixels");
            return false;
        }
        const float logical_width  = width;
        const float logical_height = height;
        PImage::init(buffer, static_cast<int>(w), static_cast<int>(h), true);
        width              = logical_width;
        height             = logical_height;
        pixel_buffer_count = static_cast<uint64_t>(count);
    }
    return true;
}

bool PGraphics::picture_drawn_at_size(const char* operation) const {
    if (!window_resized_since_frame) return true;
    error("'", operation, "' :: ", "the window was resized after its last frame: nothing drawn at the new size");
    return false;
}

void PGraphics::upload_pixels_to_colorbuffer(int x, int y, int w, int h) { upload_colorbuffer(pixels, x, y, w, h); }

void PGraphics::load_pixels_from_texture() {
    if (texture_id >= 1) download_texture(this);
}

void PGraphics::update_image_part() { update_image(this); }

PImage* PGraphics::get() { return PImage::get(0, 0, static_cast<int>(width), static_cast<int>(height)); }

void PGraphics::pixelDensity(int density) {
    // the renderer rebuilds its surface in resize; the base resizes first and
    // stores the density afterwards
    if (initialized) resize(static_cast<int>(width), static_cast<int>(height));
    pixel_density = static_cast<uint8_t>(density);
}

int PGraphics::pixelDensity() { return pixel_density; }

// ---- the image part as a surface -------------------------------------------

PImage* PGraphics::clone() { return get(); }
void    PGraphics::loadPixels() {
    forget_last_read();
    load_pixels_from_texture();
}
void    PGraphics::clear(PackedColor color) { background(color); }
void    PGraphics::clear() { background(static_cast<PackedColor>(0)); }
void    PGraphics::updatePixels() { update_image_part(); }
int     PGraphics::get_density() const { return pixel_density; }
// The array is made whether or not the picture can be read (the sketch's `pixels` stand on it), but an operation
// on it needs the picture itself: a read refused leaves nothing to copy, get or save.
bool PGraphics::prepare_pixels() {
    if (!make_pixel_buffer() || pixels == nullptr) return false;
    flush();
    return download_colorbuffer(pixels, true, width, height);
}
void    PGraphics::pixels_changed(int x, int y, int w, int h) { upload_pixels_to_colorbuffer(x, y, w, h); }

} // namespace velumo
