// View state, colours, the hex colour parser, the icon size clamp and the
// text cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/RecordingGraphics.h"

using namespace tarnwick;

namespace {
// The pan, the zoom and the current colours are globals shared by the tests. Restoring them both
// before and after each test keeps one test's changes out of the next, whatever order they run in.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore() {
        reset_view();
        current_background = default_background();
        current_foreground = default_foreground();
    }
};
} // namespace

TEST_F(ViewTest, Defaults) {
    EXPECT_EQ(background_color(), velumo::color_pack_bytes(51, 51, 51, 255));
    EXPECT_EQ(foreground_color(), 0xFFFFFFFFu);
    EXPECT_EQ(view_zoom, 1.0f);
    EXPECT_EQ(view_pan.x, 0.0f);
    EXPECT_EQ(application_text_font, nullptr);
}

TEST_F(ViewTest, ParseHexColorCaseTable) {
    // One leading # is removed from the caller's text even when parsing then fails, so "#FFF" is
    // left as "FFF". What remains must be exactly six hex digits; a sign or a space is refused
    // although general number parsers often accept them.
    struct Case {
        const char* text;
        bool        ok;
        const char* text_after;
    } cases[] = {
        {"#FF8000", true, "FF8000"},
        {"ff8000", true, "ff8000"},
        {"#FFF", false, "FFF"},
        {"FF80001", false, "FF80001"},
        {"GG0000", false, "GG0000"},
        {"", false, ""},
        {"#", false, ""},
        {"##FF8000", false, "#FF8000"},
        {"FF 800", false, "FF 800"},
        {"+F8000", false, "+F8000"},
    };
    for (const auto& c : cases) {
        std::string         text  = c.text;
        // A recognisable starting colour makes any write on a failed parse show up below.
        velumo::PackedColor color = 0x12345678u;
        EXPECT_EQ(parse_hex_color(text, color), c.ok) << c.text;
        EXPECT_EQ(text, c.text_after) << c.text;
        if (c.ok) {
            EXPECT_EQ(color, velumo::color_pack_bytes(255, 128, 0, 255)) << c.text; // orange, opaque
        } else {
            EXPECT_EQ(color, 0x12345678u) << c.text; // unchanged
        }
    }
    // Three different bytes in mixed case would reveal swapped channels or a letter case that is
    // not handled.
    std::string         mixed = "#0a1B2c";
    velumo::PackedColor color = 0;
    ASSERT_TRUE(parse_hex_color(mixed, color));
    EXPECT_EQ(color, velumo::color_pack_bytes(0x0a, 0x1b, 0x2c, 255));
}

TEST_F(ViewTest, ForegroundOpacity) {
    // Opacity scales only the alpha byte, 200 * 0.5 = 100, and is first limited to 0 to 1. NaN
    // counts as 0, giving a fully transparent colour.
    current_foreground = velumo::color_pack_bytes(10, 20, 30, 200);
    EXPECT_EQ(foreground_color(0.5f), velumo::color_pack_bytes(10, 20, 30, 100));
    EXPECT_EQ(foreground_color(2.0f), current_foreground);
    EXPECT_EQ(foreground_color(1.0f), current_foreground);
    EXPECT_EQ(foreground_color(-1.0f), velumo::color_pack_bytes(10, 20, 30, 0));
    EXPECT_EQ(foreground_color(NAN), velumo::color_pack_bytes(10, 20, 30, 0));
    current_foreground = 0xFFFFFFFFu;
    // Alpha is the top byte: 255 * 0.5 = 127.5 is cut to 127.
    EXPECT_EQ(foreground_color(0.5f) >> 24, 127u); // halved, truncated
}

TEST_F(ViewTest, ClampIconSizeCaseTable) {
    struct Case {
        // The limits apply to the size on screen, size * zoom, which is then divided by the zoom
        // again: 48 * 0.25 = 12 is raised to 16, and 16 / 0.25 = 64.
        float zoom, size, expected;
    } cases[] = {
        {0.25f, 48.0f, 64.0f}, // 12 px: raised to 16 px
        {4.0f, 48.0f, 24.0f},  // 192 px: lowered to 96 px
        {1.0f, 48.0f, 48.0f},
        {1.0f, 10.0f, 16.0f},
        {1.0f, 200.0f, 96.0f},
        {2.0f, 8.0f, 8.0f},    // exactly 16 px
    };
    for (const auto& c : cases) {
        view_zoom = c.zoom;
        EXPECT_FLOAT_EQ(clamp_icon_size(c.size), c.expected) << "zoom " << c.zoom << " size " << c.size;
    }
}

TEST_F(ViewTest, BrokenZoomNeverDividesByZero) {
    const float broken[] = {0.0f, -3.0f, NAN, std::numeric_limits<float>::infinity(), 1e-30f};
    for (float zoom : broken) {
        view_zoom    = zoom;
        const float s = clamp_icon_size(48.0f);
        EXPECT_TRUE(std::isfinite(s)) << zoom;
        EXPECT_GE(s, 0.0f) << zoom;
    }
    // Zero is treated as 0.1: 48 * 0.1 = 4.8 is raised to 16, and 16 / 0.1 = 160.
    view_zoom = 0.0f;
    EXPECT_FLOAT_EQ(clamp_icon_size(48.0f), 160.0f); // at the smallest zoom 0.1: 16 px
}

TEST_F(ViewTest, ResetView) {
    // Every value is moved away from its default first, as the fixture has already reset the view.
    view_pan  = {3, 4, 5};
    view_zoom = 7;
    reset_view();
    EXPECT_EQ(view_pan.x, 0.0f);
    EXPECT_EQ(view_pan.y, 0.0f);
    EXPECT_EQ(view_pan.z, 0.0f);
    EXPECT_EQ(view_zoom, 1.0f);
}

TEST_F(ViewTest, TextCursorIsABarWithTwoDots) {
    tarnwick_test::RecordingGraphics g;
    current_background = velumo::color_pack_bytes(0, 0, 0, 255);
    current_foreground = velumo::color_pack_bytes(200, 100, 50, 255);
    g.cap_height       = 10.0f;
    // This fill is what the cursor has to leave behind. Clearing the log afterwards keeps it out
    // of the calls compared below.
    g.fill(velumo::color_pack_bytes(1, 2, 3, 255));
    g.calls.clear();
    draw_text_cursor(g, 50, 80);
    std::ostringstream halfway;
    // The colour halfway between background and foreground comes from the same lerpColor, so the
    // test does not depend on its rounding.
    halfway << "fill 0x" << std::hex << velumo::PGraphics::lerpColor(current_background, current_foreground, 0.5f);
    // The bar is 2 wide and centred on x 50, so it starts at 49. It rises one cap height from the
    // baseline, from 80 up to 70, with a dot at each end.
    const std::vector<std::string> expected{
        "pushStyle", "noStroke", halfway.str(), "rect 49 70 2 10", "circle 50 70 2", "circle 50 80 2", "popStyle",
    };
    EXPECT_EQ(g.calls, expected);
    // the style is restored
    EXPECT_TRUE(g.stroke_enabled);
    EXPECT_NEAR(g.fill_color[0], 1.0f / 255.0f, 1e-6f);
}
