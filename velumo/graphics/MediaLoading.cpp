// loadImage and loadFont: the two roads to the bytes, then PImage or PFont.
#include "velumo/graphics/MediaLoading.h"

#include <cstdint>
#include <vector>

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
    // The gate's own refusals are told here with the name. Too few bytes
    // for the declared size is a broken image, 0 x 0 like bytes that do not
    // decode; a size past the limits is no image at all.
    const ImageCheck check = check_encoded_image(bytes.data(), bytes.size());
    if (image_refused(check.verdict)) {
        error("'", "loadImage", "' :: ", "loading image failed: '", name, "': ", refusal_reason(check));
        return check.verdict == ImageVerdict::too_short ? new PImage() : nullptr;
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
