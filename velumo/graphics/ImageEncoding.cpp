// stb_image_write behind a small interface; see ImageEncoding.h.
#include "velumo/graphics/ImageEncoding.h"

#include "velumo/core/AtomicWrite.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
// Defining the static and implementation macros first gives this source file its own copy of the
// encoder, including the compression level variable, so other code can reach that variable only
// through the two functions below.
#define VELUMO_STB_HEADER <stb_image_write.h>
#include "velumo/graphics/StbInclude.h"

namespace velumo {

namespace {

// The encoder hands over its output in pieces, so each call must append; `context` is the string
// whose address write_image_file passes.
void append_to_string(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

} // namespace

// "a.jpeg" and "a.PNG" both give UNSUPPORTED.
ImageFileFormat image_format_for_name(const std::string& name) {
    if (ends_with(name, ".png")) return ImageFileFormat::PNG;
    if (ends_with(name, ".jpg")) return ImageFileFormat::JPEG;
    if (ends_with(name, ".bmp")) return ImageFileFormat::BMP;
    if (ends_with(name, ".tga")) return ImageFileFormat::TGA;
    return ImageFileFormat::UNSUPPORTED;
}

void set_png_compression_level(int level) { stbi_write_png_compression_level = level; }
int  png_compression_level_in_force() { return stbi_write_png_compression_level; }

bool write_image_file(const std::string& path, ImageFileFormat format, const uint8_t* rgba, int width, int height,
                      int jpeg_quality, const char* caller) {
    std::string encoded;
    int         ok = 0;
    switch (format) {
        case ImageFileFormat::PNG:
            // Only the PNG writer takes a stride: 640 pixels make 2560 bytes a row. The others
            // assume rows without padding.
            ok = stbi_write_png_to_func(append_to_string, &encoded, width, height, 4, rgba, width * 4);
            break;
        case ImageFileFormat::JPEG:
            // JPEG drops the alpha channel.
            ok = stbi_write_jpg_to_func(append_to_string, &encoded, width, height, 4, rgba, jpeg_quality);
            break;
        case ImageFileFormat::BMP:
            ok = stbi_write_bmp_to_func(append_to_string, &encoded, width, height, 4, rgba);
            break;
        case ImageFileFormat::TGA:
            ok = stbi_write_tga_to_func(append_to_string, &encoded, width, height, 4, rgba);
            break;
        // `ok` stays 0, so an unsupported format ends in the failure report below.
        case ImageFileFormat::UNSUPPORTED: break;
    }
    // The empty check keeps a zero-byte result from replacing an existing file.
    if (ok == 0 || encoded.empty()) {
        report_write_failure(caller, path, "the image could not be encoded");
        return false;
    }
    return write_file_atomically(path, encoded, caller);
}

} // namespace velumo
