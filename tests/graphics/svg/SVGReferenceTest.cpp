// Our SVG rasteriser against librsvg's `rsvg-convert`, an independent
// renderer, over the drawings in tests/data/svg/reference.
//
// Both renderings are composited over white and compared only where neither
// anti-aliasing nor edge placement can differ: a pixel counts when its 3x3
// neighbourhood is evenly covered or wholly empty in both alpha masks. So
// the drawings keep their shapes apart: an edge of one shape over another
// lies inside the covered mask and would be compared as interior. Edges are
// judged by the masks' IoU, weighted by coverage rather than thresholded,
// because an edge on a half pixel gives 125 with our five samples and 128
// with librsvg, and a threshold at 128 would flip a whole row of pixels.
// Set VELUMO_SVG_REFERENCE_REPORT=1 to print every drawing's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "velumo/graphics/ImageDecoding.h"
#include "velumo/graphics/SVGImageLoading.h"

using namespace velumo;

namespace {

constexpr int    INTERIOR_TOLERANCE = 2;
constexpr double MIN_MASK_IOU       = 0.98;

// Straight RGBA bytes, row-major.
struct Rgba {
    int                  width = 0, height = 0;
    std::vector<uint8_t> bytes;
};

bool rsvg_available() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

Rgba render_with_rsvg(const std::filesystem::path& svg, const std::filesystem::path& png) {
    const std::string command = "rsvg-convert -f png -o " + shell_quoted(png.string()) + " " + shell_quoted(svg.string());
    Rgba out;
    if (std::system(command.c_str()) != 0) return out;
    const std::string encoded = velumo_test::read_file(png);
    DecodedImage      decoded = decode_image(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size());
    if (!decoded.bytes || (decoded.channels != 3 && decoded.channels != 4)) {
        free_decoded_image(decoded);
        return out;
    }
    out.width  = decoded.width;
    out.height = decoded.height;
    out.bytes.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (size_t i = 0; i < static_cast<size_t>(out.width) * out.height; ++i) {
        for (int c = 0; c < 3; ++c) out.bytes[i * 4 + c] = decoded.bytes[i * decoded.channels + c];
        out.bytes[i * 4 + 3] = decoded.channels == 4 ? decoded.bytes[i * 4 + 3] : 255;
    }
    free_decoded_image(decoded);
    return out;
}

Rgba render_with_velumo(const std::filesystem::path& svg) {
    Rgba out;
    std::unique_ptr<PImage> image(loadSVGImage(svg.string(), 1.0f));
    if (!image) return out;
    out.width  = static_cast<int>(image->width);
    out.height = static_cast<int>(image->height);
    out.bytes.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (size_t i = 0; i < static_cast<size_t>(out.width) * out.height; ++i) {
        const uint32_t p = image->pixels[i]; // 0xAABBGGRR
        for (int c = 0; c < 4; ++c) out.bytes[i * 4 + c] = static_cast<uint8_t>(p >> (8 * c));
    }
    return out;
}

struct Comparison {
    int    max_error      = 0;
    int    max_x          = 0; // where the largest error lies
    int    max_y          = 0;
    double mean_error     = 0;
    int    interior_count = 0;
    double iou            = 1;
};

uint8_t alpha_at(const Rgba& image, int x, int y) { return image.bytes[(static_cast<size_t>(y) * image.width + x) * 4 + 3]; }

// Away from every edge: the 3x3 neighbourhood has one alpha in each
// rendering (within 2, so that a half-transparent shape, 127 here and 128 in
// librsvg, still counts), and it is empty in both or covered in both.
// Pixels on the image border are left out with the edges.
bool is_interior(const Rgba& a, const Rgba& b, int x, int y) {
    if (x < 1 || y < 1 || x + 1 >= a.width || y + 1 >= a.height) return false;
    const int centre_a = alpha_at(a, x, y), centre_b = alpha_at(b, x, y);
    if ((centre_a == 0) != (centre_b == 0)) return false;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (std::abs(alpha_at(a, x + dx, y + dy) - centre_a) > 2 || std::abs(alpha_at(b, x + dx, y + dy) - centre_b) > 2) return false;
        }
    }
    return true;
}

int over_white(const Rgba& image, size_t pixel, int channel) {
    const int alpha = image.bytes[pixel * 4 + 3];
    const int value = image.bytes[pixel * 4 + channel];
    return (value * alpha + 255 * (255 - alpha) + 127) / 255;
}

Comparison compare(const Rgba& ours, const Rgba& theirs) {
    Comparison result;
    double     intersection = 0, united = 0;
    double     error_sum = 0;
    for (int y = 0; y < ours.height; ++y) {
        for (int x = 0; x < ours.width; ++x) {
            const uint8_t a = alpha_at(ours, x, y), b = alpha_at(theirs, x, y);
            intersection += std::min(a, b);
            united       += std::max(a, b);
            if (!is_interior(ours, theirs, x, y)) continue;
            const size_t pixel = static_cast<size_t>(y) * ours.width + x;
            for (int c = 0; c < 3; ++c) {
                const int error   = std::abs(over_white(ours, pixel, c) - over_white(theirs, pixel, c));
                if (error > result.max_error) {
                    result.max_error = error;
                    result.max_x     = x;
                    result.max_y     = y;
                }
                error_sum += error;
            }
            ++result.interior_count;
        }
    }
    result.mean_error = result.interior_count ? error_sum / (3.0 * result.interior_count) : 0;
    result.iou        = united > 0 ? intersection / united : 1;
    return result;
}

} // namespace

TEST(SVGReference, MatchesRsvgConvert) {
    if (!rsvg_available()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    const bool report = std::getenv("VELUMO_SVG_REFERENCE_REPORT") != nullptr;

    std::vector<std::filesystem::path> fixtures;
    for (const auto& entry : std::filesystem::directory_iterator(velumo_test::source_dir() / "tests/data/svg/reference")) {
        if (entry.path().extension() == ".svg") fixtures.push_back(entry.path());
    }
    std::sort(fixtures.begin(), fixtures.end());
    ASSERT_FALSE(fixtures.empty());

    velumo_test::TempDir dir;
    for (const auto& svg : fixtures) {
        const std::string name   = svg.stem().string();
        const Rgba        ours   = render_with_velumo(svg);
        const Rgba        theirs = render_with_rsvg(svg, dir / (name + ".png"));
        ASSERT_FALSE(ours.bytes.empty()) << name;
        ASSERT_FALSE(theirs.bytes.empty()) << name << ": rsvg-convert gave no image";
        ASSERT_EQ(ours.width, theirs.width) << name;
        ASSERT_EQ(ours.height, theirs.height) << name;

        const Comparison c    = compare(ours, theirs);
        const bool       fail = c.max_error > INTERIOR_TOLERANCE || c.iou < MIN_MASK_IOU;
        if (report || fail) {
            std::printf("%-22s interior max %3d at (%d, %d) mean %6.3f over %d px, mask IoU %.4f\n", name.c_str(), c.max_error,
                        c.max_x, c.max_y, c.mean_error, c.interior_count, c.iou);
        }
        EXPECT_LE(c.max_error, INTERIOR_TOLERANCE) << name;
        EXPECT_GE(c.iou, MIN_MASK_IOU) << name;
    }
}
