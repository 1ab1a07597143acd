// loadImage and loadFont: the two roads to the bytes, then PImage or PFont.
#include "velumo/graphics/MediaLoading.h"

#include <cstdint>
#include <vector>

#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/NameLoading.h"
#include "velumo/core/PathUtils.h"
#include "velumo/graphics/ImageDecoding.h"
#include "velumo/graphics/ImageHeader.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PImage.h"

namespace velumo {

namespace {

std::vector<uint8_t> media_bytes(const std::string& name) {
    if (is_supported_url(name)) return load_bytes_resolved(name);
    return load_file(dataPath(name));
}

} // namespace

PImage* loadImage(const std::string& name) {
    const std::vector<uint8_t> bytes = media_bytes(name);
    if (bytes.empty()) {
        error("'", "loadImage", "' :: ", "loading image failed: '", name, "'");
        return nullptr;
    }
    // Each side is checked before the area, so the product cannot overflow.
    ImageHeader header;
    if (read_image_header(bytes.data(), bytes.size(), header)) {
        const uint64_t side_limit = static_cast<uint64_t>(IMAGE_SIDE_LIMIT);
        if (header.width > side_limit || header.height > side_limit) {
            error("'", "loadImage", "' :: ", "loading image failed: '", name, "': its header declares ", header.width,
                  " x ", header.height, " pixels, a side longer than the limit of ", IMAGE_SIDE_LIMIT);
            return nullptr;
        }
        if (header.width * header.height > static_cast<uint64_t>(IMAGE_PIXEL_LIMIT)) {
            error("'", "loadImage", "' :: ", "loading image failed: '", name, "': its header declares ", header.width,
                  " x ", header.height, " pixels, more than the limit of ", IMAGE_PIXEL_LIMIT, " (16384 x 16384)");
            return nullptr;
        }
    }
    return new PImage(bytes.data(), static_cast<int>(bytes.size()));
}

PFont* loadFont(const std::string& name, const std::string& characters, float size) {
    const std::vector<uint8_t> bytes = media_bytes(name);
    if (bytes.empty()) {
        error("loadFont() failed: '", name, "'");
        return nullptr;
    }
    return new PFont(bytes.data(), bytes.size(), characters, size);
}

PFont* loadFont(const std::string& name, float size) { return loadFont(name, default_character_set, size); }

} // namespace velumo
