// The on-screen message lines, UTF-8 widths, the line drawer's two passes
// and the OPS overlay, drawn into a recording graphics object.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TextJoin.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/RecordingGraphics.h"
#include "tarnwick/support/WarningInSight.h"
#include "tarnwick/view/OnScreenDisplay.h"
#include "velumo/core/TimeUtils.h"

using namespace tarnwick;
using tarnwick_test::RecordingGraphics;
using velumo_test::joined;

namespace {

class OnScreenDisplayTest : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore() {
        osd_lines.clear();
        osd_background_pass = false;
        show_ops            = true;
        show_info           = true;
        current_background  = default_background();
        current_foreground  = default_foreground();
        build_command_table();
    }
};

int info_draws = 0;
void fake_info(velumo::PGraphics& g, float x, float y) {
    ++info_draws;
    draw_osd_line(g, "INFO", "", y, x);
}

} // namespace

TEST_F(OnScreenDisplayTest, KeepsTheLastFiveMessagesAndLogsEvery) {
    velumo_test::LogCapture log;
    for (int i = 1; i <= 6; ++i) osd_message(joined("M", std::to_string(i)));
    EXPECT_EQ(std::vector<std::string>(osd_lines.begin(), osd_lines.end()),
              (std::vector<std::string>{"M2", "M3", "M4", "M5", "M6"}));
    const auto lines = log.console();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[0].find("M1"), std::string::npos);
}

TEST_F(OnScreenDisplayTest, PadToWidthCountsCodePoints) {
    struct Case {
        std::string text;
        size_t      width;
        std::string out;
    } cases[] = {
        {"UNDERRUN", 8, "UNDERRUN"},
        {"0123456789", 8, "01234567"},
        {"\xC3\xA9x", 8, "\xC3\xA9x      "},                          // é and x: two code points, three bytes
        {"\xE2\x87\xA7+r", 4, "\xE2\x87\xA7+r "},                     // ⇧+r
        {"\xE2\x87\xA7+r", 1, "\xE2\x87\xA7"},                        // cut after the whole ⇧
        {"", 3, "   "},
        {"abc", 0, ""},
        {"\x80\x80" "ab", 1, "\x80\x80" "a"},                         // stray continuation bytes do not count
        {"a\xE2\x87", 3, "a\xE2\x87 "},                               // a sequence cut short at the end
    };
    for (const auto& c : cases) EXPECT_EQ(pad_to_width(c.text, c.width), c.out) << c.text;
    EXPECT_EQ(utf8_length("CTRL+\xE2\x87\xA7+g"), 8u);
    EXPECT_EQ(utf8_length("\xFF\xFE"), 2u);
}

TEST_F(OnScreenDisplayTest, WrapToWidthBreaksAfterTheLastWordThatFits) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        size_t      width;
        Lines       lines;
    } cases[] = {
        {"NO SAMPLE LOADED: ADD WAV", 10, {"NO SAMPLE", "LOADED:", "ADD WAV"}},
        {"SAVED", 5, {"SAVED"}},
        {"SAVED AS", 5, {"SAVED", "AS"}},                                 // the blank at the break is dropped
        {"AB    CD", 3, {"AB", "CD"}},                                    // so are all the blanks there
        {"ABCDEFGHIJ", 4, {"ABCD", "EFGH", "IJ"}},                        // a word longer than a line is cut
        {"   ABCDEF", 4, {"   A", "BCDE", "F"}},                          // blanks only before the break
        {"\xE2\x87\xA7+r \xE2\x87\xA7+r", 3, {"\xE2\x87\xA7+r", "\xE2\x87\xA7+r"}}, // code points, not bytes
        {"AB CD", 0, {"AB CD"}},
        {"", 3, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_to_width(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

TEST_F(OnScreenDisplayTest, LineDrawerPasses) {
    RecordingGraphics g;
    float             y = 50.0f;
    draw_osd_line(g, "AB", "CD", y, 7.0f);
    EXPECT_EQ(y, 72.0f);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"text 'AB CD' 7 50"}));

    g.calls.clear();
    osd_background_pass = true;
    y                   = 50.0f;
    draw_osd_line(g, "AB", "", y, 7.0f);
    EXPECT_EQ(y, 72.0f);
    // centre = 50 + (4 - 16) / 2 = 44; box from 33, two characters of 10
    EXPECT_EQ(g.calls, (std::vector<std::string>{"pushStyle", "noStroke", "fill 0xbf333333", "rect 7 33 20 22",
                                                 "popStyle"}));

    // an empty line draws no box but still moves the baseline
    g.calls.clear();
    draw_osd_line(g, "", "", y, 7.0f);
    EXPECT_TRUE(g.calls.empty());
    EXPECT_EQ(y, 94.0f);
}

