// PGraphicsOpenGL_3's pixel transfers: the canvas's slots handed to the
// helpers that do the work (CanvasPixelTransfer for the whole picture,
// PixelTransfer.h for image textures).
//
// download_texture of a canvas reads its picture (upright, resolved, also
// for a window canvas); of any other image it keeps the texture's row order,
// which is the order the image's top-down array was uploaded in.
//
// The canvas's own pixel array is sized by ensure_pixel_buffer and is not
// touched by resize; a transfer between it and the picture is refused while
// the two sizes differ, since the picture would be read or written past the
// end of the array.
//
// A window canvas's framebuffer is made anew when the window's size changes:
// until the next frame begins, a read of it is refused with a line
// (PGraphics::window_resized_since_frame) rather than handing out the empty
// picture of the new size.
#include <glad/gl.h>

#include "velumo/core/Logging.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/graphics/opengl/PixelTransfer.h"

namespace velumo {

namespace {

// false (with a log line) when `pixel_data` is the canvas's own array and it
// no longer has the picture's size
bool own_array_fits(const PGraphicsOpenGL_3& canvas, const PackedColor* pixel_data, const char* operation) {
    if (pixel_data == nullptr || pixel_data != canvas.pixels) return true;
    const uint64_t needed = static_cast<uint64_t>(canvas.framebuffer_width > 0 ? canvas.framebuffer_width : 0) *
                            static_cast<uint64_t>(canvas.framebuffer_height > 0 ? canvas.framebuffer_height : 0);
    if (canvas.pixel_buffer_count == needed) return true;
    error("'", operation, "' :: ", "pixel buffer size (", canvas.pixel_buffer_count,
          ") does not match framebuffer size (", canvas.framebuffer_width, "x", canvas.framebuffer_height, ")");
    return false;
}

} // namespace

void PGraphicsOpenGL_3::release_pixel_transfer_objects() {
    OGL_delete_texture(upload_staging_texture.texture);
    upload_staging_texture = {};
    OGL_delete_buffer(upload_pbo.buffer);
    upload_pbo = {};
    pixel_transfer.release(); // fences and buffers of both readers
    OGL_delete_framebuffer(download_framebuffer);
    download_framebuffer = 0;
}

bool PGraphicsOpenGL_3::read_framebuffer(std::vector<uint8_t>& bytes) { return read_framebuffer(bytes, false); }

bool PGraphicsOpenGL_3::read_framebuffer(std::vector<uint8_t>& bytes, bool at_sketch_size) {
    if (!picture_drawn_at_size("read_framebuffer")) return false;
    return pixel_transfer.read_framebuffer(*this, bytes, at_sketch_size);
}

bool PGraphicsOpenGL_3::read_framebuffer_async(std::vector<uint8_t>& bytes, bool at_sketch_size) {
    return pixel_transfer.read_framebuffer_async(*this, bytes, at_sketch_size);
}

void PGraphicsOpenGL_3::upload_texture(PImage* image, const PackedColor* pixel_data, int w, int h, int x, int y) {
    const uint32_t bound = current_texture != nullptr && current_texture->texture_id > 0
                               ? static_cast<uint32_t>(current_texture->texture_id)
                               : 0;
    upload_texture_pixels(image, pixel_data, w, h, x, y, bound);
}

void PGraphicsOpenGL_3::download_texture(PImage* image) {
    if (image != nullptr && image == static_cast<PImage*>(this)) {
        ensure_pixel_buffer(); // allocates the array when needed and reads the picture into it
        return;
    }
    // another canvas's texture may be unresolved or, for a window canvas, not its picture at all
    if (auto* canvas = dynamic_cast<PGraphicsOpenGL_3*>(image)) {
        canvas->download_texture(canvas);
        return;
    }
    // Every other image's texture was uploaded from its own top-down array:
    // read back unflipped it comes back as it was (flipped, each loadPixels
    // would turn the image upside down).
    download_texture_pixels(image, download_framebuffer, target_framebuffer(), false);
}

void PGraphicsOpenGL_3::upload_colorbuffer(PackedColor* pixel_data) {
    if (!own_array_fits(*this, pixel_data, "upload_colorbuffer")) return;
    pixel_transfer.upload_colorbuffer(*this, pixel_data);
}

void PGraphicsOpenGL_3::upload_colorbuffer(PackedColor* pixel_data, int x, int y, int w, int h) {
    if (!own_array_fits(*this, pixel_data, "upload_colorbuffer")) return;
    pixel_transfer.upload_colorbuffer(*this, pixel_data, x, y, w, h);
}

bool PGraphicsOpenGL_3::download_colorbuffer(PackedColor* pixel_data, bool synchronous, float, float) {
    if (!own_array_fits(*this, pixel_data, "download_colorbuffer")) return false;
    if (!picture_drawn_at_size("download_colorbuffer")) return false;
    pixel_transfer.download_colorbuffer(*this, pixel_data, framebuffer_width, framebuffer_height, synchronous);
    return pixel_data != nullptr; // a null array was refused there, with its line
}

void PGraphicsOpenGL_3::download_colorbuffer(PackedColor* pixel_data, int buffer_width, int buffer_height,
                                             bool synchronous, float, float) {
    if (!picture_drawn_at_size("download_colorbuffer")) return;
    pixel_transfer.download_colorbuffer(*this, pixel_data, buffer_width, buffer_height, synchronous);
}

void PGraphicsOpenGL_3::update_image(PImage* image) {
    if (image != static_cast<PImage*>(this) || pixels == nullptr) return;
    upload_colorbuffer(pixels);
}

} // namespace velumo
