// The INFO overlay through a recording graphics object: every line for a
// known state, the optional lines, the level meter's bars, the two passes,
// the parameter cursor's blink, and the texts of RECORD, UNDERRUN and ROOM.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/InfoFrame.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/engine/AudioEvent.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/support/RecordingGraphics.h"
#include "tarnwick/view/InfoOverlay.h"
#include "tarnwick/view/OnScreenDisplay.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/runtime/RunState.h"

using namespace tarnwick;
using tarnwick_test::RecordingGraphics;
using Calls = std::vector<std::string>;

namespace {

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class InfoOverlayTest : public ::testing::Test {
protected:
    velumo_test::LogCapture log;

    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore() {
        info_frame = InfoFrame();
        underrun_count.store(0);
        last_underrun_ms.store(0);
        room_stack.clear();
        solo                 = false;
        playing              = true;
        keyboard_select      = false;
        held_operation_label = "-";
        parameter_target     = nullptr;
        global_parameter_mode = false;
        pending_create       = nullptr;
        project_name_text    = TarnwickTextEditable();
        value_entry.editing  = false;
        osd_lines.clear();
        osd_background_pass = false;
        velumo::frame_rate  = 0.0f;
        velumo::frameCount  = 0;
    }

    // the text pass's texts, without their coordinates
    static Calls texts(RecordingGraphics& g) {
        Calls out;
        for (const std::string& c : g.calls_starting("text '")) out.push_back(c.substr(6, c.rfind('\'') - 6));
        return out;
    }
    static Calls draw_text_pass() {
        RecordingGraphics g;
        draw_info_overlay(g, 10.0f, 32.0f);
        return texts(g);
    }
    // the value of the first line with this label
    static std::string value_of(const std::string& name) {
        const std::string label = (name + std::string(8, ' ')).substr(0, 8) + " ";
        for (const std::string& t : draw_text_pass()) {
            if (t.rfind(label, 0) == 0) return t.substr(label.size());
        }
        return "<no line>";
    }
};

} // namespace

TEST_F(InfoOverlayTest, EveryLineForAKnownState) {
    velumo::frame_rate          = 59.94f;
    info_frame.project_name     = "demo";
    info_frame.entity_count     = 7;
    info_frame.selection_text   = "2 ENTITIES";
    info_frame.parameter_header = "GLOBAL";
    info_frame.parameter_lines  = {"BPM 120.0", "MASTER 1.00"};
    info_frame.parameter_selected = 1;
    osd_lines                   = {"SAVED"};

    RecordingGraphics g;
    draw_info_overlay(g, 10.0f, 32.0f);
    const std::string meter(24, ' ');
    EXPECT_EQ(g.calls_starting("text '"),
              (Calls{"text 'INFO' 10 32", "text 'VERSION  0.5.1' 10 54", "text 'FPS      59.94' 10 76",
                     "text 'SCOPE    " + meter + "' 10 98", "text '" + std::string(33, ' ') + "' 10 120",
                     "text 'UNDERRUN 0' 10 142", "text 'PROJECT  demo' 10 164", "text 'ENTITIES 007' 10 186",
                     "text 'ROOM     ROOT' 10 208", "text 'SELECTED 2 ENTITIES' 10 230", "text 'OPS      -' 10 252",
                     "text 'SELECT   MOUSE' 10 274", "text 'PLAY     ON' 10 296", "text 'RECORD   OFF' 10 318",
                     "text '         SAVED' 10 340", "text 'PARAM    GLOBAL' 10 362",
                     "text '         BPM 120.0' 10 384", "text '        *MASTER 1.00' 10 406"}));
    // header font for the first line, body font for the rest, none at the end
    EXPECT_EQ(g.calls.front(), "fill 0xffffffff");
    EXPECT_EQ(g.calls_starting("textFont"), (Calls{"textFont none", "textFont none", "textFont none"}));
    EXPECT_TRUE(g.calls_starting("rect").empty()); // no peaks, no cursor
}

