// The image gate and stb_image behind it; see ImageDecoding.h.
#include "velumo/graphics/ImageDecoding.h"

#include <climits>
#include <cstring>

#include "velumo/core/Logging.h"
#include "velumo/graphics/ImageDecoderBuild.h"
#include "velumo/graphics/ImageHeader.h"

namespace velumo {

namespace {

using image_decoder::Allowance;
using image_decoder::HEADER_ALLOWANCE;

// The decoder's own reading of the header, which allocates nothing past
// HEADER_ALLOWANCE; false when it reads none.
bool decoder_size(const uint8_t* buffer, size_t length, uint64_t& width, uint64_t& height) {
    int x = 0, y = 0, channels = 0;
    if (stbi_info_from_memory(buffer, static_cast<int>(length), &x, &y, &channels) == 0 || x < 0 || y < 0) return false;
    width  = static_cast<uint64_t>(x);
    height = static_cast<uint64_t>(y);
    return true;
}

// The most one block of a decode may take: 16 bytes a pixel (the decoder's
// float pixels of an HDR file, three channels of four bytes, are the most
// it keeps per pixel) over the size padded by the widest JPEG block rows,
// the file's bytes twice (a PNG's data gathered in one block), and the
// header allowance for the tables.
size_t decode_allowance(const ImageCheck& check) {
    const uint64_t padded = (check.width + 32) * (check.height + 32); // both sides passed the gate's limits
    return static_cast<size_t>(16 * padded + 2 * static_cast<uint64_t>(check.length)) + HEADER_ALLOWANCE;
}

// A sample of 0...largest as a byte, rounded to the nearest; a sample past
// largest (a broken file) is full.
uint8_t to_byte(uint32_t sample, uint32_t largest) {
    if (sample >= largest) return 255;
    return static_cast<uint8_t>((sample * 255u + largest / 2) / largest);
}

// Decodes 16-bit samples (PNG, PSD, PNM) and narrows them in place to bytes
// of their true value. The decoder gives PNG and PSD samples in native
// order, but copies a PNM's big-endian samples as they stand in the file.
uint8_t* decode_wide(const uint8_t* buffer, size_t length, bool big_endian, uint32_t largest, DecodedImage& image) {
    auto* samples = reinterpret_cast<uint8_t*>(stbi_load_16_from_memory(
        buffer, static_cast<int>(length), &image.width, &image.height, &image.channels, 0));
    if (samples == nullptr) return nullptr;
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) *
                         static_cast<size_t>(image.channels);
    for (size_t i = 0; i < count; ++i) { // byte i is written after samples 0...i/2 were read
        uint16_t sample = 0;
        if (big_endian) {
            sample = static_cast<uint16_t>(samples[2 * i] << 8 | samples[2 * i + 1]);
        } else {
            std::memcpy(&sample, samples + 2 * i, 2);
        }
        samples[i] = to_byte(sample, largest);
    }
    return samples;
}

// Why bytes are undecodable: the variant of a format the decoder is known not
// to read, else what the caller knows.
std::string first_cause(const char* known, const std::string& otherwise) {
    return known != nullptr ? std::string(known) : otherwise;
}

} // namespace

ImageCheck check_encoded_image(const uint8_t* buffer, size_t length) {
    ImageCheck check;
    check.length = length;
    // The decoder takes an int length.
    uint64_t width = 0, height = 0;
    if (length > static_cast<size_t>(INT_MAX)) {
        check.cause = "the decoder reads at most 2 GiB";
        return check;
    }
    if (buffer == nullptr || !decoder_size(buffer, length, width, height)) {
        check.cause = first_cause(unread_variant(buffer, length), "the decoder finds no format it reads in its header");
        return check;
    }
    ImageHeader header;
    if (!read_image_header(buffer, length, width, height, header)) {
        check.cause = first_cause(unread_variant(buffer, length), "its header is not one the gate can read with certainty");
        return check;
    }
    check.width  = width;
    check.height = height;
    // Each side is checked before the area, so the product cannot overflow.
    const uint64_t side_limit = static_cast<uint64_t>(IMAGE_SIDE_LIMIT);
    if (width > side_limit || height > side_limit) {
        check.verdict = ImageVerdict::side_too_long;
    } else if (width * height > static_cast<uint64_t>(IMAGE_PIXEL_LIMIT)) {
        check.verdict = ImageVerdict::too_many_pixels;
    } else if (static_cast<uint64_t>(length) < header.least_length) {
        check.verdict = ImageVerdict::too_short;
    } else {
        check.verdict       = ImageVerdict::decodes;
        check.largest_sample = header.largest_sample;
    }
    return check;
}

DecodedImage decode_image(const uint8_t* buffer, size_t length) {
    DecodedImage image;
    image.check = check_encoded_image(buffer, length);
    if (image.check.verdict != ImageVerdict::decodes) return image;
    const Allowance allowance(decode_allowance(image.check));
    const int       int_length = static_cast<int>(length);
    const uint32_t  largest    = image.check.largest_sample; // a PNM's, else 0
    if (stbi_is_16_bit_from_memory(buffer, int_length) != 0) {
        image.bytes = decode_wide(buffer, length, largest != 0, largest != 0 ? largest : 65535, image);
    } else {
        image.bytes = stbi_load_from_memory(buffer, int_length, &image.width, &image.height, &image.channels, 0);
        if (image.bytes != nullptr && largest != 0 && largest != 255) { // a PNM of fewer levels
            const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) *
                                 static_cast<size_t>(image.channels);
            for (size_t i = 0; i < count; ++i) image.bytes[i] = to_byte(image.bytes[i], largest);
        }
    }
    if (image.bytes == nullptr) {
        const ImageCheck check = image.check;
        image                  = DecodedImage{};
        image.check            = check;
        image.check.verdict    = ImageVerdict::undecodable;
        // the decoder's own word for what stopped it, set by this thread's failed decode
        const char* said  = stbi_failure_reason();
        image.check.cause = first_cause(unread_variant(buffer, length),
                                        said != nullptr ? "the decoder says '" + std::string(said) + "'" : "");
    }
    return image;
}

void free_decoded_image(DecodedImage& image) {
    if (image.bytes != nullptr) stbi_image_free(image.bytes);
    const ImageCheck check = image.check;
    image                  = DecodedImage{};
    image.check            = check;
}

std::string failure_reason(const ImageCheck& check) {
    if (check.verdict == ImageVerdict::decodes) return "";
    if (check.verdict == ImageVerdict::undecodable) {
        return check.cause.empty() ? "it could not be decoded" : "it could not be decoded: " + check.cause;
    }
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
