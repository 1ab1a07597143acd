/*
 * Checks cursor() with system kinds, with images and with images of a given density. The tests set
 * a cursor on an open window, then read the outcome back from SDL or the platform layer, while the
 * captured log shows which calls were refused. Hints and cursor visibility outlast a single call,
 * so a test that depends on them sets their starting state itself.
 */
#include "velumo/runtime/Cursors.h"

#include <gtest/gtest.h>

#include "PlatformFixture.h"
#include "support/LogCapture.h"
#include "velumo/graphics/PImage.h"
#include "velumo/platform/PlatformCursor.h"
#include "velumo/platform/PlatformHints.h"

using namespace velumo;
using velumo_test::PlatformTest;

namespace {

class Cursors : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        set_sdl_window(open_window(128, 128));
    }
};

PImage opaque_image(int w, int h) {
    PImage image(w, h);
    for (int i = 0; i < w * h; ++i) image.pixels[i] = 0xFF336699u;
    return image;
}

// A failed lookup is recorded by EXPECT_TRUE but does not stop the test, so the caller still gets
// a record to compare.
platform::ColorCursorInfo current_cursor_info() {
    platform::ColorCursorInfo info;
    EXPECT_TRUE(platform::get_color_cursor_info(SDL_GetCursor(), info));
    return info;
}

} // namespace

TEST_F(Cursors, ASystemCursorIsCreatedOnceAndReused) {
    velumo_test::LogCapture log;
    const int before = platform::system_cursors_created();
    cursor(HAND);
    SDL_Cursor* hand = SDL_GetCursor();
    cursor(CROSS);
    cursor(HAND);
    EXPECT_EQ(SDL_GetCursor(), hand);
    // HAND and CROSS are created once each and the second HAND adds nothing. The difference is
    // compared because earlier calls may already have raised the count.
    EXPECT_EQ(platform::system_cursors_created() - before, 2);
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(Cursors, UnknownKindsAreRefusedWithTheirNumber) {
    struct Case {
        int         kind;
        const char* warning;
        bool        shows_cursor;
    };
    // Kinds 118 and -1 are turned away before the cursor is shown; 5 is refused later, by
    // set_cursor_kind, when the hidden cursor is already visible again.
    const Case cases[] = {
        {118, "cursor: unknown cursor kind (118); ignoring", false},
        {-1, "cursor: unknown cursor kind (-1); ignoring", false},
        {5, "set_cursor_kind: unsupported cursor kind (5)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Starting hidden lets cursor_visible() tell whether the call got as far as showing the
        // cursor.
        sdl_show_cursor(false);
        velumo_test::LogCapture log;
        cursor(c.kind);
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains(c.warning));
        EXPECT_EQ(platform::cursor_visible(), c.shows_cursor);
    }
}

TEST_F(Cursors, ADoubleDensityImageMakesAHalfSizeCursorCarryingTheFullImage) {
    // Starting from "0", the "1" expected at the end has to come from the cursor() call.
    platform::set_hint("SDL_MOUSE_DPI_SCALE_CURSORS", "0");
    PImage image = opaque_image(64, 64);
    velumo_test::LogCapture log;
    cursor(&image, 8, 8, 2.0f);
    EXPECT_TRUE(log.warnings().empty());
    const platform::ColorCursorInfo info = current_cursor_info();
    // Size and hot spot are both divided by the density: 64 / 2 = 32 and 8 / 2 = 4. The full 64 by
    // 64 image is kept as the one alternate.
    EXPECT_EQ(info.w, 32);
    EXPECT_EQ(info.h, 32);
    EXPECT_EQ(info.hot_x, 4);
    EXPECT_EQ(info.hot_y, 4);
    EXPECT_EQ(info.alternate_count, 1);
    EXPECT_EQ(info.alternate_w, 64);
    EXPECT_EQ(info.alternate_h, 64);
    EXPECT_EQ(platform::get_hint("SDL_MOUSE_DPI_SCALE_CURSORS"), "1");
}

TEST_F(Cursors, DensityOneKeepsTheImageAndTheHint) {
    platform::set_hint("SDL_MOUSE_DPI_SCALE_CURSORS", "0");
    PImage image = opaque_image(64, 64);
    cursor(&image, 8, 8);
    const platform::ColorCursorInfo info = current_cursor_info();
    EXPECT_EQ(info.w, 64);
    EXPECT_EQ(info.hot_x, 8);
    EXPECT_EQ(info.alternate_count, 0);
    EXPECT_EQ(platform::get_hint("SDL_MOUSE_DPI_SCALE_CURSORS"), "0");
}

TEST_F(Cursors, ATinyImageAtHighDensityStillMakesAOnePixelCursor) {
    PImage image = opaque_image(1, 1);
    cursor(&image, 0, 0, 3.0f);
    const platform::ColorCursorInfo info = current_cursor_info();
    // 1 / 3 would truncate to 0, so the size is held at one pixel at least.
    EXPECT_EQ(info.w, 1);
    EXPECT_EQ(info.h, 1);
}

TEST_F(Cursors, RefusedImagesLeaveTheCurrentCursor) {
    PImage image = opaque_image(16, 16);
    cursor(&image, 2, 2);
    SDL_Cursor* current = SDL_GetCursor();

    struct Case {
        PImage*     image;
        int         hot;
        float       density;
        const char* warning;
    };
    PImage     empty;
    // Hot spot 40 lies outside the 16 by 16 image, so creating the cursor fails; the other rows
    // are stopped by checks on the density or the image.
    const Case cases[] = {
        {&image, 40, 1.0f, "set_cursor_image: failed to create cursor: "},
        {&image, 2, 0.0f, "cursor: density must be greater than 0 (0); ignoring"},
        {&image, 2, -1.0f, "cursor: density must be greater than 0 (-1); ignoring"},
        {&empty, 0, 1.0f, "set_cursor_image: image is null or has no pixel data"},
        {nullptr, 0, 1.0f, "set_cursor_image: image is null or has no pixel data"},
    };
    for (const Case& c : cases) {
        velumo_test::LogCapture log;
        cursor(c.image, c.hot, c.hot, c.density);
        EXPECT_TRUE(log.contains(c.warning)) << c.warning;
        EXPECT_EQ(SDL_GetCursor(), current);
    }
}