// A message longer than the room left of the OPS overlay goes on over more
// lines after the nine blanks, none reaching into the key list; with OPS
// hidden the window's width is the room.
TEST_F(InfoOverlayTest, LongMessagesWrapLeftOfTheOpsOverlay) {
    const bool saved_ops = show_ops;
    osd_lines = {"NO SAMPLE LOADED: ADD WAV OR MP3 FILES TO THE SAMPLES FOLDER, THEN CTRL+r", "SAVED"};
    const std::string blanks(9, ' ');
    const auto        message_lines = [] {
        Calls lines = draw_text_pass();
        const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& t) { return t.starts_with("RECORD"); });
        const auto last  = std::find_if(lines.begin(), lines.end(), [](const std::string& t) { return t.starts_with("PARAM"); });
        return first < last ? Calls(first + 1, last) : Calls{};
    };

    show_ops = true; // 800 wide with characters 10 wide: OPS from x 400, one blank column kept before it
    EXPECT_EQ(message_lines(), (Calls{blanks + "NO SAMPLE LOADED: ADD WAV OR", blanks + "MP3 FILES TO THE SAMPLES",
                                      blanks + "FOLDER, THEN CTRL+r", blanks + "SAVED"}));
    for (const std::string& line : message_lines()) EXPECT_LE(10.0f + 10.0f * static_cast<float>(line.size()), 390.0f) << line;

    show_ops = false;
    EXPECT_EQ(message_lines(), (Calls{blanks + "NO SAMPLE LOADED: ADD WAV OR MP3 FILES TO THE SAMPLES FOLDER, THEN",
                                      blanks + "CTRL+r", blanks + "SAVED"}));
    show_ops = saved_ops;
}

// The messages and the parameter list are each one block: every box of a
// block is as wide as its widest line and opaque, so nothing of the scene
// shows through, between the list's names and values or past its shorter
// lines.
TEST_F(InfoOverlayTest, MessagesAndParameterListAreBlocksOfEqualBoxes) {
    osd_lines                   = {"SAVED", "NOTHING TO UNDO"};
    info_frame.parameter_header = "GLOBAL";
    info_frame.parameter_lines  = {"BPM 120.0", "A"};
    osd_background_pass         = true;
    RecordingGraphics g; // characters 10 wide
    draw_info_overlay(g, 10.0f, 32.0f);
    const Calls rects = g.calls_starting("rect ");
    ASSERT_EQ(rects.size(), 14u + 2u + 3u); // the lines above, two messages, PARAM and its two lines
    const auto width = [](const std::string& rect) {
        std::istringstream in(rect.substr(5));
        float              x = 0, y = 0, w = 0;
        in >> x >> y >> w;
        return w;
    };
    EXPECT_EQ(width(rects[13]), 120.0f); // RECORD   OFF: a box of its own width
    for (size_t i : {14u, 15u}) EXPECT_EQ(width(rects[i]), 240.0f) << rects[i]; // "         NOTHING TO UNDO"
    for (size_t i : {16u, 17u, 18u}) EXPECT_EQ(width(rects[i]), 180.0f) << rects[i]; // "         BPM 120.0"
    // opaque, in the background colour: the other lines' boxes let a quarter through
    EXPECT_EQ(g.calls_starting("fill 0xff333333").size(), 5u);
    EXPECT_EQ(g.calls_starting("fill 0xbf333333").size(), 14u);
}

TEST_F(InfoOverlayTest, BoxPassDrawsOneBoxPerLineAndNoText) {
    info_frame.parameter_lines = {"A", "B"};
    osd_background_pass        = true;
    RecordingGraphics g;
    info_frame.output_peaks = {0.5f, 0.5f};
    draw_info_overlay(g, 10.0f, 32.0f);
    EXPECT_TRUE(g.calls_starting("text '").empty());
    // 15 lines (the meter's two included), then the two parameter lines; no meter bars
    EXPECT_EQ(g.calls_starting("rect").size(), 17u);
}

