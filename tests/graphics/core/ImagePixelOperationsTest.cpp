// The image's region operations: copy with clipping and scaling, get, set,
// resize, clear, mask and the uploads, on plain images and on a surface of
// pixel density 2 whose buffer is twice as wide and high.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "PixelTestGraphics.h"
#include "support/LogCapture.h"
#include "velumo/graphics/ImageResize.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/PixelRegion.h"
#include "velumo/graphics/CurrentGraphics.h"

using namespace velumo;
using velumo_test::LogCapture;
using velumo_test::PixelTestGraphics;
using velumo_test::Region;

namespace {

// a distinct opaque colour for every position, so that any misplaced pixel shows
PackedColor marker(int x, int y) { return color_pack_bytes(x, y, (x * 7 + y * 13) & 0xFF, 255); }

// Pixels are stored row by row, (x, y) at y * w + x. Two calls with the same size give identical
// images, so a second one can serve as the reference after the first has been changed.
std::unique_ptr<PImage> marked_image(int w, int h) {
    auto image = std::make_unique<PImage>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) image->pixels[y * w + x] = marker(x, y);
    }
    return image;
}

// The image's width is a float and is cut to whole columns for the row step. Nothing is checked
// against the bounds, so callers must stay inside the image.
PackedColor at(const PImage& image, int x, int y) { return image.pixels[y * static_cast<int>(image.width) + x]; }

// Sets g for the length of a scope, so that calls without a graphics argument have one to use. The
// destructor stores nullptr and not the earlier value: nesting two of these would leave g null
// after the inner one ends, and the tests that expect no g depend on it being null again.
struct CurrentGraphics {
    explicit CurrentGraphics(PGraphics* graphics) { g = graphics; }
    ~CurrentGraphics() { g = nullptr; }
};

} // namespace

TEST(ClipRectangles, KeepsSourceAndDestinationInProportion) {
    struct Case {
        const char*       name;
        double            sx, sy, sw, sh, dx, dy, dw, dh;
        // False when nothing is left after clipping; expected is then not looked at.
        bool              any;
        ClippedRectangles expected;
    };
    // Both buffers are 100 x 100. What is cut from one rectangle is cut from the other in
    // proportion to the scale. In "scaled source cut" 20 source columns cover 40 destination
    // columns, so losing the 10 left of the buffer moves the destination start from 0 to 20 and
    // leaves it 20 wide. In "destination above" the 4 rows above the top are skipped in the source
    // too, which then starts at row 4 with 6 rows left.
    const Case cases[] = {
        {"inside", 10, 20, 30, 40, 5, 6, 30, 40, true, {10, 20, 30, 40, 5, 6, 30, 40}},
        {"source left of buffer", -5, 0, 10, 10, 0, 0, 10, 10, true, {0, 0, 5, 10, 5, 0, 5, 10}},
        {"scaled source cut", -10, 0, 20, 10, 0, 0, 40, 10, true, {0, 0, 10, 10, 20, 0, 20, 10}},
        {"destination past the right", 0, 0, 20, 20, 90, 90, 20, 20, true, {0, 0, 10, 10, 90, 90, 10, 10}},
        {"destination above", 0, 0, 10, 10, 0, -4, 10, 10, true, {0, 4, 10, 6, 0, 0, 10, 6}},
        {"source outside", 100, 0, 10, 10, 0, 0, 10, 10, false, {}},
        {"destination outside", 0, 0, 10, 10, -20, 0, 10, 10, false, {}},
        {"empty", 0, 0, 0, 10, 0, 0, 10, 10, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = clip_rectangles(100, 100, 100, 100, c.sx, c.sy, c.sw, c.sh, c.dx, c.dy, c.dw, c.dh);
        // Has to stop the test on a mismatch, since the record is dereferenced below.
        ASSERT_EQ(record.has_value(), c.any);
        if (!record) continue;
        const ClippedRectangles& r = *record;
        // Source values come first, then destination values, so a failure at "value 5" means
        // destination_y.
        const int got[8]  = {r.source_x, r.source_y, r.source_width, r.source_height,
                             r.destination_x, r.destination_y, r.destination_width, r.destination_height};
        const ClippedRectangles& e = c.expected;
        const int want[8] = {e.source_x, e.source_y, e.source_width, e.source_height,
                             e.destination_x, e.destination_y, e.destination_width, e.destination_height};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << "value " << i;
    }
}

TEST(ImageCopy, SameSizeCopiesBitForBitAndClipsBothRectangles) {
    auto source = marked_image(100, 100);
    // Alpha is 0 but the colour bytes are not. A copy that blended or cleaned up transparent
    // pixels would lose them.
    source->pixels[0] = 0x00123456u; // transparent pixels are copied too
    PImage target(100, 100);
    target.copy(source.get(), -5, 0, 10, 10, 0, 0, 10, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // The five source columns left of the image leave target columns 0 to 4 at their
            // initial 0. Column 5 receives source column 0, including the transparent pixel set
            // above.
            const PackedColor expected = x < 5 ? 0u : at(*source, x - 5, y);
            ASSERT_EQ(at(target, x, y), expected) << x << "," << y;
        }
    }
    PImage whole(100, 100);
    whole.copy(source.get(), 0, 0, 100, 100, 0, 0, 100, 100);
    for (int i = 0; i < 100 * 100; ++i) ASSERT_EQ(whole.pixels[i], source->pixels[i]) << i;
}

