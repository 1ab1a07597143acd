// PImage::filter: eight whole-image filters applied in place
// to the pixel buffer (density-scaled for a PGraphics).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/ImageBlendMath.h"
#include "velumo/graphics/PImage.h"

namespace velumo {

namespace {

// Used when threshold is given NaN or an infinity. 0.5 * 255 = 127.5 rounds away from zero, so the
// level becomes 128.
constexpr float THRESHOLD_DEFAULT = 0.5f;
constexpr float POSTERIZE_DEFAULT = 4.0f;

struct Bytes {
    uint8_t r, g, b, a;
};

Bytes unpack(PackedColor c) {
    Bytes out{};
    color_unpack_bytes(c, out.r, out.g, out.b, out.a);
    return out;
}

// The brightest of red, green and blue decides, not the luminance, and alpha is kept. At level 128
// a pixel of (10, 128, 0) turns white and (127, 127, 127) turns black. A param of 0 or less gives
// level 0, which turns every pixel white.
void threshold(PackedColor* pixels, size_t count, float param) {
    // std::clamp passes NaN through, and lroundf has no defined result for it, so this test must
    // come first.
    if (!std::isfinite(param)) param = THRESHOLD_DEFAULT;
    const int level = static_cast<int>(std::lroundf(std::clamp(param, 0.0f, 1.0f) * 255.0f));
    for (size_t i = 0; i < count; ++i) {
        const Bytes p     = unpack(pixels[i]);
        const int   value = std::max({p.r, p.g, p.b}) >= level ? 255 : 0;
        pixels[i]         = color_pack_bytes(value, value, value, p.a);
    }
}

// The one luminance value goes into all three colour bytes, and alpha is carried over.
void gray(PackedColor* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Bytes p = unpack(pixels[i]);
        const int   l = luminance(p.r, p.g, p.b);
        pixels[i]     = color_pack_bytes(l, l, l, p.a);
    }
}

void opaque(PackedColor* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
}

// Flipping the low 24 bits turns each colour byte v into 255 - v and leaves the alpha in the top
// byte. A second call restores the picture.
void invert(PackedColor* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) pixels[i] ^= 0x00FFFFFFu;
}

void posterize(PackedColor* pixels, size_t count, float param) {
    if (!std::isfinite(param)) param = POSTERIZE_DEFAULT;
    // Clamped before rounding, so that a huge param cannot fall outside the integer range. 255 is
    // the largest number of levels.
    int levels = static_cast<int>(std::lroundf(std::clamp(param, -1.0f, 255.0f)));
    // At least two levels, because step divides by levels - 1.
    if (levels <= 2) levels = 2;
    // The shift picks a band from 0 to levels - 1, and the rest spreads the bands over 0 to 255.
    // With 4 levels, 100 gives 400 >> 8 = 1 and so 85, while 200 gives 800 >> 8 = 3 and so 255.
    auto step = [levels](uint8_t v) { return ((v * levels) >> 8) * 255 / (levels - 1); };
    for (size_t i = 0; i < count; ++i) {
        const Bytes p = unpack(pixels[i]);
        pixels[i]     = color_pack_bytes(step(p.r), step(p.g), step(p.b), p.a);
    }
}