TEST_F(InfoOverlayTest, OptionalLinesAppearOnlyWhenDue) {
    EXPECT_EQ(value_of("CLUSTER"), "<no line>");
    EXPECT_EQ(value_of("OSC"), "<no line>");
    info_frame.cluster_note = "4 STACKED";
    info_frame.osc_open     = true;
    info_frame.osc_address  = "127.0.0.1:7000";
    EXPECT_EQ(value_of("CLUSTER"), "4 STACKED");
    EXPECT_EQ(value_of("OSC"), "127.0.0.1:7000");
    info_frame.osc_activity_until_ms = velumo::millis() + 60000;
    EXPECT_EQ(value_of("OSC"), "127.0.0.1:7000  *");

    solo            = true;
    keyboard_select = true;
    playing         = false;
    EXPECT_EQ(value_of("ROOM"), "ROOT  SOLO");
    EXPECT_EQ(value_of("SELECT"), "KEYBOARD");
    EXPECT_EQ(value_of("PLAY"), "OFF");
    info_frame.project_name.clear();
    EXPECT_EQ(value_of("PROJECT"), "UNTITLED");
}

TEST_F(InfoOverlayTest, UnderrunIsMarkedWhileRecent) {
    underrun_count.store(1234);
    last_underrun_ms.store(steady_ms() - 500);
    EXPECT_EQ(value_of("UNDERRUN"), "1234 NOW");
    last_underrun_ms.store(steady_ms() - 1500);
    EXPECT_EQ(value_of("UNDERRUN"), "1234");
}

TEST_F(InfoOverlayTest, RecordedTimeInHoursMinutesSeconds) {
    EXPECT_EQ(recording_text(true, 3725ull * 48000, 48000), "ON 01:02:05");
    EXPECT_EQ(recording_text(true, 48000 * 59 + 47999, 48000), "ON 00:00:59");
    EXPECT_EQ(recording_text(true, 1000, 0), "ON 00:00:00");
    EXPECT_EQ(recording_text(false, 1000, 48000), "OFF");
    info_frame.recording       = true;
    info_frame.frames_recorded = 3725ull * 44100;
    info_frame.recording_rate  = 44100;
    EXPECT_EQ(value_of("RECORD"), "ON 01:02:05");
}

TEST_F(InfoOverlayTest, RoomPathWithNamesAndIds) {
    TarnwickGeneratorRoom outer(48000.0f), inner(48000.0f);
    outer.text = "A";
    inner.id   = 7;
    room_stack = {&outer, &inner};
    solo       = true;
    EXPECT_EQ(value_of("ROOM"), "ROOT > A > ROOM[007]  SOLO");
}

TEST_F(InfoOverlayTest, OperationLineFollowsEditingAndPendingCreate) {
    held_operation_label = "DRAG";
    EXPECT_EQ(value_of("OPS"), "DRAG");

    pending_create = find_create_variants(create_variants.front().command);
    ASSERT_NE(pending_create, nullptr);
    const Calls lines = draw_text_pass();
    EXPECT_EQ(value_of("OPS"), "CREATE LISTENER");
    const auto ops = std::find(lines.begin(), lines.end(), "OPS      CREATE LISTENER");
    ASSERT_NE(ops, lines.end());
    EXPECT_EQ(*(ops + 1), "         1 MONO");
    EXPECT_EQ(*(ops + 2), "         2 STEREO");
    EXPECT_EQ(*(ops + 3), "SELECT   MOUSE");

    // a text being edited wins over the pending create, and hides its variants
    TarnwickCommentBox comment;
    comment.editing  = true;
    parameter_target = &comment;
    EXPECT_EQ(value_of("OPS"), "EDIT COMMENT");
    EXPECT_EQ(draw_text_pass().size(), lines.size() - 2);

    TarnwickGeneratorRoom room(48000.0f);
    room.editing     = true;
    parameter_target = &room;
    EXPECT_EQ(value_of("OPS"), "EDIT NAME");
    parameter_target = nullptr;

    // a parameter's value typed: its parameter, not a comment
    global_parameter_mode    = true;
    value_entry_owner        = nullptr;
    value_entry_owner_global = true;
    value_entry_parameter    = "TEMPO";
    value_entry.editing      = true;
    EXPECT_EQ(value_of("OPS"), "EDIT TEMPO");
    value_entry.editing = false;
    // the project's NAME typed
    project_name_text.editing = true;
    EXPECT_EQ(value_of("OPS"), "EDIT NAME");
    project_name_text.editing = false;
    global_parameter_mode     = false;
}

