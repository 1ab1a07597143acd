// The image gate and stb_image behind it; see ImageDecoding.h.
#include "velumo/graphics/ImageDecoding.h"

#include <climits>

#include "velumo/core/Logging.h"
#include "velumo/graphics/ImageHeader.h"

// The decoder reads memory only (the roads read files themselves), and not
// Softimage PIC: its runs can fill any size from a few bytes, so no length
// bounds what it allocates, and a PIC cut short sends the decoder's
// conversion a missing buffer. Its own side limit is the gate's.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_PIC
#define STBI_MAX_DIMENSIONS (1 << 24)
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// At -O3 GCC warns that the decoder's channel conversion writes into a
// buffer of 0 bytes: such a buffer is allocated only for an image without
// pixels, for which the conversion's loops never run.
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

static_assert(STBI_MAX_DIMENSIONS == velumo::IMAGE_SIDE_LIMIT, "the decoder's side limit is the gate's");

namespace velumo {

ImageCheck check_encoded_image(const uint8_t* buffer, size_t length) {
    ImageCheck  check;
    ImageHeader header;
    check.length = length;
    // The decoder takes an int length.
    if (length > static_cast<size_t>(INT_MAX) || !read_image_header(buffer, length, header)) return check;
    check.width  = header.width;
    check.height = header.height;
    // Each side is checked before the area, so the product cannot overflow.
    const uint64_t side_limit = static_cast<uint64_t>(IMAGE_SIDE_LIMIT);
    if (header.width > side_limit || header.height > side_limit) {
        check.verdict = ImageVerdict::side_too_long;
    } else if (header.width * header.height > static_cast<uint64_t>(IMAGE_PIXEL_LIMIT)) {
        check.verdict = ImageVerdict::too_many_pixels;
    } else if (static_cast<uint64_t>(length) < header.least_length) {
        check.verdict = ImageVerdict::too_short;
    } else {
        check.verdict = ImageVerdict::decodes;
    }
    return check;
}

DecodedImage decode_image(const uint8_t* buffer, size_t length) {
    DecodedImage image;
    image.check = check_encoded_image(buffer, length);
    if (image.check.verdict != ImageVerdict::decodes) return image;
    image.bytes = stbi_load_from_memory(buffer, static_cast<int>(length), &image.width, &image.height,
                                        &image.channels, 0);
    if (image.bytes == nullptr) {
        const ImageCheck check = image.check;
        image                  = DecodedImage{};
        image.check            = check;
        image.check.verdict    = ImageVerdict::undecodable;
    }
    return image;
}

void free_decoded_image(DecodedImage& image) {
    if (image.bytes != nullptr) stbi_image_free(image.bytes);
    const ImageCheck check = image.check;
    image                  = DecodedImage{};
    image.check            = check;
}

bool image_refused(ImageVerdict verdict) {
    return verdict == ImageVerdict::side_too_long || verdict == ImageVerdict::too_many_pixels ||
           verdict == ImageVerdict::too_short;
}

std::string refusal_reason(const ImageCheck& check) {
    if (!image_refused(check.verdict)) return "";
    std::string reason = "its header declares " + std::to_string(check.width) + " x " + std::to_string(check.height) +
                         " pixels, ";
    switch (check.verdict) {
        case ImageVerdict::side_too_long:
            return reason + "a side longer than the limit of " + std::to_string(IMAGE_SIDE_LIMIT);
        case ImageVerdict::too_many_pixels:
            return reason + "more than the limit of " + std::to_string(IMAGE_PIXEL_LIMIT) + " (16384 x 16384)";
        default: return reason + "more than its " + std::to_string(check.length) + " bytes can hold";
    }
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
