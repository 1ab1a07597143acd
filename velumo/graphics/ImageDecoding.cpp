// stb_image behind a small interface; see ImageDecoding.h.
#include "velumo/graphics/ImageDecoding.h"

#include "velumo/core/Logging.h"
#include "velumo/graphics/ImageHeader.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace velumo {

DecodedImage decode_image_memory(const uint8_t* buffer, int length) {
    DecodedImage image;
    if (buffer == nullptr || length <= 0) return image;
    ImageHeader header;
    if (read_image_header(buffer, static_cast<size_t>(length), header) &&
        static_cast<uint64_t>(length) < header.least_length) {
        return image;
    }
    image.bytes = stbi_load_from_memory(buffer, length, &image.width, &image.height, &image.channels, 0);
    if (image.bytes == nullptr) image = DecodedImage{};
    return image;
}

DecodedImage decode_image_file(const std::string& path) {
    DecodedImage image;
    image.bytes = stbi_load(path.c_str(), &image.width, &image.height, &image.channels, 0);
    if (image.bytes == nullptr) image = DecodedImage{};
    return image;
}

void free_decoded_image(DecodedImage& image) {
    if (image.bytes != nullptr) stbi_image_free(image.bytes);
    image = DecodedImage{};
}

void convert_channels_to_packed(const uint8_t* bytes, int64_t pixel_count, int channels, PackedColor* out) {
    if (channels < 1 || channels > 4) {
        error("unsupported image channels: ", channels, ". returning a blank (black) image.");
        return;
    }
    if (bytes == nullptr || out == nullptr) return;
    for (int64_t i = 0; i < pixel_count; ++i) {
        const uint8_t* p = bytes + i * channels;
        switch (channels) {
            case 1: out[i] = color_pack_rgb_bytes(p[0], p[0], p[0]); break;
            case 2: out[i] = color_pack_bytes(p[0], p[0], p[0], p[1]); break;
            case 3: out[i] = color_pack_rgb_bytes(p[0], p[1], p[2]); break;
            default: out[i] = color_pack_bytes(p[0], p[1], p[2], p[3]); break;
        }
    }
}

} // namespace velumo
