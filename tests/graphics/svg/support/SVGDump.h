#pragma once
// Text dumps of parsed SVG images for the parser tests: one line per image,
// shape and path, numbers with up to six significant digits, so a test can
// compare a whole parsed model (or one line of it) with an expected text.
#include <memory>
#include <string>
#include <vector>

#include "velumo/graphics/svg/SVGImage.h"

namespace velumo_test {

struct SVGImageDeleter {
    void operator()(velumo::SVGImage* image) const { velumo::delete_svg_image(image); }
};
using SVGImagePtr = std::unique_ptr<velumo::SVGImage, SVGImageDeleter>;

// Parses a copy of the text in pixels at 96 dots per inch.
SVGImagePtr parse_svg_text(const std::string& text);

std::string dump_paint(const velumo::SVGPaint& paint);
std::string dump_path(const velumo::SVGPath& path);          // "closed 0,0 3.33,0 ..."
std::string dump_shape(const velumo::SVGShape& shape);       // style only, no paths
std::string dump_image(const velumo::SVGImage& image);       // everything, one line per record

std::vector<const velumo::SVGShape*> shapes_of(const velumo::SVGImage& image);
std::vector<const velumo::SVGPath*>  paths_of(const velumo::SVGShape& shape);
int segment_count(const velumo::SVGPath& path);

} // namespace velumo_test
