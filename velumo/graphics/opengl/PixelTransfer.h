#pragma once
// Moving pixels between CPU arrays, textures and framebuffers: row flips,
// the synchronous framebuffer read, image pixels into and out of textures,
// and PixelPackReader, the one-frame-late read-back through two pixel-pack
// buffers.
//
// CPU arrays are top-down (row 0 is the top row), GL framebuffers and the
// textures rendered into them bottom-up; every function here says who flips.
// PixelPackReader maps a buffer only after the fence set behind its read has
// signalled, and then with GL_MAP_READ_BIT alone: an unsynchronised read
// mapping is not allowed by GL, and the fence already orders the GPU's write.
// Main thread only, with the context current.
#include <cstddef>
#include <cstdint>

#include "velumo/core/Color.h"

typedef struct __GLsync* GLsync;

namespace velumo {

class PImage;

// glReadPixels of the bound read framebuffer, RGBA bytes, rows bottom first
void read_pixels_rgba(int width, int height, void* destination);
// reverses the row order in place; not reentrant (one shared row buffer)
void flip_rows(PackedColor* pixels, int width, int height);
// copies `rows` rows of `row_bytes` each, the last source row first
void copy_rows_flipped(void* destination, const void* source, size_t row_bytes, int rows);

// The rectangle (offset_x, offset_y, width, height) of `pixels` (the whole
// image, top-down, the image's width apart) into the image's texture, which
// is created from the image's own pixels when it has none; the texture that
// was bound on unit 0 (`restore_texture`) is bound again afterwards.
void upload_texture_pixels(PImage* image, const PackedColor* pixels, int width, int height, int offset_x,
                           int offset_y, uint32_t restore_texture);

// The image's texture into its pixel array through `download_framebuffer`
// (created on first use); `restore_framebuffer` is bound as GL_FRAMEBUFFER
// afterwards. With `flip`, a texture rendered by GL arrives upright and one
// uploaded from a top-down array with its rows reversed; without, the rows
// arrive as the texture holds them, so an uploaded image comes back as it was.
void download_texture_pixels(PImage* image, uint32_t& download_framebuffer, uint32_t restore_framebuffer,
                             bool flip = true);

class PixelPackReader {
public:
    PixelPackReader() = default;
    PixelPackReader(const PixelPackReader&)            = delete;
    PixelPackReader& operator=(const PixelPackReader&) = delete;
    ~PixelPackReader() = default; // GL objects go with release(), on the GL thread

    // Starts reading the bound read framebuffer (width x height) into one
    // buffer and copies the other buffer's finished read into `destination`
    // (rows reversed when `flip`). The first call after a size change
    // returns the current picture synchronously; later calls return the
    // picture of the call before, or leave `destination` untouched when that
    // read has not finished. Returns true when the data is (or would have
    // been) the picture of the call before, false when it is the current one.
    bool read(uint8_t* destination, int width, int height, bool flip);
    void ensure_size(int width, int height);
    void release();

    bool     primed() const { return primed_; }
    int      index() const { return index_; }
    uint32_t buffer(int i) const { return buffers_[i]; }

private:
    uint32_t buffers_[2] = {0, 0};
    GLsync   fences_[2]  = {nullptr, nullptr};
    int      index_      = 0;
    int      width_      = 0;
    int      height_     = 0;
    bool     primed_     = false;
};

} // namespace velumo