TEST_F(OnScreenDisplayTest, OpsOverlayListsBindingsAndHelp) {
    RecordingGraphics g;
    g.width  = 1920.0f; // room for the whole list
    g.height = 1080.0f;
    draw_ops_overlay(g, 400.0f, 32.0f);
    const auto texts = g.calls_starting("text ");
    ASSERT_EQ(texts.size(), 43u);
    EXPECT_EQ(texts[0], "text 'OPS' 400 32");
    EXPECT_EQ(texts[1], "text 'l        CREATE LISTENER ( + NUMBER )' 400 54");
    EXPECT_EQ(texts[42], "text 'CTRL+q   QUIT APPLICATION' 400 956");
    EXPECT_EQ(texts[9], "text '\xE2\x87\xA7+r      ADD RECTANGLE TO SELECTION ( HOLD + MOVE )' 400 230");
    for (const auto& t : texts) {
        EXPECT_EQ(t.find("SELECT PREVIOUS ENTITY"), std::string::npos);
        EXPECT_EQ(t.find("CREATE(LISTENER)"), std::string::npos);
    }
    // header font, body font, then no font
    EXPECT_EQ(g.calls_starting("textFont"), (std::vector<std::string>{"textFont none", "textFont none", "textFont none"}));
    EXPECT_EQ(g.calls.front(), "fill 0xffffffff");
}

TEST_F(OnScreenDisplayTest, OverlaysDrawAllBoxesBeforeAnyText) {
    RecordingGraphics g;
    g.width  = 1920.0f; // room for the whole list
    g.height = 1080.0f;
    info_draws = 0;
    draw_overlays(g, 800.0f, fake_info);
    EXPECT_EQ(info_draws, 2);
    EXPECT_FALSE(osd_background_pass);
    size_t last_rect = 0, first_text = g.calls.size();
    for (size_t i = 0; i < g.calls.size(); ++i) {
        if (g.calls[i].rfind("rect", 0) == 0) last_rect = i;
        if (g.calls[i].rfind("text ", 0) == 0) first_text = std::min(first_text, i);
    }
    EXPECT_LT(last_rect, first_text);
    EXPECT_EQ(g.calls_starting("rect").size(), 44u);  // 43 OPS lines and one INFO line
    EXPECT_EQ(g.calls_starting("text ").size(), 44u);
    EXPECT_EQ(g.calls_starting("text 'INFO' 10 32").size(), 1u);
    EXPECT_EQ(g.calls_starting("text 'OPS' 400 32").size(), 1u);

    // both off: nothing at all
    g.calls.clear();
    show_ops  = false;
    show_info = false;
    draw_overlays(g, 800.0f, fake_info);
    EXPECT_TRUE(g.calls.empty());
    EXPECT_EQ(info_draws, 2);
}

