/*
 * Applies masks to windows through window_shape and then asks the X server, through the Shape
 * extension, how much of the window is left, so the result is judged outside the code under test.
 * Each case first sets the shaped_window setting and registers a window, since window_shape
 * depends on both as shared state. Refused calls are told by their logged warning.
 */
#include "velumo/runtime/WindowShape.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "PlatformFixture.h"
#include "support/LogCapture.h"
#include "velumo/graphics/PImage.h"
#include "velumo/runtime/Settings.h"

using namespace velumo;
using velumo_test::PlatformTest;

namespace {

class WindowShape : public PlatformTest {
protected:
    SDL_Window* open_shaped(int w, int h) {
        shaped_window      = true;
        SDL_Window* window = open_window(w, h, platform::WINDOW_HIDDEN | platform::WINDOW_TRANSPARENT);
        set_sdl_window(window);
        return window;
    }
};

// The visible area of the window as the X server holds it.
long visible_pixels(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to check its layout, so it must be filled in before
    // the call below.
    SDL_VERSION(&info.version);
    // No area can equal -1, so a failed query fails the comparisons instead of passing as an empty
    // shape.
    if (!SDL_GetWindowWMInfo(window, &info)) return -1;
    int         count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(info.info.x11.display, info.info.x11.window, ShapeBounding, &count, &ordering);
    long        area  = 0;
    // The server's rectangles don't overlap, so their areas add up without counting a pixel twice.
    for (int i = 0; i < count; ++i) area += long(rects[i].width) * rects[i].height;
    if (rects) XFree(rects);
    return area;
}

// Opaque on the left half, fully transparent on the right.
PImage half_mask(int w, int h) {
    PImage mask(w, h);
    for (int y = 0; y < h; ++y) {
        // The two halves differ in alpha, the top byte; for w = 64, columns 0 to 31 are opaque.
        for (int x = 0; x < w; ++x) mask.pixels[y * w + x] = x < w / 2 ? 0xFF000000u : 0x00FFFFFFu;
    }
    return mask;
}

} // namespace

TEST_F(WindowShape, OnlyTheOpaquePartOfTheMaskStaysVisible) {
    SDL_Window* window = open_shaped(64, 32);
    PImage      mask   = half_mask(64, 32);
    velumo_test::LogCapture log;
    window_shape(&mask, false);
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_EQ(visible_pixels(window), 32 * 32);

    window_shape(nullptr);
    EXPECT_EQ(visible_pixels(window), 64 * 32);
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(WindowShape, AMaskOfAnotherSizeIsScaledOnRequestAndRefusedOtherwise) {
    SDL_Window* window = open_shaped(64, 32);
    PImage      small  = half_mask(16, 8);
    velumo_test::LogCapture log;
    window_shape(&small, false);
    EXPECT_TRUE(log.contains("set_window_shape: mask size (16x8) != window pixel size (64x32). Use auto_scale=true or resize mask."));
    EXPECT_EQ(visible_pixels(window), 64 * 32); // unchanged

    // The refusal above left a warning that would fail the empty check below.
    log.clear();
    window_shape(&small, true);
    EXPECT_TRUE(log.warnings().empty());
    const long area = visible_pixels(window);
    // Scaled by 4, the mask's 8 opaque columns become 32; the bounds leave under 4 columns either
    // way.
    EXPECT_GT(area, 28 * 32); // about the left half, blurred at the edge by linear scaling
    EXPECT_LT(area, 36 * 32);
}

TEST_F(WindowShape, RefusedWithoutTheSettingAWindowOrTransparency) {
    // Each step meets one more condition, so the order matters: the setting must start false and
    // no window be registered.
    PImage mask = half_mask(8, 8);
    {
        velumo_test::LogCapture log;
        window_shape(&mask);
        EXPECT_TRUE(log.contains("window_shape: config.shaped_window(true) was not set in settings(). Call ignored."));
    }
    shaped_window = true;
    {
        velumo_test::LogCapture log;
        window_shape(&mask);
        EXPECT_TRUE(log.contains("set_window_shape: no window registered"));
    }
    set_sdl_window(open_window(8, 8));
    {
        velumo_test::LogCapture log;
        window_shape(&mask);
        EXPECT_TRUE(log.contains("set_window_shape: window not created transparent. Call config.shaped_window(true) in settings()."));
    }
    // The window is still not transparent here, yet the missing pixels must be reported.
    PImage empty;
    velumo_test::LogCapture log;
    window_shape(&empty);
    EXPECT_TRUE(log.contains("window_shape: mask has no pixel data (null pixels). Use loadImage() or ensure pixels are allocated."));
}