// A separable Gaussian on premultiplied colours. The kernel radius is
// ceil(2.5 sigma), at least 1 and at most the image's larger side (a wider
// kernel only repeats edge pixels). Returns false when sigma changes nothing.
bool blur(PackedColor* pixels, int w, int h, float param) {
    const float sigma = param > 0.0f ? param : 0.0f; // NaN too changes nothing
    if (!(sigma > 0.0f)) return false;
    const double wanted = std::ceil(2.5 * static_cast<double>(sigma));
    // Clamped as a double, since a large or infinite sigma gives a value no int can hold. For
    // sigma 1 the radius is ceil(2.5) = 3, a kernel of 7 weights. The upper bound is at least 1
    // because filter refuses empty images.
    const int    radius = static_cast<int>(std::clamp(wanted, 1.0, static_cast<double>(std::max(w, h))));

    std::vector<float> weights(2 * static_cast<size_t>(radius) + 1);
    float              sum = 0.0f;
    for (int i = -radius; i <= radius; ++i) {
        const float weight = std::exp(-static_cast<float>(i * i) / (2.0f * sigma * sigma));
        weights[static_cast<size_t>(i + radius)] = weight;
        sum += weight;
    }
    // The weights then add up to about 1, so an area of one flat colour keeps its brightness.
    for (float& weight : weights) weight /= sum;

    const size_t       count = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Colours are weighted by their alpha before averaging, so the hidden colour of a fully
    // transparent pixel does not bleed into its neighbours.
    std::vector<float> premultiplied(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const Bytes p = unpack(pixels[i]);
        const float a = channel_from_byte(p.a);
        premultiplied[4 * i + 0] = channel_from_byte(p.r) * a;
        premultiplied[4 * i + 1] = channel_from_byte(p.g) * a;
        premultiplied[4 * i + 2] = channel_from_byte(p.b) * a;
        premultiplied[4 * i + 3] = a;
    }

    // The row pass needs its own output, because later pixels in the row still read the unblurred
    // values.
    std::vector<float> horizontal(count * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int i = -radius; i <= radius; ++i) {
                // Columns past either side read the edge pixel again, so the weights need no new
                // scaling near the border.
                const int    column = std::clamp(x + i, 0, w - 1);
                const float  weight = weights[static_cast<size_t>(i + radius)];
                const float* p      = &premultiplied[4 * (static_cast<size_t>(y) * w + column)];
                for (int c = 0; c < 4; ++c) acc[c] += weight * p[c];
            }
            std::copy(acc, acc + 4, &horizontal[4 * (static_cast<size_t>(y) * w + x)]);
        }
    }

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int i = -radius; i <= radius; ++i) {
                const int    row    = std::clamp(y + i, 0, h - 1);
                const float  weight = weights[static_cast<size_t>(i + radius)];
                const float* p      = &horizontal[4 * (static_cast<size_t>(row) * w + x)];
                for (int c = 0; c < 4; ++c) acc[c] += weight * p[c];
            }
            // Writing straight into the image works here, since this pass reads from horizontal
            // alone.
            PackedColor& out = pixels[static_cast<size_t>(y) * w + x];
            // Nothing visible lies under the kernel. The pixel becomes transparent black, which
            // also avoids dividing by zero below.
            if (acc[3] <= 0.0f) {
                out = 0;
                continue;
            }
            // Rounding in the sums can lift the alpha slightly above 1.
            const float a = std::min(acc[3], 1.0f);
            // Dividing by the alpha undoes the premultiplication. The clamp absorbs rounding that
            // would take a channel past 1.
            auto colour   = [a](float premultiplied_value) {
                return channel_to_byte(std::clamp(premultiplied_value / a, 0.0f, 1.0f));
            };
            out = color_pack_bytes(colour(acc[0]), colour(acc[1]), colour(acc[2]), channel_to_byte(a));
        }
    }
    return true;
}

// ERODE keeps the darkest of a pixel and its four neighbours, DILATE the
// brightest, by luminance; ties keep the earlier candidate.
void morphology(PackedColor* pixels, int w, int h, bool erode) {
    // A copy of the whole image, because pixels already written would otherwise feed into their
    // neighbours and spread the effect further than one pixel.
    const std::vector<PackedColor> before(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h));
    auto at = [&](int x, int y) { return before[static_cast<size_t>(y) * w + x]; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            PackedColor candidate = at(x, y);
            int         level     = luminance(candidate);
            auto        consider  = [&](PackedColor other) {
                const int other_level = luminance(other);
                // The comparison is strict, and the winner is copied whole, alpha included, so no
                // new colours are mixed.
                if (erode ? other_level < level : other_level > level) {
                    candidate = other;
                    level     = other_level;
                }
            };
            // Neighbours outside the image are skipped, and diagonal ones are not looked at.
            if (x > 0) consider(at(x - 1, y));
            if (x + 1 < w) consider(at(x + 1, y));
            if (y > 0) consider(at(x, y - 1));
            if (y + 1 < h) consider(at(x, y + 1));
            pixels[static_cast<size_t>(y) * w + x] = candidate;
        }
    }
}

} // namespace

// Prepares the buffer, checks size and mode, runs one filter over the whole buffer, then reports
// the full rectangle as changed. param matters to THRESHOLD, POSTERIZE and BLUR; the other modes
// ignore it.
void PImage::filter(int mode, float param) {
    if (!prepare_pixels()) {
        error("'", "filter", "' :: ", "pixel buffer not initialized");
        return;
    }
    // The logical size is cut to an int before it is scaled: width 100.5 at density 2 gives 200,
    // not 201. The product is 64 bits wide so that the range check below sees the true value.
    const int64_t w64 = static_cast<int64_t>(get_density()) * static_cast<int>(width);
    const int64_t h64 = static_cast<int64_t>(get_density()) * static_cast<int>(height);
    if (w64 <= 0 || h64 <= 0 || w64 > INT32_MAX || h64 > INT32_MAX) return;
    if (mode < THRESHOLD || mode > DILATE) {
        warning("'", "filter", "' :: ", "unknown filter mode: ", mode);
        return;
    }
    const int    w     = static_cast<int>(w64);
    const int    h     = static_cast<int>(h64);
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    switch (mode) {
        case THRESHOLD: threshold(pixels, count, param); break;
        case GRAY: gray(pixels, count); break;
        case OPAQUE: opaque(pixels, count); break;
        case INVERT: invert(pixels, count); break;
        case POSTERIZE: posterize(pixels, count, param); break;
        case BLUR:
            // A blur that changed nothing skips pixels_changed.
            if (!blur(pixels, w, h, param)) return;
            break;
        case ERODE: morphology(pixels, w, h, true); break;
        case DILATE: morphology(pixels, w, h, false); break;
        default: break;
    }
    pixels_changed(0, 0, w, h);
}

} // namespace velumo