TEST_F(InfoOverlayTest, LevelMeterBarsInTheTextPassOnly) {
    info_frame.output_peaks = {0.25f, 0.0f, -1.0f, 2.0f};
    RecordingGraphics g;
    draw_info_overlay(g, 10.0f, 32.0f);
    // left edge 10 + width of "SCOPE    " (90); 24 blanks are 240 wide, so 60 per slot;
    // centre 98 + (4 - 16) / 2 + 11 = 103
    EXPECT_EQ(g.calls_starting("rect"),
              (Calls{"rect 128.5 93.5 3 19", "rect 188.5 102.5 3 1", "rect 248.5 102.5 3 1", "rect 308.5 84 3 38"}));
    const Calls& c = g.calls;
    const auto   first_bar = std::find(c.begin(), c.end(), "rect 128.5 93.5 3 19");
    EXPECT_EQ(*(first_bar - 2), "pushStyle");
    EXPECT_EQ(*(first_bar - 1), "noStroke");
}

TEST_F(InfoOverlayTest, ParameterCursorBlinksOnTheSelectedLine) {
    info_frame.parameter_lines    = {"BPM 12", "MASTER 1.5"};
    info_frame.parameter_selected = 1;
    info_frame.parameter_cursor   = 3;
    auto cursor_bars = [] {
        RecordingGraphics g;
        draw_info_overlay(g, 10.0f, 32.0f);
        return g.calls_starting("rect");
    };
    // "        *MASTER 1.5": 12 bytes before the cursor, baseline of the last line (32 + 16 x 22)
    velumo::frameCount = 29;
    EXPECT_EQ(cursor_bars(), (Calls{"rect 129 372 2 12"}));
    velumo::frameCount = 30;
    EXPECT_TRUE(cursor_bars().empty());
    velumo::frameCount = 60;
    info_frame.parameter_cursor = -1; // not typing
    EXPECT_TRUE(cursor_bars().empty());
    info_frame.parameter_cursor = 99; // past the end: at the end of the line
    EXPECT_EQ(cursor_bars(), (Calls{"rect 199 372 2 12"}));
}

TEST_F(InfoOverlayTest, ProjectNameValueText) {
    EXPECT_EQ(project_name_value_text(), "-");
    project_name_text.editing = true;
    EXPECT_EQ(project_name_value_text(), "");
    project_name_text.editing = false;
    project_name_text.text    = "song";
    EXPECT_EQ(project_name_value_text(), "song");
}

TEST_F(InfoOverlayTest, DrawnByTheOverlayProtocolBoxesBeforeAllText) {
    const bool saved_ops = show_ops, saved_info = show_info;
    show_ops                = false;
    show_info               = true;
    info_frame.output_peaks = {0.5f};
    RecordingGraphics g;
    draw_overlays(g, 1920.0f, draw_info_overlay);
    size_t last_box = 0, first_text = g.calls.size(), boxes = 0;
    for (size_t i = 0; i < g.calls.size(); ++i) {
        if (g.calls[i].rfind("text '", 0) == 0) first_text = std::min(first_text, i);
        if (g.calls[i].rfind("rect", 0) == 0 && first_text == g.calls.size()) {
            last_box = i;
            ++boxes;
        }
    }
    EXPECT_EQ(boxes, 15u); // one box per non-empty line
    EXPECT_LT(last_box, first_text);
    EXPECT_EQ(g.calls_starting("text 'INFO'"), Calls{"text 'INFO' 10 32"});
    EXPECT_FALSE(osd_background_pass);
    show_ops  = saved_ops;
    show_info = saved_info;
}