// A warning about unsaved work that can still be confirmed is on screen
// whatever else is: at the top left with INFO hidden, above INFO when shown,
// with a note of its own under it after a request too soon to confirm it;
// once its time is out, nothing of it.
TEST_F(OnScreenDisplayTest, AWaitingLeaveWarningIsDrawnWithOrWithoutInfo) {
    mark_project_saved();
    note_project_change();
    velumo_test::LogCapture log;
    ASSERT_FALSE(may_leave_project(LeaveCommand::quit));
    const std::string warning = leave_warning_text();
    ASSERT_FALSE(warning.empty());
    RecordingGraphics g;
    g.width   = 1920.0f;
    g.height  = 1080.0f;
    show_ops  = false;
    show_info = false;
    draw_overlays(g, 1920.0f, fake_info);
    EXPECT_EQ(g.calls_starting("text ").size(), 1u);
    EXPECT_EQ(g.calls_starting("text '" + warning + "' 10 32").size(), 1u);
    EXPECT_EQ(g.calls_starting("rect").size(), 1u) << "its box";

    g.calls.clear();
    show_info = true;
    draw_overlays(g, 1920.0f, fake_info);
    EXPECT_EQ(g.calls_starting("text '" + warning + "' 10 32").size(), 1u);
    EXPECT_EQ(g.calls_starting("text 'INFO' 10 54").size(), 1u) << "INFO below the warning";

    // the request again, a moment later, before the warning was read: a
    // note under the warning says so, and the warning stays as it was
    note_frame_begun(request_time(velumo::millis()) + double_click_ms);
    ASSERT_FALSE(may_leave_project(LeaveCommand::quit));
    g.calls.clear();
    draw_overlays(g, 1920.0f, fake_info);
    EXPECT_EQ(g.calls_starting("text '" + warning + "' 10 32").size(), 1u)
        << ::testing::PrintToString(g.calls_starting("text "));
    EXPECT_EQ(g.calls_starting("text 'TOO SOON: PRESS AGAIN IN A MOMENT' 10 54").size(), 1u)
        << ::testing::PrintToString(g.calls_starting("text "));
    EXPECT_EQ(g.calls_starting("text 'INFO' 10 76").size(), 1u) << "INFO below the note";

    // its time has passed, and frames went on after the first one that began after the reading time
    const int64_t now = velumo::millis();
    tarnwick_test::warning_seen_for_a_reading(now - leave_confirm_ms - 100);
    note_frame_begun(now - 50);
    note_frame_begun(now);
    g.calls.clear();
    show_info = false;
    draw_overlays(g, 1920.0f, fake_info);
    EXPECT_TRUE(g.calls.empty());
    mark_project_saved();
}

// The place the warning is read at is its own lines where their boxes are
// drawn, each as long as its own text (a wrapped warning's short last line
// is no wider than its words), one line or wrapped over several in a narrow
// window; a note said under it after a request too soon adds boxes below it
// and leaves those lines as they were.
TEST_F(OnScreenDisplayTest, TheLeaveWarningsPlaceIsItsOwnLinesAsDrawn) {
    show_ops = false;
    {
        RecordingGraphics g;
        EXPECT_TRUE(draw_overlays(g, 1920.0f, fake_info).empty()) << "no warning waits";
    }
    mark_project_saved();
    note_project_change();
    velumo_test::LogCapture log;
    ASSERT_FALSE(may_leave_project(LeaveCommand::quit));
    const float              widths[] = {1920.0f, 400.0f};
    std::vector<OverlayArea> places[2];
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(widths[i]);
        RecordingGraphics g;
        g.width          = widths[i];
        g.height         = 1080.0f;
        places[i]        = draw_overlays(g, widths[i], fake_info);
        const auto boxes = g.calls_starting("rect");
        const auto texts = g.calls_starting("text '");
        ASSERT_GE(boxes.size(), 2u) << "the warning's and INFO's";
        ASSERT_EQ(places[i].size(), boxes.size() - 1) << "a place for each of the warning's lines";
        ASSERT_GE(texts.size(), places[i].size());
        EXPECT_EQ(places[i].size() > 1, widths[i] < 1000.0f) << "wrapped only in the narrow window";
        for (size_t line = 0; line < places[i].size(); ++line) {
            std::istringstream box(boxes[line].substr(5));
            float              x = 0, y = 0, w = 0, h = 0;
            box >> x >> y >> w >> h;
            const std::string text = texts[line].substr(6, texts[line].rfind('\'') - 6);
            EXPECT_FLOAT_EQ(places[i][line].x, x) << text;
            EXPECT_FLOAT_EQ(places[i][line].y, y) << text;
            EXPECT_FLOAT_EQ(places[i][line].h, h) << text;
            EXPECT_FLOAT_EQ(places[i][line].w, g.textWidth(text)) << text;
        }
        if (places[i].size() > 1) {
            EXPECT_LT(places[i].back().w, places[i].front().w) << "the short end of a wrapped warning as wide as the block";
        }
    }

    note_frame_begun(request_time(velumo::millis()) + double_click_ms);
    ASSERT_FALSE(may_leave_project(LeaveCommand::quit));
    ASSERT_FALSE(leave_warning_note().empty()) << "no request too soon";
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(std::to_string(widths[i]) + ", the note under the warning");
        RecordingGraphics g;
        g.width                              = widths[i];
        g.height                             = 1080.0f;
        const std::vector<OverlayArea> place = draw_overlays(g, widths[i], fake_info);
        EXPECT_EQ(g.calls_starting("rect").size(), places[i].size() + 2) << "the note on a line of its own";
        ASSERT_EQ(place.size(), places[i].size());
        for (size_t line = 0; line < place.size(); ++line) {
            EXPECT_FLOAT_EQ(place[line].x, places[i][line].x);
            EXPECT_FLOAT_EQ(place[line].y, places[i][line].y);
            EXPECT_FLOAT_EQ(place[line].w, places[i][line].w);
            EXPECT_FLOAT_EQ(place[line].h, places[i][line].h);
        }
        const std::string note = "text 'TOO SOON: PRESS AGAIN IN A MOMENT' 10 ";
        const auto        text = g.calls_starting(note);
        ASSERT_EQ(text.size(), 1u) << ::testing::PrintToString(g.calls_starting("text "));
        const float baseline = std::stof(text.front().substr(note.size()));
        EXPECT_GE(baseline - g.ascent, place.back().y + place.back().h)
            << "the note's letters within the warning's place";
    }
    mark_project_saved();
}