TEST(ImageCopy, OverlappingCopyOntoItselfReadsTheContentBeforeTheCall) {
    auto image    = marked_image(20, 20);
    auto original = marked_image(20, 20);
    // Rows 2 to 9 are both read and written. Copying straight from top to bottom would overwrite
    // row 2 with row 0 and later read that as the source for row 4, so the result must come from
    // the content as it was on entry.
    image->copy(0, 0, 10, 10, 3, 2, 10, 10); // the form without a source
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool        moved    = x >= 3 && x < 13 && y >= 2 && y < 12;
            const PackedColor expected = moved ? at(*original, x - 3, y - 2) : at(*original, x, y);
            ASSERT_EQ(at(*image, x, y), expected) << x << "," << y;
        }
    }
}

TEST(ImageCopy, ScalingResamplesWithTheDestinationsFilter) {
    // a flat colour stays flat through any filter; point sampling doubles pixels exactly
    PImage flat(10, 10);
    // Every channel is constant, so any filter whose weights sum to 1 returns the exact bytes.
    std::fill(flat.pixels, flat.pixels + 100, color_pack_bytes(200, 100, 50, 255));
    PImage scaled(20, 20);
    scaled.copy(&flat, 0, 0, 10, 10, 0, 0, 20, 20);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(scaled.pixels[i], color_pack_bytes(200, 100, 50, 255)) << i;

    auto   source = marked_image(4, 4);
    PImage doubled(8, 8);
    // Set on the destination only; the source keeps its default filter. The exact doubling below
    // therefore shows whose setting is used: target (5, 3) must equal source (2, 1).
    doubled.resize_filter = RESIZE_FILTER_POINT_SAMPLE;
    doubled.copy(source.get(), 0, 0, 4, 4, 0, 0, 8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) ASSERT_EQ(at(doubled, x, y), at(*source, x / 2, y / 2)) << x << "," << y;
    }
}

TEST(ImageCopy, DegenerateRectanglesWarnOnceAndMissingPixelsAreErrors) {
    // A once-warning stays used up for the rest of the process. Without the reset an earlier test
    // could have spent it, and the count below would be 0.
    reset_once_warnings();
    auto   source = marked_image(4, 4);
    PImage target(4, 4);
    {
        LogCapture log;
        target.copy(source.get(), 0, 0, 0, 4, 0, 0, 4, 4);
        // Here the destination height is bad, above it was the source width. Both share one
        // once-warning, hence a single entry for two calls.
        target.copy(source.get(), 0, 0, 4, 4, 0, 0, 4, -1);
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains("'copy' :: degenerate rectangle ( width or height <= 0 ), ignoring"));
    }
    PImage empty;
    // Unlike the warning above, this error must appear on every call, so each round counts it with
    // its own capture.
    for (int round = 0; round < 2; ++round) {
        LogCapture log;
        target.copy(&empty, 0, 0, 4, 4, 0, 0, 4, 4);
        EXPECT_EQ(log.errors().size(), 1u);
        EXPECT_TRUE(log.contains("'copy' :: pixel buffer not initialized"));
    }
    // None of the refused copies may have written anything to the target.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(target.pixels[i], 0u);
}