// No text of the overlay reaches into the key list, whatever the window's
// width and however long the texts a user gives it: with OPS shown every
// line ends one blank column before the overlay's middle, with OPS hidden
// inside the window; a text that was cut ends in "...". The level meter's
// bars stay inside its line.
TEST_F(InfoOverlayTest, NoLineReachesTheOpsOverlayAtAnyWindowWidth) {
    const bool   saved_ops = show_ops;
    const std::string long_name(63, 'N');
    info_frame.project_name       = long_name;
    info_frame.unsaved            = true;
    info_frame.selection_text     = "SAMPLER " + std::string(60, 'S') + " (1234,-5678)";
    info_frame.cluster_note       = std::string(70, 'C');
    info_frame.osc_open           = true;
    info_frame.osc_address        = std::string(80, 'h') + ":7000";
    info_frame.parameter_header   = "GENERATOR " + std::string(50, 'G');
    info_frame.parameter_lines    = {"TEXT " + std::string(90, 't'), "GAIN 1.00"};
    info_frame.parameter_selected = 0;
    info_frame.output_peaks       = std::vector<float>(24, 0.5f);
    osd_lines                     = {std::string(150, 'M')};

    struct Case {
        float width;
        bool  ops;
    };
    for (const Case c : {Case{1600, true}, Case{1000, true}, Case{800, true}, Case{320, true}, Case{1000, false},
                         Case{320, false}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.width)) + (c.ops ? " with OPS" : " without OPS"));
        show_ops = c.ops;
        RecordingGraphics g; // characters 10 wide, the overlay at x 10
        g.width                = c.width;
        const float right_edge = c.ops ? c.width / 2.0f - 10.0f : c.width;
        draw_info_overlay(g, 10.0f, 32.0f);
        bool cut = false;
        for (const std::string& text : texts(g)) {
            EXPECT_LE(10.0f + 10.0f * static_cast<float>(utf8_length(text)), right_edge) << text;
            cut = cut || text.ends_with("...");
        }
        EXPECT_TRUE(cut);
        for (const std::string& rect : g.calls_starting("rect ")) {
            std::istringstream in(rect.substr(5));
            float              x = 0, y = 0, w = 0;
            in >> x >> y >> w;
            EXPECT_LE(x + w, right_edge) << rect;
        }
    }
    // a name that fits is whole
    show_ops                = true;
    info_frame.project_name = "demo";
    info_frame.unsaved      = false;
    EXPECT_EQ(value_of("PROJECT"), "demo");
    info_frame.project_name = long_name;
    EXPECT_EQ(value_of("PROJECT"), std::string(38 - 9 - 3, 'N') + "..."); // 800 wide: 38 columns left of OPS
    show_ops = saved_ops;
}

// A parameter list that would run past the window's bottom edge ends, on
// the last row that fits, in a line counting the rows below it.
TEST_F(InfoOverlayTest, HiddenParameterRowsAreCounted) {
    info_frame.parameter_header = "GLOBAL";
    for (int i = 1; i <= 10; ++i) info_frame.parameter_lines.push_back("ROW " + std::to_string(i));
    info_frame.parameter_selected = 3; // ROW 4, where the mark stands: no cursor on the mark
    info_frame.parameter_cursor   = 0;
    RecordingGraphics g;
    // PARAM at baseline 318 + 22; a line fits while its baseline plus the descent (4) is inside
    g.height = 450.0f;
    draw_info_overlay(g, 10.0f, 32.0f);
    const Calls shown = texts(g);
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(Calls(shown.end() - 5, shown.end()),
              (Calls{"PARAM    GLOBAL", "         ROW 1", "         ROW 2", "         ROW 3", "         ... 7 MORE"}));
    EXPECT_EQ(g.calls_starting("text '         ... 7 MORE'"), Calls{"text '         ... 7 MORE' 10 428"});
    EXPECT_TRUE(g.calls_starting("rect").empty()); // no cursor

    // the box pass draws the same block: one box per line, the mark's too
    osd_background_pass = true;
    RecordingGraphics boxes;
    boxes.height = 450.0f;
    draw_info_overlay(boxes, 10.0f, 32.0f);
    EXPECT_EQ(boxes.calls_starting("rect").size(), 14u + 5u);

    // with room for every row there is no mark
    osd_background_pass = false;
    RecordingGraphics tall;
    tall.height = 700.0f;
    draw_info_overlay(tall, 10.0f, 32.0f);
    EXPECT_TRUE(tall.calls_starting("text '         ... ").empty());
    EXPECT_EQ(texts(tall).back(), "         ROW 10");
}

