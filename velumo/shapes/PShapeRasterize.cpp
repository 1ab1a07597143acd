// PShape::rasterize: the shape's SVG file parsed again and drawn into an
// image of the requested size, scaled to fit and centred (letterboxed; the
// uncovered border stays transparent).
//
// The shape tree itself is not drawn: its curves are already flattened, so
// the file gives the sharper picture. Sizes above SVG_MAX_IMAGE_SIDE and
// drawings of non-finite size are refused with an error line here, since the
// rasterising call below refuses sizes without a word.
#include <algorithm>
#include <cmath>

#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"
#include "velumo/graphics/SVGImageLoading.h"
#include "velumo/graphics/svg/SVGParser.h"
#include "velumo/shapes/PShape.h"

namespace velumo {

PImage* PShape::rasterize(int width, int height) {
    if (svg_source_path.empty()) {
        warning("PShape::rasterize() is only supported on SVG-sourced shapes (loadShape(\".svg\"))");
        return nullptr;
    }
    SVGImage* image = parse_svg_file(svg_source_path.c_str(), "px", 96.0f);
    if (image == nullptr) {
        error("PShape::rasterize() failed to re-parse source SVG: ", quoted_name(svg_source_path));
        return nullptr;
    }
    if (width <= 0 || height <= 0) {
        delete_svg_image(image);
        return nullptr;
    }
    // a drawing of unreadable size has no place to be fitted into
    const bool drawable = std::isfinite(image->width) && std::isfinite(image->height) &&
                          width <= SVG_MAX_IMAGE_SIDE && height <= SVG_MAX_IMAGE_SIDE;

    float drawn_width  = image->width;
    float drawn_height = image->height;
    float scale        = 1.0f;
    if (drawn_width > 0.0f && drawn_height > 0.0f) {
        scale = std::min(static_cast<float>(height) / drawn_height, static_cast<float>(width) / drawn_width);
        drawn_width *= scale;
        drawn_height *= scale;
    }
    const float tx = (static_cast<float>(width) - drawn_width) * 0.5f;
    const float ty = (static_cast<float>(height) - drawn_height) * 0.5f;

    PImage* result = drawable ? svg_rasterize_to_image(image, width, height, scale, tx, ty) : nullptr;
    delete_svg_image(image);
    if (result == nullptr) {
        error("PShape::rasterize() rasterization failed: ", quoted_name(svg_source_path), " (", width, "x", height,
              ")");
    }
    return result;
}

} // namespace velumo
