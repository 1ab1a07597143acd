// saveImage and saveFrame.
#include "velumo/runtime/ImageSaving.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/TextUtils.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/ImageEncoding.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PImage.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo {

// Writes an image's pixels or the current frame to an image file. Both routes resolve the name to
// a path, let its ending choose the format and hand write_image_file rows with no gaps. saveImage
// passes the image's own pixels without a copy, while saveFrame flushes, reads the framebuffer
// back, checks the byte count and turns the rows over first. The two short saveFrame forms only
// prepare a name for the full one.
bool flush_before_pixel_access = true;

bool saveImage(const PImage& image, const std::string& name) {
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    // The size is tested after conversion to int, so the values checked are exactly those the
    // encoder receives.
    if (image.pixels == nullptr || w <= 0 || h <= 0 || image.read_refused) {
        warning("invalid PImage. not saving image.");
        return false;
    }
    const std::string     path   = resolve_save_path(name);
    const ImageFileFormat format = image_format_for_name(path);
    if (format == ImageFileFormat::UNSUPPORTED) {
        warning("Unsupported file format: ", quoted_name(path), ". Supported formats are: .png, .jpg, .bmp, .tga");
        return false;
    }
    // packed pixels are the bytes R, G, B, A in memory: the encoder's layout
    return write_image_file(path, format, reinterpret_cast<const uint8_t*>(image.pixels), w, h, jpeg_quality.get(),
                            "saveImage");
}

bool saveFrame(const std::string& name, bool at_sketch_size) {
    PGraphics* graphics = g.get();
    if (graphics == nullptr) return false;
    const std::string path = resolve_save_path(name);
    if (flush_before_pixel_access) graphics->flush();
    // the canvas's own logical size, which its read gives: a fullscreen switch gives the sketch its size first
    const int w = at_sketch_size ? static_cast<int>(graphics->width) : graphics->framebuffer_width;
    const int h = at_sketch_size ? static_cast<int>(graphics->height) : graphics->framebuffer_height;
    std::vector<uint8_t> bottom_up;
    // A size not above 0 gives 0 here instead of wrapping in the unsigned cast, and the check
    // below refuses it. A 640 x 480 frame needs 2560 bytes a row, 1228800 in all.
    const size_t         row_bytes = w > 0 ? static_cast<size_t>(w) * 4 : 0;
    const size_t         needed    = h > 0 ? row_bytes * static_cast<size_t>(h) : 0;
    // a short read-back is refused like an unreadable one: never read past it
    if (!graphics->read_framebuffer(bottom_up, at_sketch_size) || needed == 0 || bottom_up.size() < needed) {
        warning("saveFrame: could not read pixel buffer.");
        return false;
    }
    std::vector<uint8_t> top_down(needed, 0);
    // With h = 3, row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
    for (int row = 0; row < h; ++row) {
        std::memcpy(top_down.data() + static_cast<size_t>(h - 1 - row) * row_bytes,
                    bottom_up.data() + static_cast<size_t>(row) * row_bytes, row_bytes);
    }
    // The level stays in force after this call, so a later saveImage to PNG uses it too.
    set_png_compression_level(png_compression_level.get());
    const ImageFileFormat format = image_format_for_name(path);
    if (format == ImageFileFormat::UNSUPPORTED) {
        warning("Unsupported file format: ", quoted_name(name), ". Supported formats: .png .jpg .bmp .tga");
        return false;
    }
    return write_image_file(path, format, top_down.data(), w, h, jpeg_quality.get(), "saveFrame");
}

// Without this form a string literal would pick the bool overload, since pointer to bool is a
// built-in conversion and beats the one to std::string. The name must not be null.
bool saveFrame(const char* name, bool at_sketch_size) { return saveFrame(std::string(name), at_sketch_size); }

// Frame 7 gives "screenshot-0007.png"; two calls within one frame get the same name.
bool saveFrame(bool at_sketch_size) {
    return saveFrame(get_base_path() + "screenshot-" + nf(frameCount, 4) + ".png", at_sketch_size);
}

} // namespace velumo