// Messages that take the rows the parameter list would have: the last row
// that fits says how many lines are hidden, the whole list among them, so
// the list is never gone without a word.
TEST_F(InfoOverlayTest, MessagesThatPushTheListOffTheBottomLeaveAMark) {
    osd_lines                   = {"SAVED", "NOTHING TO UNDO", "OPENED"};
    info_frame.parameter_header = "GLOBAL";
    info_frame.parameter_lines  = {"BPM 120.0", "MASTER 1.00"};
    RecordingGraphics g;
    // the messages from baseline 340; the PARAM line would be at 406, which fits, but not the row after it
    g.height = 420.0f;
    draw_info_overlay(g, 10.0f, 32.0f);
    const Calls shown = texts(g);
    EXPECT_EQ(Calls(shown.end() - 4, shown.end()),
              (Calls{"         SAVED", "         NOTHING TO UNDO", "         OPENED", "         ... 3 MORE"}));

    // one row more: the PARAM line shows, and the mark after it stands for the two rows of the list
    RecordingGraphics taller;
    taller.height = 450.0f;
    draw_info_overlay(taller, 10.0f, 32.0f);
    const Calls more = texts(taller);
    EXPECT_EQ(Calls(more.end() - 3, more.end()), (Calls{"         OPENED", "PARAM    GLOBAL", "         ... 2 MORE"}));
}

// More messages than the rows left: the last row that fits says how many
// lines are hidden, the messages below it and the whole parameter block, and
// nothing of that block is drawn after it.
TEST_F(InfoOverlayTest, MessagesAloneThatOverflowEndInAMark) {
    osd_lines                   = {"SAVED", "NOTHING TO UNDO", "OPENED", "RECORD ON", "RECORD OFF", "SNAP ON"};
    info_frame.parameter_header = "GLOBAL";
    info_frame.parameter_lines  = {"BPM 120.0", "MASTER 1.00"};
    RecordingGraphics g;
    // the messages from baseline 340: four rows fit (406 + 4 <= 420), three messages and the mark
    g.height = 420.0f;
    draw_info_overlay(g, 10.0f, 32.0f);
    const Calls shown = texts(g);
    ASSERT_GE(shown.size(), 4u);
    // hidden: three messages, the PARAM line and the list's two rows
    EXPECT_EQ(Calls(shown.end() - 4, shown.end()),
              (Calls{"         SAVED", "         NOTHING TO UNDO", "         OPENED", "         ... 6 MORE"}));
    EXPECT_EQ(g.calls_starting("text '         ... 6 MORE'"), Calls{"text '         ... 6 MORE' 10 406"});
    for (const std::string& text : shown) EXPECT_EQ(text.find("PARAM"), std::string::npos) << text;

    // the box pass draws the same rows: one box per line, the mark's too
    osd_background_pass = true;
    RecordingGraphics boxes;
    boxes.height = 420.0f;
    draw_info_overlay(boxes, 10.0f, 32.0f);
    osd_background_pass = false;
    EXPECT_EQ(boxes.calls_starting("rect").size(), 14u + 4u);
}
