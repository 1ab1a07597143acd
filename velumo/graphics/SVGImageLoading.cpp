// SVG images: the rasteriser wrapped around one call, and `loadSVGImage`.
//
// The parsed image lives only for one load: it is freed right after
// rasterising, on every path that created it.
#include "velumo/graphics/SVGImageLoading.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "velumo/core/DataURI.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/graphics/svg/SVGParser.h"
#include "velumo/graphics/svg/SVGRasterizer.h"

namespace velumo {

namespace {

// The image's side in pixels at this scale, or -1 when it cannot be made.
int scaled_side(float scale, float side) {
    // The side is rounded up so a partly covered last row or column still gets a pixel: side 10.2
    // at scale 2 is 20.4 and gives 21.
    const double value = std::ceil(static_cast<double>(scale) * static_cast<double>(side));
    // This test must come before the cast, because converting a double outside the range of int is
    // undefined. A side of exactly SVG_MAX_IMAGE_SIDE passes.
    if (!std::isfinite(value) || value > SVG_MAX_IMAGE_SIDE) return -1;
    if (value <= 0.0) return 0;
    return static_cast<int>(value);
}

} // namespace

PImage* svg_rasterize_to_image(const SVGImage* image, int width, int height, float scale, float tx, float ty) {
    if (width <= 0 || height <= 0 || !image) return nullptr;
    // With both sides at the limit the buffer takes 16384 * 16384 * 4 bytes, which is 1 GiB, and
    // the row length width * 4 still fits an int.
    if (width > SVG_MAX_IMAGE_SIDE || height > SVG_MAX_IMAGE_SIDE) return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (bytes / 4u / static_cast<uint64_t>(width) != static_cast<uint64_t>(height)) return nullptr;

    SVGRasterizer* rasterizer = svg_rasterizer_create();
    if (!rasterizer) return nullptr;
    auto* buffer = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (!buffer) {
        svg_rasterizer_delete(rasterizer);
        return nullptr;
    }
    svg_rasterize(rasterizer, image, tx, ty, scale, buffer, width, height, width * 4);
    svg_rasterizer_delete(rasterizer);

    PImage* result = nullptr;
    try {
        result = new PImage(buffer, width, height, 4);
    } catch (const std::bad_alloc&) {
        // A bad_alloc ends here as a null result, so control still reaches the free below and the
        // buffer does not leak.
        result = nullptr;
    }
    std::free(buffer);
    // An image object without pixels counts as a failure, so the caller gets either null or an
    // image that has pixels.
    if (result && !result->pixels) {
        delete result;
        result = nullptr;
    }
    return result;
}

PImage* loadSVGImage(const std::string& path, float scale) {
    const std::string resolved = dataPath(path);
    if (!file_exists(resolved)) {
        error("loadSVGImage() file not found: '", logged_name(path), "' (resolved: '", logged_name(resolved), "')");
        return nullptr;
    }
    SVGImage* image = parse_svg_file(resolved.c_str(), "px", 96.0f);
    if (!image) {
        error("loadSVGImage() failed to parse SVG: ", logged_name(path));
        return nullptr;
    }
    // The default is set before the sides are computed, so the bitmap size and the drawing use the
    // same scale. A NaN scale passes this test, but scaled_side then returns -1.
    if (scale <= 0.0f) scale = 1.0f;
    const int width  = scaled_side(scale, image->width);
    const int height = scaled_side(scale, image->height);
    PImage* result = nullptr;
    // Sides of 0 and -1 both skip the call and leave the result null, ending in the same error
    // line as a failed rasterisation.
    if (width > 0 && height > 0) result = svg_rasterize_to_image(image, width, height, scale, 0.0f, 0.0f);
    delete_svg_image(image);
    if (!result) {
        error("loadSVGImage() rasterization failed: ", logged_name(path));
        return nullptr;
    }
    return result;
}

} // namespace velumo