TEST(ImageGet, RegionPartlyOutsideIsTransparentBlackThere) {
    auto                    image = marked_image(100, 100);
    // get hands over a new image that the caller must delete; the unique_ptr takes care of that.
    std::unique_ptr<PImage> region(image->get(-10, 0, 20, 20));
    ASSERT_NE(region, nullptr);
    EXPECT_FLOAT_EQ(region->width, 20.0f);
    EXPECT_TRUE(region->owns_pixels);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // The region starts at image column -10, so its columns 0 to 9 lie outside and column
            // 10 is image column 0.
            const PackedColor expected = x < 10 ? 0u : at(*image, x - 10, y);
            ASSERT_EQ(at(*region, x, y), expected) << x << "," << y;
        }
    }
}

TEST(ImageGet, DegenerateSizeGivesAnEmptyImageWarningOnce) {
    // Needed for the count of exactly one warning, in case an earlier test already triggered it.
    reset_once_warnings();
    auto       image = marked_image(4, 4);
    LogCapture log;
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<PImage> region(image->get(0, 0, 0, 3));
        ASSERT_NE(region, nullptr);
        // The result is a real object without pixels, not a null pointer, so callers have to test
        // pixels before reading.
        EXPECT_EQ(region->pixels, nullptr);
    }
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("'get' :: degenerate rectangle ( width or height <= 0 ), returning empty image"));
}

TEST(ImageSet, PlacesTheWholeSourceAndWarnsEveryTimeForNull) {
    auto   patch = marked_image(3, 2);
    PImage target(5, 5);
    // Only two of the six patch pixels fit: (0, 0) lands on (3, 4) and (1, 0) on (4, 4).
    target.set(3, 4, patch.get()); // clipped at the right and the bottom
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const PackedColor expected = (x >= 3 && y >= 4) ? at(*patch, x - 3, y - 4) : 0u;
            ASSERT_EQ(at(target, x, y), expected) << x << "," << y;
        }
    }
    LogCapture log;
    target.set(0, 0, nullptr);
    // The repeated call must warn again. This is not a once-warning, so no reset is needed at the
    // start.
    target.set(0, 0, nullptr);
    EXPECT_EQ(log.warnings().size(), 2u);
    EXPECT_TRUE(log.contains("'set' :: source image is null ( note: `set(x, y, 0)` resolves to this overload )"));
}

TEST(ImageResize, DerivesAMissingSideFromTheAspectRatio) {
    struct Case {
        int   from_w, from_h, to_w, to_h;
        float width, height;
        // Whole pixels held by the array, which can be fewer than the float size suggests.
        int   pixel_w, pixel_h;
    };
    // A side given as 0 is derived from the other: 50 * 200 / 100 = 100 in the first row. In the
    // second 33 * 30 / 100 = 9.9 stays as the image's height, while the array has only 9 rows.
    const Case cases[] = {
        {200, 100, 0, 50, 100.0f, 50.0f, 100, 50},
        {100, 30, 33, 0, 33.0f, 9.9f, 33, 9},
        {10, 10, 20, 5, 20.0f, 5.0f, 20, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.to_w) + "x" + std::to_string(c.to_h));
        PImage image(c.from_w, c.from_h);
        std::fill(image.pixels, image.pixels + c.from_w * c.from_h, color_pack_bytes(9, 99, 199, 255));
        image.resize(c.to_w, c.to_h);
        EXPECT_NEAR(image.width, c.width, 1e-4);
        EXPECT_NEAR(image.height, c.height, 1e-4);
        EXPECT_TRUE(image.owns_pixels);
        EXPECT_EQ(image.texture_id, -1);
        // Walks the whole-pixel count, because a loop up to 9.9 rows would run past the end of the
        // array.
        for (int i = 0; i < c.pixel_w * c.pixel_h; ++i) ASSERT_EQ(image.pixels[i], color_pack_bytes(9, 99, 199, 255));
    }
}