// Every binding is listed in a laptop's window as in a large one: the list
// shrinks to fit the height rather than end in "..." before SAVE and QUIT.
TEST_F(OnScreenDisplayTest, OpsOverlayListsEveryBindingInsideALaptopWindow) {
    std::vector<const KeyCommand*> listed;
    for (const KeyCommand& c : command_table)
        if (c.group == 1) listed.push_back(&c);
    ASSERT_GT(listed.size(), 40u);
    struct Size {
        float width, height;
    };
    for (const Size size : {Size{1280.0f, 800.0f}, Size{1280.0f, 720.0f}, Size{1024.0f, 600.0f}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(size.width)) + "x" + std::to_string(static_cast<int>(size.height)));
        show_info = false;
        RecordingGraphics g; // descent 4 at every size: the test's bottom edge is the strictest
        g.width  = size.width;
        g.height = size.height;
        draw_overlays(g, size.width, nullptr);
        const auto texts = g.calls_starting("text '");
        EXPECT_EQ(texts.size(), listed.size() + 1) << texts.back();
        if (texts.size() != listed.size() + 1) continue;
        float above = 0.0f;
        for (size_t row = 0; row < texts.size(); ++row) {
            const std::string& t = texts[row];
            const float        y = std::stof(t.substr(t.rfind(' ') + 1));
            EXPECT_GT(y, above) << t;
            EXPECT_LE(y + g.descent, size.height) << t;
            above = y;
            if (row == 0) continue;
            const std::string binding = key_binding_name(*listed[row - 1]) + " ";
            EXPECT_EQ(t.compare(6, binding.size(), binding), 0) << binding << " in " << t;
        }
        EXPECT_NE(texts.back().find(key_binding_name(*listed.back())), std::string::npos) << texts.back();
    }
}

// In a small window the list stays inside it: lines are cut at the right
// edge with "...", and in a window too low even for the list at half its
// size, a "..." line ends it above the bottom edge.
TEST_F(OnScreenDisplayTest, OpsOverlayStaysInsideASmallWindow) {
    RecordingGraphics g; // characters 10 wide, descent 4
    g.width  = 800.0f;
    g.height = 300.0f;
    draw_ops_overlay(g, 400.0f, 32.0f);
    const auto texts = g.calls_starting("text '");
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.back().substr(0, 10), "text '...'");
    for (const std::string& t : texts) {
        const size_t close = t.rfind('\'');
        const std::string shown = t.substr(6, close - 6);
        const float       y     = std::stof(t.substr(t.rfind(' ') + 1));
        EXPECT_LE(400.0f + 10.0f * static_cast<float>(utf8_length(shown)), 800.0f) << t;
        EXPECT_LE(y + 4.0f, 300.0f) << t;
    }
    // half the line height: the smallest the list is drawn
    EXPECT_EQ(texts[9], "text '\xE2\x87\xA7+r      ADD RECTANGLE TO SELECTION (...' 400 131");
}
