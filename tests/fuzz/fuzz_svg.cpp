// Fuzz target for the SVG parser and rasteriser. Any document must parse
// into an image (the parser fails only when memory runs out) whose paths are
// well formed, and must rasterise onto a small canvas at a scale and offset
// taken from the input without a crash, an overflow or an unbounded
// allocation. The finished bitmap must hold straight alpha: a pixel's colour
// can only be non-zero where its own alpha or a neighbour's is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "velumo/graphics/svg/SVGImage.h"
#include "velumo/graphics/svg/SVGParser.h"
#include "velumo/graphics/svg/SVGRasterizer.h"

namespace {

constexpr int SIZE = 24;

void check_model(const velumo::SVGImage& image) {
    for (const velumo::SVGShape* s = image.shapes; s; s = s->next) {
        if (s->paint_order > 63 || s->dash_count < 0 || s->dash_count > 8) std::abort();
        if (s->fill.type == velumo::SVGPaintType::Undefined || s->stroke.type == velumo::SVGPaintType::Undefined)
            std::abort();
        if (!s->paths) std::abort();
        for (const velumo::SVGPath* p = s->paths; p; p = p->next) {
            if (p->point_count < 4 || (p->point_count - 1) % 3 != 0) std::abort();
            velumo::SVGPath* copy = velumo::duplicate_svg_path(p);
            if (!copy || copy->next || std::memcmp(copy->points, p->points, sizeof(float) * 2 * p->point_count) != 0)
                std::abort();
            velumo::delete_svg_paths(copy);
        }
    }
}

void check_bitmap(const std::vector<unsigned char>& b) {
    auto alpha = [&](int x, int y) { return b[(static_cast<size_t>(y) * SIZE + x) * 4 + 3]; };
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const unsigned char* px = &b[(static_cast<size_t>(y) * SIZE + x) * 4];
            if (px[3] != 0 || (px[0] | px[1] | px[2]) == 0) continue;
            const bool lit = (x > 0 && alpha(x - 1, y)) || (x < SIZE - 1 && alpha(x + 1, y)) ||
                             (y > 0 && alpha(x, y - 1)) || (y < SIZE - 1 && alpha(x, y + 1));
            if (!lit) std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static velumo::SVGRasterizer* rasterizer = velumo::svg_rasterizer_create();
    // the first byte picks the scale and offset, the rest is the document
    const uint8_t control = size > 0 ? data[0] : 0;
    std::vector<char> text(size > 0 ? data + 1 : data, data + size);
    text.push_back('\0');
    velumo::SVGImage* image = velumo::parse_svg(text.data(), "px", 96.0f);
    if (!image) std::abort();
    check_model(*image);

    const float scale = 0.25f + static_cast<float>(control & 7) * 0.5f;
    const float offset = static_cast<float>((control >> 3) & 7) - 3.0f;
    std::vector<unsigned char> bitmap(SIZE * SIZE * 4, 0xcd);
    velumo::svg_rasterize(rasterizer, image, offset, -offset, scale, bitmap.data(), SIZE, SIZE, SIZE * 4);
    velumo::delete_svg_image(image);
    check_bitmap(bitmap);
    return 0;
}