TEST(ImageResize, EveryFilterIdResamplesAndPointSampleKeepsPixelsExact) {
    auto source = marked_image(6, 4);
    // Includes 0 and 99, ids that name no particular filter and must still give a usable result.
    for (int filter : {0, 1, 2, 3, 4, 5, 6, 99}) {
        SCOPED_TRACE(filter);
        // A fresh copy each time, since resize replaces the pixels and the next filter has to
        // start from the same 6 x 4 source.
        PImage image(*source);
        image.resize_filter = filter;
        image.resize(3, 2);
        ASSERT_NE(image.pixels, nullptr);
        for (int i = 0; i < 6; ++i) {
            uint8_t r, g_, b, a;
            color_unpack_bytes(image.pixels[i], r, g_, b, a);
            EXPECT_EQ(a, 255) << i; // opaque stays opaque: the array is filled, not left cleared
        }
        if (filter == RESIZE_FILTER_POINT_SAMPLE) {
            for (int y = 0; y < 2; ++y) {
                // At half size the centre of target pixel x falls at (x + 0.5) * 2 = 2x + 1 in the
                // source, so target (2, 1) takes source (5, 3).
                for (int x = 0; x < 3; ++x) EXPECT_EQ(at(image, x, y), at(*source, 2 * x + 1, 2 * y + 1));
            }
        }
    }
}

TEST(ImageResize, AResampleThatCannotRunLeavesAClearedArray) {
    PImage image(4, 4);
    // White in the old array makes sure that the zeros found later come from a cleared new one.
    std::fill(image.pixels, image.pixels + 16, 0xFFFFFFFFu);
    // Cut to whole columns, a width of 0.5 is 0, although the height and the pixel pointer still
    // look usable.
    image.width = 0.5f; // pixels but no whole column: nothing to resample from
    image.resize(2, 2);
    // The new 2 x 2 array is installed even though the resample failed, so the pixels stay
    // readable.
    ASSERT_NE(image.pixels, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image.pixels[i], 0u) << i;
}

TEST(ResamplePixels, RefusesBadSizesAndStridesWithoutWriting) {
    const PackedColor in[4] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        int         in_w, in_h, in_stride, out_w, out_h, out_stride;
    };
    // Each row has one thing wrong. Strides are in bytes: two pixels of four bytes need 8, so 4
    // and 7 are both too short.
    const Case cases[] = {
        {"empty input", 0, 2, 0, 2, 2, 0},     {"empty output", 2, 2, 0, 2, -1, 0},
        {"short input rows", 2, 2, 4, 2, 2, 0}, {"short output rows", 2, 2, 0, 2, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both kinds of filter are tried, so that neither accepts sizes the other refuses.
        for (int filter : {RESIZE_FILTER_MITCHELL, RESIZE_FILTER_POINT_SAMPLE}) {
            // The 9s are a marker: any write by a refused call would replace one of them.
            PackedColor out[4] = {9, 9, 9, 9};
            EXPECT_FALSE(resample_pixels(in, c.in_w, c.in_h, c.in_stride, out, c.out_w, c.out_h, c.out_stride, filter));
            for (PackedColor v : out) EXPECT_EQ(v, 9u);
        }
    }
    // Ids outside the known filters, below and above, fall back to Mitchell; a known one is
    // returned as it is.
    EXPECT_EQ(resolve_resize_filter(0), RESIZE_FILTER_MITCHELL);
    EXPECT_EQ(resolve_resize_filter(7), RESIZE_FILTER_MITCHELL);
    EXPECT_EQ(resolve_resize_filter(RESIZE_FILTER_BOX), RESIZE_FILTER_BOX);
}

