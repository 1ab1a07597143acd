// loadImage and loadFont: the two roads to the bytes, then PImage or PFont.
#include "velumo/graphics/MediaLoading.h"

#include <cstdint>
#include <vector>

#include "velumo/core/DataURI.h"
#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/NameLoading.h"
#include "velumo/core/PathUtils.h"
#include "velumo/graphics/ImageDecoding.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PImage.h"

namespace velumo {

namespace {

std::vector<uint8_t> media_bytes(const std::string& name) {
    if (is_data_uri(name) || is_supported_url(name)) return load_bytes_resolved(name);
    return load_file(dataPath(name));
}

} // namespace

PImage* loadImage(const std::string& name) {
    const std::vector<uint8_t> bytes = media_bytes(name);
    if (bytes.empty()) {
        error("'", "loadImage", "' :: ", "loading image failed: '", logged_name(name), "'");
        return nullptr;
    }
    // Told here, with the name, on one line. Too few bytes for the declared
    // size is a broken image, 0 x 0 like bytes that do not decode; a size
    // past the limits is no image at all.
    DecodedImage decoded = decode_image(bytes.data(), bytes.size());
    if (decoded.bytes == nullptr) {
        error("'", "loadImage", "' :: ", "loading image failed: '", logged_name(name), "': ",
              failure_reason(decoded.check));
        const ImageVerdict verdict = decoded.check.verdict;
        return verdict == ImageVerdict::side_too_long || verdict == ImageVerdict::too_many_pixels ? nullptr
                                                                                                   : new PImage();
    }
    auto* image = new PImage(decoded.bytes, decoded.width, decoded.height, static_cast<uint8_t>(decoded.channels));
    free_decoded_image(decoded);
    return image;
}

PFont* loadFont(const std::string& name, const std::string& characters, float size) {
    const std::vector<uint8_t> bytes = media_bytes(name);
    if (bytes.empty()) {
        error("loadFont() failed: '", logged_name(name), "'");
        return nullptr;
    }
    return new PFont(bytes.data(), bytes.size(), characters, size);
}

PFont* loadFont(const std::string& name, float size) { return loadFont(name, default_character_set, size); }

} // namespace velumo
