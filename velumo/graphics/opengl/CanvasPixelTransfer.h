#pragma once
// Whole pictures between an OpenGL 3.3 canvas and pixel arrays: the picture
// read back synchronously or one frame late, at its own size or scaled, and
// a pixel array written into the picture.
//
// The transfer keeps the GL objects of its two pixel-pack readers (one for
// colour-buffer downloads, one for byte read-backs) and the note of the last
// synchronous download, by which a second download into the same array with
// nothing drawn in between makes no GL read. Whoever owns the transfer
// releases it, with the canvas's context current, before the canvas goes.
//
// Arrays are top-down (row 0 at the top) except where a name says otherwise:
// read_framebuffer returns GL's bottom-up rows, as the picture lies. Main
// thread only.
#include <cstdint>
#include <vector>

#include "velumo/core/Color.h"
#include "velumo/graphics/opengl/PixelTransfer.h"

namespace velumo {

class PGraphicsOpenGL_3;

class CanvasPixelTransfer {
public:
    CanvasPixelTransfer() = default;
    CanvasPixelTransfer(const CanvasPixelTransfer&)            = delete;
    CanvasPixelTransfer& operator=(const CanvasPixelTransfer&) = delete;

    // The picture as RGBA bytes, bottom row first, at the framebuffer's size,
    // or at the image size when the density is above 1 and at_image_size.
    bool read_framebuffer(PGraphicsOpenGL_3& canvas, std::vector<uint8_t>& out, bool at_image_size);
    // The same size rule, rows top-down, one call late: false when `out` holds
    // the current picture (the first call), true when it holds the picture of
    // the call before (`out` untouched if that read has not finished).
    bool read_framebuffer_async(PGraphicsOpenGL_3& canvas, std::vector<uint8_t>& out, bool at_image_size);
    // The picture scaled to width x height into `pixels`, top-down; the
    // asynchronous form hands back the picture of the call before. A
    // synchronous read into the array of the last one, at its size, with
    // nothing drawn since, is passed over (the array holds that picture)
    // unless forget_last_download() came in between.
    void download_colorbuffer(PGraphicsOpenGL_3& canvas, PackedColor* pixels, int width, int height,
                              bool synchronous);
    // A framebuffer-sized top-down array into the picture; the rectangle form
    // (y from the top) uploads only the rectangle on a canvas without
    // multisampling and the whole array otherwise.
    void upload_colorbuffer(PGraphicsOpenGL_3& canvas, const PackedColor* pixels);
    void upload_colorbuffer(PGraphicsOpenGL_3& canvas, const PackedColor* pixels, int x, int y, int width,
                            int height);

    void forget_last_download() { last_download_ = {}; }

    void release();

    const PixelPackReader& colorbuffer_reader() const { return colorbuffer_reader_; }

private:
    struct LastDownload {
        const PackedColor* pixels  = nullptr;
        int                width   = 0;
        int                height  = 0;
        uint64_t           counter = 0;
    };

    PixelPackReader colorbuffer_reader_;
    PixelPackReader framebuffer_reader_;
    LastDownload    last_download_;
};

// Binds the canvas's picture for reading (its resolved framebuffer, or the
// window's for a window canvas); at another size than the framebuffer's it
// is first blitted with linear filtering into the canvas's scaled read
// target, upside down when `flip`. Returns whether the rows bound for
// reading are already top-down.
bool bind_read_source(PGraphicsOpenGL_3& canvas, int width, int height, bool flip);

} // namespace velumo
