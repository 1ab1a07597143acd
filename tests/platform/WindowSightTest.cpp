// Whether a window is in sight, decided on what the window system reported:
// a table of reports, one fact out of place in each; and where a window
// goes to lie on the screen.
#include <gtest/gtest.h>

#include "velumo/platform/WindowSight.h"

using velumo::platform::DisplayRect;
using velumo::platform::in_sight;
using velumo::platform::moved_onto_screen;
using velumo::platform::placed_on_screen;
using velumo::platform::SightFacts;
using velumo::platform::Visibility;

namespace {

// a 640x360 window in the middle of a 1280x720 screen, mapped, the server's last word "unobscured"
SightFacts shown() {
    SightFacts facts;
    facts.window     = DisplayRect{320, 180, 640, 360};
    facts.screen     = DisplayRect{0, 0, 1280, 720};
    facts.visibility = Visibility::unobscured;
    return facts;
}

} // namespace

TEST(WindowSight, IsSeenOnlyWhenEveryReportSaysSo) {
    struct Case {
        const char* name;
        void (*change)(SightFacts&);
        bool seen;
    };
    const Case cases[] = {
        {"shown, nothing above", [](SightFacts&) {}, true},
        {"partly covered", [](SightFacts& f) { f.visibility = Visibility::partly_obscured; }, false},
        {"covered whole (a maximized window above)", [](SightFacts& f) { f.visibility = Visibility::fully_obscured; },
         false},
        {"not mapped (minimized, or its desktop not shown)", [](SightFacts& f) { f.viewable = false; }, false},
        {"minimized, still mapped by its window manager", [](SightFacts& f) { f.hidden = true; }, false},
        {"rolled up to its title bar", [](SightFacts& f) { f.shaded = true; }, false},
        {"on another desktop", [](SightFacts& f) { f.on_current_desktop = false; }, false},
        {"off the screen", [](SightFacts& f) { f.window.x = 1300; }, false},
        {"half off the screen", [](SightFacts& f) { f.window.x = 960; }, false},
        {"a pixel off the screen", [](SightFacts& f) { f.window.y = -1; }, false},
        {"larger than the screen, covering it", [](SightFacts& f) { f.window = DisplayRect{-10, -10, 1300, 740}; },
         true},
        // where the server cannot say: raised and holding the input focus
        {"composited: the focus, nothing above",
         [](SightFacts& f) {
             f.composited    = true;
             f.has_focus     = true;
             f.nothing_above = true;
         },
         true},
        {"composited: a window above",
         [](SightFacts& f) {
             f.composited = true;
             f.has_focus  = true;
         },
         false},
        {"composited: no focus",
         [](SightFacts& f) {
             f.composited    = true;
             f.nothing_above = true;
         },
         false},
        {"composited: the server's 'unobscured' does not count",
         [](SightFacts& f) {
             f.composited = true;
             f.visibility = Visibility::unobscured;
         },
         false},
        {"visibility never heard: the focus, nothing above",
         [](SightFacts& f) {
             f.visibility    = Visibility::unknown;
             f.has_focus     = true;
             f.nothing_above = true;
         },
         true},
        {"visibility never heard: no focus",
         [](SightFacts& f) {
             f.visibility    = Visibility::unknown;
             f.nothing_above = true;
         },
         false},
        {"composited and rolled up, with the focus",
         [](SightFacts& f) {
             f.composited    = true;
             f.has_focus     = true;
             f.nothing_above = true;
             f.shaded        = true;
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

TEST(WindowSight, AWindowOffTheScreenGoesWholeOntoIt) {
    const DisplayRect screen{0, 0, 1024, 600};
    struct Case {
        const char* name;
        DisplayRect window, want;
    };
    const Case cases[] = {
        {"right of the screen", {3000, 3000, 640, 360}, {192, 120, 640, 360}},
        {"above and left of it", {-700, -400, 640, 360}, {192, 120, 640, 360}},
        {"larger than the screen: at its corner", {500, 500, 1920, 1080}, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(placed_on_screen(c.window, screen));
        const DisplayRect moved = moved_onto_screen(c.window, screen);
        EXPECT_EQ(moved.x, c.want.x);
        EXPECT_EQ(moved.y, c.want.y);
        EXPECT_EQ(moved.w, c.want.w);
        EXPECT_EQ(moved.h, c.want.h);
        EXPECT_TRUE(placed_on_screen(moved, screen));
    }
    EXPECT_FALSE(placed_on_screen(DisplayRect{0, 0, 0, 0}, screen)) << "an empty window is nowhere";
}
