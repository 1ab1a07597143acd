// Whether a part of a window is in sight, decided on what the window system
// reported: a table of reports (a default-size window on a 1280x720 screen,
// the warning's line at its top left), one fact out of place in each, and the
// windows the server stacks above it, which keep it out of sight only over
// more than half of it, weighed over its lines' own pixels; and the area a
// union of windows covers, against a count of its pixels.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "velumo/platform/CoveredArea.h"
#include "velumo/platform/WindowSight.h"

using velumo::platform::covered_area;
using velumo::platform::DisplayRect;
using velumo::platform::in_sight;
using velumo::platform::SightFacts;

namespace {

// The window fitted under a 21-pixel title bar, the line's boxes as drawn
// (10, 16, 620 x 22 in the window: 13,640 pixels, 310 columns half of
// them), mapped, nothing above it.
SightFacts shown() {
    SightFacts facts;
    facts.window = DisplayRect{1, 21, 1278, 698};
    facts.parts  = {DisplayRect{11, 37, 620, 22}};
    facts.screen = DisplayRect{0, 0, 1280, 720};
    return facts;
}

// one-pixel columns over the line's first `columns` columns, each given `times`
std::vector<DisplayRect> columns_over(int columns, int times) {
    std::vector<DisplayRect> above;
    for (int time = 0; time < times; ++time)
        for (int x = 11; x < 11 + columns; ++x) above.push_back({x, 0, 1, 100});
    return above;
}

} // namespace