TEST(ImageResize, RefusalsAndTheTexture) {
    {
        LogCapture log;
        PImage     image(4, 4);
        // A side of 0 is derived from the other, but -2 is no size to derive it from, so the call
        // is refused.
        image.resize(0, -2);
        EXPECT_TRUE(log.contains("'resize' :: invalid dimensions for resize: width=0, height=-2. one must be greater than 0"));
        PImage empty;
        empty.resize(4, 4);
        EXPECT_TRUE(log.contains("'resize' :: cannot resize an image with no pixels or zero source dimensions."));
    }
    PixelTestGraphics graphics(8, 8);
    PImage            image(4, 4);
    PackedColor*      before = image.pixels;
    image.texture_id         = 5;
    image.resize(4, 4, &graphics); // the current size: nothing at all
    // Comparing the pointer shows that no new array was allocated, which equal pixel values alone
    // would not.
    EXPECT_EQ(image.pixels, before);
    EXPECT_EQ(image.texture_id, 5);
    EXPECT_TRUE(graphics.uploads.empty());

    // At a new size the old texture is released and one of 8 x 2 is uploaded in its place, so
    // exactly one of each is expected.
    image.resize(8, 2, &graphics);
    ASSERT_EQ(graphics.released.size(), 1u);
    ASSERT_EQ(graphics.uploads.size(), 1u);
    EXPECT_EQ(graphics.uploads[0].w, 8);
    EXPECT_EQ(graphics.uploads[0].h, 2);

    {
        CurrentGraphics current(&graphics);
        // No graphics is passed, so the second upload shows that the call fell back on g.
        image.resize(2, 2); // through g
    }
    EXPECT_EQ(graphics.uploads.size(), 2u);
    image.texture_id = 7;
    // g is null again once the scope above has ended. With nothing to upload to, the id must
    // become -1, or it would go on naming a texture of the old size.
    image.resize(3, 3); // no g: the texture is forgotten
    EXPECT_EQ(image.texture_id, -1);
}

TEST(ImageClear, FillsEveryPixelAndUploadsWhenGivenAGraphics) {
    PixelTestGraphics graphics(2, 2);
    PImage            image(3, 2);
    image.clear(&graphics, 0x80402010u);
    // The value is stored unchanged, including its partial alpha of 0x80.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.pixels[i], 0x80402010u);
    ASSERT_EQ(graphics.uploads.size(), 1u);
    EXPECT_EQ(graphics.uploads[0].w, 3);

    LogCapture log;
    PImage     empty;
    // A graphics is given here, so the error is about the missing pixels only.
    empty.clear(&graphics, 0);
    EXPECT_TRUE(log.contains("'clear' :: pixel array not initialized"));
}

TEST(ImageMask, AlphaComesFromTheMasksBlueByte) {
    PImage image(2, 1);
    // The alpha of 77 must disappear completely: the mask replaces alpha and does not multiply it.
    image.pixels[0] = image.pixels[1] = color_pack_bytes(10, 20, 30, 77);
    PImage mask(2, 1);
    // The mask's own alpha is 0 here and 255 in the next pixel, the opposite of the expected
    // results, so a mask read from the wrong byte shows.
    mask.pixels[0] = color_pack_bytes(0, 0, 255, 0);    // blue only: opaque
    mask.pixels[1] = color_pack_bytes(255, 0, 0, 255);  // opaque red: transparent
    image.mask(&mask);
    EXPECT_EQ(image.pixels[0], color_pack_bytes(10, 20, 30, 255));
    EXPECT_EQ(image.pixels[1], color_pack_bytes(10, 20, 30, 0));

    // The vector form follows the same rule, and blue values of 128 and 1 show that alpha is
    // copied in full range and not only switched on or off.
    image.mask(std::vector<PackedColor>{color_pack_bytes(0, 0, 128, 0), color_pack_bytes(0, 0, 1, 0)});
    EXPECT_EQ(image.pixels[0], color_pack_bytes(10, 20, 30, 128));
    EXPECT_EQ(image.pixels[1], color_pack_bytes(10, 20, 30, 1));
}

