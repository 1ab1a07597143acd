// Where a framed window goes in a display's usable area: cut so that window
// and frame lie inside, the frame centred. A table of areas and frames, at
// the sizes where the cut begins and where nothing is left; and the frame
// measured from a window and the top-level window a manager put it in; a
// frame that left the area moved back into it.
#include <gtest/gtest.h>

#include "velumo/platform/WindowFrame.h"

using velumo::platform::DisplayRect;
using velumo::platform::frame_around;
using velumo::platform::FrameExtents;
using velumo::platform::FramedPlacement;
using velumo::platform::move_frame_into_area;
using velumo::platform::place_framed_window;

TEST(WindowFrame, AFramedWindowIsCutAndCentredInTheUsableArea) {
    struct Case {
        const char*     name;
        int             w, h;
        DisplayRect     area;
        FrameExtents    frame; // left, right, top, bottom
        FramedPlacement want;  // w, h, frame_x, frame_y
    };
    const FrameExtents title_bar{1, 1, 20, 1}; // a window manager's title bar and 1-pixel borders
    const Case         cases[] = {
        {"the default size on a 1280x800 screen", 1920, 1080, {0, 0, 1280, 800}, title_bar, {1278, 779, 0, 0}},
        {"on a 1024x600 screen", 1920, 1080, {0, 0, 1024, 600}, title_bar, {1022, 579, 0, 0}},
        {"a panel at the top keeps its rows", 1920, 1080, {0, 30, 1280, 770}, title_bar, {1278, 749, 0, 30}},
        {"on a second display right of the first", 1920, 1080, {1280, 0, 1024, 600}, title_bar, {1022, 579, 1280, 0}},
        {"a window that fits with its frame keeps its size, centred", 800, 600, {0, 0, 1280, 800}, title_bar,
         {800, 600, 239, 89}},
        {"one pixel too tall with the frame", 1278, 780, {0, 0, 1280, 800}, title_bar, {1278, 779, 0, 0}},
        {"exactly the room", 1278, 779, {0, 0, 1280, 800}, title_bar, {1278, 779, 0, 0}},
        {"no frame (no window manager's, or a borderless window)", 1920, 1080, {0, 0, 1280, 800}, {},
         {1280, 800, 0, 0}},
        {"a resizable window's frame, with a grip below", 1280, 800, {0, 0, 1280, 800}, {1, 1, 20, 5},
         {1278, 775, 0, 0}},
        {"a frame wider than the area leaves a pixel", 640, 480, {0, 0, 100, 100}, {60, 60, 60, 60}, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FramedPlacement got = place_framed_window(c.w, c.h, c.area, c.frame);
        EXPECT_EQ(got.w, c.want.w);
        EXPECT_EQ(got.h, c.want.h);
        EXPECT_EQ(got.frame_x, c.want.frame_x);
        EXPECT_EQ(got.frame_y, c.want.frame_y);
    }
}

TEST(WindowFrame, AFrameIsMeasuredFromTheWindowAndItsTopLevelParent) {
    struct Case {
        const char*  name;
        DisplayRect  window, frame; // x, y, w, h in screen coordinates
        FrameExtents want;          // left, right, top, bottom
    };
    const Case cases[] = {
        // twm: a title bar and a 2-pixel border, the border outside the frame window's own size
        {"twm's title bar and borders", {2, 29, 1280, 800}, {0, 0, 1284, 831}, {2, 2, 29, 2}},
        {"openbox's title bar, away from the corner", {112, 20, 800, 579}, {111, 0, 802, 600}, {1, 1, 20, 1}},
        {"a resize grip below", {33, 50, 960, 535}, {32, 30, 962, 560}, {1, 1, 20, 5}},
        {"a parent that only holds the window", {10, 10, 640, 480}, {10, 10, 640, 480}, {0, 0, 0, 0}},
        {"a window past its parent counts no side below 0", {0, 0, 700, 500}, {5, 5, 640, 480}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameExtents got = frame_around(c.window, c.frame);
        EXPECT_EQ(got.left, c.want.left);
        EXPECT_EQ(got.right, c.want.right);
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.bottom, c.want.bottom);
    }
}

// A window the user dragged partly off the screen comes back with its title
// bar: the frame's corner moves as little as brings the whole frame in.
TEST(WindowFrame, AFrameOutOfTheAreaMovesBackIntoIt) {
    struct Case {
        const char* name;
        int         x, y, w, h; // the frame's outer corner and size
        DisplayRect area;
        int         want_x, want_y;
    };
    // the default window fitted to a 1280x720 screen under a 21-pixel title bar and 1-pixel borders
    const int  fw = 1280, fh = 720;
    const Case cases[] = {
        {"inside: stays", 0, 0, fw, fh, {0, 0, 1280, 720}, 0, 0},
        {"dragged 300 px left", -300, 0, fw, fh, {0, 0, 1280, 720}, 0, 0},
        {"dragged 60 px down", 0, 60, fw, fh, {0, 0, 1280, 720}, 0, 0},
        {"a smaller one dragged past the right edge stays at its height", 900, 100, 640, 400, {0, 0, 1280, 720}, 640,
         100},
        {"under a panel kept at the bottom", 100, 400, 640, 300, {0, 0, 1280, 690}, 100, 390},
        {"a frame larger than the area: at its corner", 50, 50, 1400, 800, {0, 30, 1280, 690}, 0, 30},
        {"on a second display right of the first", 2400, -20, 640, 400, {1280, 0, 1024, 600}, 1664, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int x = c.x, y = c.y;
        move_frame_into_area(x, y, c.w, c.h, c.area);
        EXPECT_EQ(x, c.want_x);
        EXPECT_EQ(y, c.want_y);
    }
}