TEST(WindowSight, APartIsSeenWhileAtLeastHalfOfItLiesOnTheScreenUnderNoWindow) {
    struct Case {
        const char* name;
        void (*change)(SightFacts&);
        bool seen;
    };
    const Case cases[] = {
        {"shown, nothing above", [](SightFacts&) {}, true},
        // the desktop's small windows elsewhere leave the warning read
        {"a clock kept above in the far corner", [](SightFacts& f) { f.above = {{1120, 600, 160, 120}}; }, true},
        {"a panel's 2-pixel strip along the bottom", [](SightFacts& f) { f.above = {{0, 718, 1280, 2}}; }, true},
        {"a window just right of the line", [](SightFacts& f) { f.above = {{631, 0, 300, 300}}; }, true},
        {"a window just below the line", [](SightFacts& f) { f.above = {{0, 59, 1280, 600}}; }, true},
        // over a part of it: read while half of it shows
        {"a tooltip over one letter of it", [](SightFacts& f) { f.above = {{630, 58, 150, 20}}; }, true},
        {"a clock kept above over the line's end", [](SightFacts& f) { f.above = {{520, 0, 160, 120}}; }, true},
        {"a notification over its top 8 rows, the screen's width",
         [](SightFacts& f) { f.above = {{0, 0, 1280, 45}}; }, true},
        {"a window over exactly half of it", [](SightFacts& f) { f.above = {{0, 0, 321, 100}}; }, true},
        {"a window over one column less than half", [](SightFacts& f) { f.above = {{0, 0, 320, 100}}; }, true},
        {"a window over one column more than half", [](SightFacts& f) { f.above = {{0, 0, 322, 100}}; }, false},
        {"a window over its bottom 12 of 22 rows", [](SightFacts& f) { f.above = {{0, 47, 1280, 600}}; }, false},
        {"a window kept above over most of it", [](SightFacts& f) { f.above = {{1120, 600, 160, 120}, {0, 0, 500, 60}}; },
         false},
        // several windows: their union counts, each pixel once
        {"two windows, each over a third of it, together over two thirds",
         [](SightFacts& f) { f.above = {{0, 0, 218, 100}, {418, 0, 300, 100}}; }, false},
        {"one window over 40% of it, given twice", [](SightFacts& f) { f.above = {{0, 0, 259, 100}, {0, 0, 259, 100}}; },
         true},
        {"two overlapping windows over 43% of it together",
         [](SightFacts& f) { f.above = {{0, 0, 200, 100}, {100, 0, 180, 100}}; }, true},
        {"620 one-pixel windows over half of it, each given twice",
         [](SightFacts& f) { f.above = columns_over(310, 2); }, true},
        {"311 one-pixel windows over one column more than half", [](SightFacts& f) { f.above = columns_over(311, 1); },
         false},
        {"covered whole (a maximized window above)", [](SightFacts& f) { f.above = {{0, 0, 1280, 720}}; }, false},
        {"the program's mirror over the whole screen", [](SightFacts& f) { f.above = {{-1, -21, 1282, 742}}; },
         false},
        {"not mapped (minimized, or its desktop not shown)", [](SightFacts& f) { f.viewable = false; }, false},
        {"minimized, still mapped by its window manager", [](SightFacts& f) { f.hidden = true; }, false},
        {"rolled up to its title bar", [](SightFacts& f) { f.shaded = true; }, false},
        {"on another desktop", [](SightFacts& f) { f.on_current_desktop = false; }, false},
        // where the window lies: what of the line is off the screen counts as covered
        {"dragged 60 px down: its bottom off the screen, the line on it",
         [](SightFacts& f) {
             f.window.y += 60;
             f.parts[0].y += 60;
         },
         true},
        {"dragged 300 px left: 289 of its 620 columns off the screen",
         [](SightFacts& f) {
             f.window.x -= 300;
             f.parts[0].x -= 300;
         },
         true},
        {"dragged 330 px left: 319 of its columns off the screen",
         [](SightFacts& f) {
             f.window.x -= 330;
             f.parts[0].x -= 330;
         },
         false},
        {"dragged 200 px left, a window over 150 columns of what is left on the screen",
         [](SightFacts& f) {
             f.window.x -= 200;
             f.parts[0].x -= 200;
             f.above = {{0, 0, 150, 100}};
         },
         false},
        {"a pixel row of the line above the screen",
         [](SightFacts& f) {
             f.window.y -= 38;
             f.parts[0].y -= 38;
         },
         true},
        {"off the screen",
         [](SightFacts& f) {
             f.window.x += 1300;
             f.parts[0].x += 1300;
         },
         false},
        {"the line past the window's bottom: not drawn", [](SightFacts& f) { f.parts[0].y = 719; }, false},
        {"the line cut by the window's right edge, 390 of its columns drawn: a window beside them",
         [](SightFacts& f) {
             f.window.w = 400;
             f.above    = {{450, 0, 200, 100}};
         },
         true},
        {"the line cut by the window's right edge, 390 of its columns drawn: a window over 200 of them",
         [](SightFacts& f) {
             f.window.w = 400;
             f.above    = {{150, 0, 200, 100}};
         },
         false},
        {"the line cut by the window's right edge, 290 of its columns drawn", [](SightFacts& f) { f.window.w = 300; },
         false},
        {"a window too low for two of three lines: the first alone drawn",
         [](SightFacts& f) {
             f.parts.push_back({11, 59, 620, 22});
             f.parts.push_back({11, 81, 300, 22});
             f.window.h = 38;
         },
         false},
        {"a window too low for the last of three lines",
         [](SightFacts& f) {
             f.parts.push_back({11, 59, 620, 22});
             f.parts.push_back({11, 81, 300, 22});
             f.window.h = 60;
         },
         true},
        {"nothing to judge", [](SightFacts& f) { f.parts[0].w = 0; }, false},
        {"no part at all", [](SightFacts& f) { f.parts.clear(); }, false},
        // a wrapped line and its short end below it, 100 columns: 15,840
        // pixels, of which the box they make up holds 27,280
        {"two lines, a window over the long one",
         [](SightFacts& f) {
             f.parts.push_back({11, 59, 100, 22});
             f.above = {{0, 0, 700, 59}};
         },
         false},
        {"two lines, a window over the right of both, 331 columns of the long one",
         [](SightFacts& f) {
             f.parts.push_back({11, 59, 100, 22});
             f.above = {{300, 0, 500, 100}};
         },
         true},
        {"two lines, a window over the right of both, 411 columns of the long one",
         [](SightFacts& f) {
             f.parts.push_back({11, 59, 100, 22});
             f.above = {{220, 0, 500, 100}};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SightFacts facts = shown();
        c.change(facts);
        EXPECT_EQ(in_sight(facts), c.seen);
    }
}

// The sweep against the pixels themselves: random windows, many of them
// overlapping and some reaching past the part, over a part small enough
// to count pixel by pixel.
TEST(WindowSight, TheAreaWindowsCoverIsThePixelsUnderAnyOfThem) {
    std::mt19937                       random(28);
    std::uniform_int_distribution<int> place(-20, 110), size(0, 60);
    const DisplayRect                  part{0, 0, 100, 80};
    for (const int windows : {0, 1, 2, 5, 40, 400}) {
        SCOPED_TRACE(windows);
        std::vector<DisplayRect> above;
        for (int i = 0; i < windows; ++i) above.push_back({place(random), place(random), size(random), size(random)});
        int64_t pixels = 0;
        for (int y = part.y; y < part.y + part.h; ++y)
            for (int x = part.x; x < part.x + part.w; ++x)
                for (const DisplayRect& r : above)
                    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) {
                        ++pixels;
                        break;
                    }
        EXPECT_EQ(covered_area(part, above), pixels);
    }
}