TEST(ImageMask, SizeMismatchesAreReportedAndChangeNothing) {
    PImage image(20, 20);
    std::fill(image.pixels, image.pixels + 400, 0xFF112233u);
    LogCapture log;
    PImage     small(10, 10);
    image.mask(&small);
    EXPECT_TRUE(log.contains("'mask' :: mask dimensions (10x10) must match image dimensions (20x20)"));
    // One element short of 20 * 20. The length has to match exactly, because reading the mask up
    // to the image's length would run past its end.
    image.mask(std::vector<PackedColor>(399, 0));
    EXPECT_TRUE(log.contains("'mask' :: mask length (399) must match image length (400)"));
    // The cast selects the form that takes an image and not the one that takes a vector.
    image.mask(static_cast<const PImage*>(nullptr));
    EXPECT_TRUE(log.contains("'mask' :: mask image is null"));
    for (int i = 0; i < 400; ++i) ASSERT_EQ(image.pixels[i], 0xFF112233u);
}

TEST(ImageUpdate, WritesTheBlockAndUploadsThatRegion) {
    PixelTestGraphics graphics(2, 2);
    PImage            image(4, 3);
    const PackedColor block[] = {1, 2, 3, 4};
    // The arguments after the block are its width and height, then the position. It ends exactly
    // at the right and bottom edges (2 + 2 = 4, 1 + 2 = 3), the furthest place that is still
    // accepted.
    image.update(&graphics, block, 2, 2, 2, 1);
    EXPECT_EQ(at(image, 2, 1), 1u);
    EXPECT_EQ(at(image, 3, 1), 2u);
    // The block is read row by row, so its third value starts the second row at (2, 2).
    EXPECT_EQ(at(image, 2, 2), 3u);
    EXPECT_EQ(at(image, 3, 2), 4u);
    EXPECT_EQ(at(image, 1, 1), 0u);
    ASSERT_EQ(graphics.uploads.size(), 1u);
    EXPECT_EQ(graphics.uploads[0].x, 2);
    EXPECT_EQ(graphics.uploads[0].y, 1);

    LogCapture log;
    // Columns 3 and 4 are asked for and the image ends at 3. The block is refused whole, not
    // clipped, which the check of (3, 0) below confirms.
    image.update(&graphics, block, 2, 2, 3, 0); // one past the right edge
    EXPECT_TRUE(log.contains("subregion is out of bounds"));
    // A bare nullptr would fit both the packed and the float pointer forms, so the cast is needed
    // to choose one.
    image.update(&graphics, static_cast<const PackedColor*>(nullptr), 1, 1, 0, 0);
    EXPECT_TRUE(log.contains("invalid pixel data"));
    EXPECT_EQ(at(image, 3, 0), 0u);
    // Still the single upload from the first call: a refused update must not reach the graphics.
    EXPECT_EQ(graphics.uploads.size(), 1u);
}

TEST(ImageUpdate, FloatBlocksAreClampedAndPackedWithAOnceWarning) {
    reset_once_warnings();
    PImage      image(1, 1);
    const float block[] = {-0.5f, 2.0f, 0.5f, 1.0f};
    LogCapture  log;
    // Without a graphics the pixels are still written; only the upload is left out.
    image.update(nullptr, block, 1, 1, 0, 0);
    image.update(nullptr, block, 1, 1, 0, 0);
    // Values are clamped to 0..1 and scaled by 255, with the fraction dropped: -0.5 gives 0, 2.0
    // gives 255 and 0.5 gives 127.5, stored as 127.
    EXPECT_EQ(image.pixels[0], color_pack_bytes(0, 255, 127, 255));
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("'update_f' :: PImage::update() might mix up colors"));
    image.update(nullptr, block, 0, 1, 0, 0);
    EXPECT_TRUE(log.contains("invalid pixel data"));
    // a block far larger than any image is refused before anything is converted
    image.update(nullptr, block, 1 << 30, 1 << 30, 0, 0);
    // The block holds four floats while the call claims 2^60 pixels, a count that does not fit in
    // an int. Converting first would read far past the array, so the bounds check has to come
    // before it.
    EXPECT_TRUE(log.contains("subregion is out of bounds"));
    EXPECT_EQ(image.pixels[0], color_pack_bytes(0, 255, 127, 255));
}

