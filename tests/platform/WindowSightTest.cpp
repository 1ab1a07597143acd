// Whether a part of a window is in sight, decided on what the window system
// reported: a table of reports (a default-size window on a 1280x720 screen,
// the warning's line at its top left), one fact out of place in each, and the
// windows the server stacks above it.
#include <gtest/gtest.h>

#include "velumo/platform/WindowSight.h"

using velumo::platform::DisplayRect;
using velumo::platform::in_sight;
using velumo::platform::placed_on_screen;
using velumo::platform::SightFacts;

namespace {

// The window fitted under a 21-pixel title bar, the line's boxes as drawn
// (10, 16, 620 x 22 in the window), mapped, nothing above it.
SightFacts shown() {
    SightFacts facts;
    facts.window = DisplayRect{1, 21, 1278, 698};
    facts.area   = DisplayRect{11, 37, 620, 22};
    facts.screen = DisplayRect{0, 0, 1280, 720};
    return facts;
}

} // namespace

TEST(WindowSight, APartIsSeenOnlyWhenEveryReportSaysSoAndNothingAboveCoversIt) {
    struct Case {
        const char* name;
        void (*change)(SightFacts&);
        bool seen;
    };
    const Case cases[] = {
        {"shown, nothing above", [](SightFacts&) {}, true},
        // the desktop's small windows elsewhere leave the warning read
        {"a clock kept above in the far corner", [](SightFacts& f) { f.above = {{1120, 600, 160, 120}}; }, true},
        {"a 150x20 notification over the bottom left corner", [](SightFacts& f) { f.above = {{0, 700, 150, 20}}; },
         true},
        {"a panel's 2-pixel strip along the bottom", [](SightFacts& f) { f.above = {{0, 718, 1280, 2}}; }, true},
        {"a window just right of the line", [](SightFacts& f) { f.above = {{631, 0, 300, 300}}; }, true},
        {"a window just below the line", [](SightFacts& f) { f.above = {{0, 59, 1280, 600}}; }, true},
        // a window over the line itself keeps it unread
        {"a window kept above over the line", [](SightFacts& f) { f.above = {{1120, 600, 160, 120}, {0, 0, 300, 60}}; },
         false},
        {"a tooltip over one letter of it", [](SightFacts& f) { f.above = {{630, 58, 150, 20}}; }, false},
        {"covered whole (a maximized window above)", [](SightFacts& f) { f.above = {{0, 0, 1280, 720}}; }, false},
        {"the program's mirror over the whole screen", [](SightFacts& f) { f.above = {{-1, -21, 1282, 742}}; },
         false},
        {"not mapped (minimized, or its desktop not shown)", [](SightFacts& f) { f.viewable = false; }, false},
        {"minimized, still mapped by its window manager", [](SightFacts& f) { f.hidden = true; }, false},
        {"rolled up to its title bar", [](SightFacts& f) { f.shaded = true; }, false},
        {"on another desktop", [](SightFacts& f) { f.on_current_desktop = false; }, false},
        // where the window lies: only the line's place counts
        {"dragged 60 px down: its bottom off the screen, the line on it",
         [](SightFacts& f) {
             f.window.y += 60;
             f.area.y += 60;
         },
         true},
        {"dragged 300 px left: the line's start off the screen",
         [](SightFacts& f) {
             f.window.x -= 300;
             f.area.x -= 300;
         },
         false},
        {"a pixel of the line above the screen",
         [](SightFacts& f) {
             f.window.y -= 38;
             f.area.y -= 38;
         },
         false},
        {"off the screen",
         [](SightFacts& f) {
             f.window.x += 1300;
             f.area.x += 1300;
         },
         false},
        {"the line past the window's bottom: not drawn", [](SightFacts& f) { f.area.y = 719; }, false},
        {"the line cut by the window's right edge: the part drawn counts",
         [](SightFacts& f) {
             f.window.w = 300;
             f.above    = {{400, 0, 200, 100}};
         },
         true},
        {"nothing to judge", [](SightFacts& f) { f.area.w = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SightFacts facts = shown();
        c.change(facts);
        EXPECT_EQ(in_sight(facts), c.seen);
    }
}

TEST(WindowSight, APartLiesOnTheScreenAsFarAsItFits) {
    const DisplayRect screen{0, 0, 1024, 600};
    EXPECT_TRUE(placed_on_screen(DisplayRect{0, 0, 1024, 600}, screen));
    EXPECT_FALSE(placed_on_screen(DisplayRect{1, 0, 1024, 600}, screen));
    EXPECT_TRUE(placed_on_screen(DisplayRect{-10, -10, 1300, 740}, screen)) << "larger than the screen, covering it";
    EXPECT_FALSE(placed_on_screen(DisplayRect{100, -10, 1300, 740}, screen)) << "larger, leaving a strip";
    EXPECT_FALSE(placed_on_screen(DisplayRect{0, 0, 0, 0}, screen)) << "an empty part is nowhere";
}