TEST(ImageUpdatePixels, UploadsTheWholeArrayOrARegionInsideTheImage) {
    PixelTestGraphics graphics(2, 2);
    PImage            image(4, 4);
    image.updatePixels(&graphics);
    image.update(&graphics);
    // Starts at 1 and ends at 1 + 3 = 4, just inside the image, so it is uploaded.
    image.updatePixels(&graphics, 1, 1, 3, 3);
    image.updatePixels(&graphics, 2, 2, 3, 3); // leaves the image: nothing
    image.updatePixels(nullptr, 0, 0, 1, 1);
    // Two whole uploads and one region. The region ending at 2 + 3 = 5 is dropped without being
    // clipped, and the call with a null graphics does nothing.
    ASSERT_EQ(graphics.uploads.size(), 3u);
    EXPECT_EQ(graphics.uploads[0].w, 4);
    EXPECT_EQ(graphics.uploads[1].w, 4);
    EXPECT_EQ(graphics.uploads[2].x, 1);
    EXPECT_EQ(graphics.uploads[2].w, 3);
    {
        CurrentGraphics current(&graphics);
        // With neither arguments nor a region the call goes through g and adds the fourth upload.
        image.updatePixels();
    }
    EXPECT_EQ(graphics.uploads.size(), 4u);

    LogCapture log;
    PImage     empty;
    empty.updatePixels(&graphics);
    EXPECT_TRUE(log.contains("pixel array not initialized"));
}

TEST(ImageOnDenseSurface, GetResamplesTheScaledBufferDownAndSetWritesBack) {
    PixelTestGraphics graphics(4, 4, 2); // an 8 x 8 buffer
    // Rows are stepped by the buffer's own width, 8 here, not by the logical width of 4.
    const int         row = graphics.buffer_width();
    for (int y = 0; y < 8; ++y) {
        // Buffer column 4 is logical column 2, so the colours meet in the middle of the region
        // read below.
        for (int x = 0; x < 8; ++x) graphics.colorbuffer[y * row + x] = x < 4 ? 0xFF0000FFu : 0xFF00FF00u;
    }
    // Naming PImage selects the base class's get on the surface, and the caller owns the image it
    // returns.
    std::unique_ptr<PImage> region(graphics.PImage::get(0, 0, 4, 4));
    ASSERT_NE(region, nullptr);
    ASSERT_FLOAT_EQ(region->width, 4.0f);
    for (int y = 0; y < 4; ++y) {
        // Only the outer columns are checked, since a smoothing filter may mix red and green in
        // the two beside the border.
        EXPECT_EQ(at(*region, 0, y), 0xFF0000FFu); // left half red, right half green, at logical size
        EXPECT_EQ(at(*region, 3, y), 0xFF00FF00u);
    }

    auto patch = marked_image(2, 1);
    // Point sampling repeats each patch pixel as an exact 2 x 2 block; the default filter could
    // blend the two neighbouring colours.
    graphics.resize_filter = RESIZE_FILTER_POINT_SAMPLE;
    graphics.set(1, 2, patch.get()); // logical (1, 2) size 2 x 1 is buffer (2, 4) size 4 x 2
    ASSERT_FALSE(graphics.changed.empty());
    EXPECT_EQ(graphics.changed.back(), (Region{2, 4, 4, 2}));
    for (int y = 4; y < 6; ++y) {
        // Buffer column 5 maps to patch column (5 - 2) / 2 = 1, and both buffer rows come from the
        // patch's only row.
        for (int x = 2; x < 6; ++x) EXPECT_EQ(graphics.colorbuffer[y * row + x], at(*patch, (x - 2) / 2, 0));
    }
    // The row directly above the written block must still hold the red from the start.
    EXPECT_EQ(graphics.colorbuffer[3 * row + 2], 0xFF0000FFu);
}
