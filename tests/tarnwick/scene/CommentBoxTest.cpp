// Editable text and comment boxes: cursor clamping, line breaking, layout with
// fixed text metrics, drawing, picking and JSON.
#include <gtest/gtest.h>

#include <limits>

#include "support/LogCapture.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/RecordingGraphics.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/runtime/RunState.h"

using namespace tarnwick;
using tarnwick_test::RecordingGraphics;
using velumo::JSONObject;

namespace {

// Starting value for the best distance passed to pick, which accepts only a strictly smaller
// distance, so the first hit can win against it.
constexpr float largest_finite = std::numeric_limits<float>::max();

// Counts the calls of the virtual text_changed hook, which makes the end of an edit observable
// from outside.
class ChangeCounter : public TarnwickTextEditable {
public:
    int  changes = 0;
    void text_changed() override { ++changes; }
};

// The frame count, the two current colours and the view are globals that drawing depends on. Each
// test starts from known values, otherwise the exact colour codes and coordinates in the recorded
// calls would depend on which test ran before.
class CommentBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_frame          = velumo::frameCount;
        // Frame 0 lies in the visible half of the cursor's blink, so a test that draws an open
        // edit finds the cursor without setting a frame itself.
        velumo::frameCount   = 0;
        current_background   = default_background();
        current_foreground   = default_foreground();
        reset_view();
    }
    void TearDown() override { velumo::frameCount = saved_frame; }
    int saved_frame = 0;
};

} // namespace

// ---- editable text ------------------------------------------------------------------------

TEST(TextEditable, NewTextIsEmptyNotEditing) {
    TarnwickTextEditable t;
    EXPECT_EQ(t.text, "");
    EXPECT_FALSE(t.editing);
    EXPECT_EQ(t.cursor, 0u);
}

// The accepted range is 32 to 126, both ends included. Control characters, 127, negative values
// and codes above ASCII are refused, the line feed among them, so typing cannot put a line break
// into the text.
TEST(TextEditable, AcceptsPrintableAscii) {
    TarnwickTextEditable t;
    EXPECT_TRUE(t.accepts_char(' '));
    EXPECT_TRUE(t.accepts_char('~'));
    EXPECT_TRUE(t.accepts_char('a'));
    EXPECT_FALSE(t.accepts_char(31));
    EXPECT_FALSE(t.accepts_char(127));
    EXPECT_FALSE(t.accepts_char(-1));
    EXPECT_FALSE(t.accepts_char(0xE9));
    EXPECT_FALSE(t.accepts_char('\n'));
}

TEST(TextEditable, TypingInsertsAtTheCursor) {
    TarnwickTextEditable t;
    t.begin_edit(0);
    for (char c : std::string("hllo")) t.insert_char(c);
    EXPECT_EQ(t.text, "hllo");
    EXPECT_EQ(t.cursor, 4u);
    // Three steps left take the cursor from 4 to 1, between 'h' and 'l'. The 'e' goes in there and
    // the cursor moves behind it to 2, so the later backspace removes that same 'e' and returns to
    // 1.
    t.move_cursor_left();
    t.move_cursor_left();
    t.move_cursor_left();
    EXPECT_TRUE(t.insert_char('e'));
    EXPECT_EQ(t.text, "hello");
    EXPECT_EQ(t.cursor, 2u);
    EXPECT_FALSE(t.insert_char('\t')); // refused: nothing changes
    EXPECT_EQ(t.text, "hello");
    EXPECT_EQ(t.cursor, 2u);
    t.backspace();
    EXPECT_EQ(t.text, "hllo");
    EXPECT_EQ(t.cursor, 1u);
}

// The text and the cursor are public fields that can be set independently, so the cursor may lie
// beyond the text at any time. Each operation must bring it into 0..text.size() first and work
// from there; indexing with the raw value would reach outside the string.
TEST(TextEditable, CursorIsClampedBeforeEveryEdit) {
    TarnwickTextEditable t;
    t.text   = "abc";
    t.cursor = 0;
    t.backspace(); // BACKSPACE at 0
    EXPECT_EQ(t.text, "abc");
    EXPECT_EQ(t.cursor, 0u);
    t.move_cursor_left(); // LEFT past the start
    EXPECT_EQ(t.cursor, 0u);
    t.cursor = 3;
    t.move_cursor_right(); // RIGHT past the end
    EXPECT_EQ(t.cursor, 3u);

    // a cursor past the end after a reload shortened the text
    t.cursor = 50;
    EXPECT_EQ(t.clamped_cursor(), 3u);
    t.backspace();
    EXPECT_EQ(t.text, "ab");
    EXPECT_EQ(t.cursor, 2u);
    t.cursor = 50;
    t.insert_char('x');
    EXPECT_EQ(t.text, "abx");
    EXPECT_EQ(t.cursor, 3u);
    // The largest size_t shows that the clamp comes before the arithmetic: adding 1 to the raw
    // value would wrap to 0, and subtracting 1 would still leave it far past the end. Clamped to 3
    // first, LEFT gives 2 and RIGHT stays at 3.
    t.cursor = std::numeric_limits<size_t>::max();
    t.move_cursor_left();
    EXPECT_EQ(t.cursor, 2u);
    t.cursor = std::numeric_limits<size_t>::max();
    t.move_cursor_right();
    EXPECT_EQ(t.cursor, 3u);
    t.begin_edit(99);
    EXPECT_EQ(t.cursor, 3u);
}

// The editing flag guards the hook: end_edit does nothing unless an edit is open, so a repeated
// call cannot report the same change twice.
TEST(TextEditable, EndingAnEditCallsTextChangedOnce) {
    ChangeCounter t;
    t.end_edit(); // no edit open
    EXPECT_EQ(t.changes, 0);
    t.begin_edit(0);
    EXPECT_TRUE(t.editing);
    t.end_edit();
    EXPECT_FALSE(t.editing);
    EXPECT_EQ(t.changes, 1);
    t.end_edit();
    EXPECT_EQ(t.changes, 1);
}

// ---- line breaking -------------------------------------------------------------------------

TEST(CommentLines, CaseTable) {
    // A line holds 40 characters. A word longer than that is split hard, so 100 letters give 40,
    // 40 and 20.
    const std::string letters100(100, 'a');
    const std::string forty(40, 'b');
    struct Case {
        std::string              text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {" ", {" "}},
        {"short", {"short"}},
        {letters100, {letters100.substr(0, 40), letters100.substr(40, 40), letters100.substr(80)}},
        {forty + "     word", {forty + "     ", "word"}},
        {forty, {forty}},
        {forty + " ", {forty + " "}},
        {"the quick brown fox jumps over the lazy dog again", {"the quick brown fox jumps over the lazy ", "dog again"}},
    };
    // Otherwise the break falls after the last space that fits: "the quick ... lazy " is exactly
    // 40 characters with its space, and "dog again" moves down. Spaces that run past column 40
    // stay on their line instead of opening the next one. Empty text still gives one empty line,
    // and no character is dropped, so the lines joined together give the text back.
    for (const auto& c : cases) EXPECT_EQ(break_comment_lines(c.text), c.lines) << "'" << c.text << "'";
}

// ---- layout and drawing --------------------------------------------------------------------

TEST_F(CommentBoxTest, EmptyBoxNotEditedShowsTheEmptyComment) {
    RecordingGraphics g;
    TarnwickCommentBox box;
    box.corner = {100, 200, 0};
    // draw places the box at the position that sync_draw_state copied from the corner, so the sync
    // has to follow the assignment above.
    box.sync_draw_state();
    box.draw(g);
    // "/* */": 5 characters of 10 units, one line of 16 + 4
    EXPECT_FLOAT_EQ(box.size[0], 66.0f);
    // The height is one line of 20 plus a margin of 8 above and below.
    EXPECT_FLOAT_EQ(box.size[1], 36.0f);
    // The full sequence is compared, so an added or reordered call fails too. The box must come
    // before the text or it would cover it. The text starts at 100 + 8, and its baseline is 200 +
    // 8 + the ascent of 16 = 224.
    const std::vector<std::string> expected{
        "pushStyle",        "textFont none", "strokeWeight 1",     "stroke 0xffffffff", "fill 0xff333333",
        "rect 100 200 66 36", "noStroke",    "fill 0xffffffff",    "text '/* */' 108 224", "textFont none",
        "popStyle",
    };
    EXPECT_EQ(g.calls, expected);
}

// An open edit appends a space to the text it lays out, which gives the cursor a character to
// stand on and keeps the placeholder comment away while the user types.
TEST_F(CommentBoxTest, EmptyBoxBeingEditedShowsOneSpaceWithTheCursorAtItsStart) {
    RecordingGraphics g;
    TarnwickCommentBox box;
    box.begin_edit(0);
    box.sync_draw_state();
    box.draw(g);
    const CommentBoxLayout layout = layout_comment_box(g, box.text, true, box.cursor);
    EXPECT_EQ(layout.lines, std::vector<std::string>{" "});
    EXPECT_EQ(layout.cursor_line, 0);
    EXPECT_FLOAT_EQ(layout.cursor_x, 0.0f);
    EXPECT_FLOAT_EQ(box.size[0], 16.0f); // the space does not count for the width
    // the cursor (frame 0: visible) comes before the text, at its left edge
    const auto texts = g.calls_starting("text '");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "text ' ' 8 24");
    const auto rects = g.calls_starting("rect");
    ASSERT_EQ(rects.size(), 2u);
    // The first rectangle is the box itself. The bar is 2 wide and centred on the text's left edge
    // at x = 8, hence 7; its top is 24 - 12 = 12. The two circles round off its ends.
    EXPECT_EQ(rects[1], "rect 7 12 2 12"); // the cursor bar: cap height 12 above the baseline 24
    EXPECT_EQ(g.calls_starting("circle"), (std::vector<std::string>{"circle 8 12 2", "circle 8 24 2"}));
}

// Each full line is 40 * 10 = 400 wide, plus 16 of margins. The baselines start at 24 and step by
// the line height of 20.
TEST_F(CommentBoxTest, HundredLettersMakeThreeLines) {
    RecordingGraphics g;
    TarnwickCommentBox box;
    box.text = std::string(100, 'x');
    box.sync_draw_state();
    box.draw(g);
    const auto texts = g.calls_starting("text '");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "text '" + std::string(40, 'x') + "' 8 24");
    EXPECT_EQ(texts[1], "text '" + std::string(40, 'x') + "' 8 44");
    EXPECT_EQ(texts[2], "text '" + std::string(20, 'x') + "' 8 64");
    EXPECT_FLOAT_EQ(box.size[0], 416.0f);
    EXPECT_FLOAT_EQ(box.size[1], 3 * 20.0f + 16.0f);
}

TEST_F(CommentBoxTest, TrailingSpacesDoNotCountForTheWidth) {
    RecordingGraphics g;
    const std::string text = std::string(40, 'a') + "     word";
    const auto        layout = layout_comment_box(g, text, false, 0);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[0], std::string(40, 'a') + "     ");
    // The line keeps its five spaces but is measured without them: 400 + 16, where counting them
    // would give 466.
    EXPECT_FLOAT_EQ(layout.width, 416.0f);
}

TEST_F(CommentBoxTest, CursorAtTheEndStandsAfterTheLastCharacter) {
    RecordingGraphics g;
    const std::string text(45, 'c');
    const auto        layout = layout_comment_box(g, text, true, text.size());
    ASSERT_EQ(layout.lines.size(), 2u);
    // The space appended for the cursor lands on the second line behind the five letters, so the
    // cursor's x is 5 * 10 = 50.
    EXPECT_EQ(layout.lines[1], std::string(5, 'c') + " ");
    EXPECT_EQ(layout.cursor_line, 1);
    EXPECT_FLOAT_EQ(layout.cursor_x, 50.0f);
    // 40 characters exactly: the appended space opens no new line, the cursor stands on it
    const std::string forty(40, 'd');
    const auto        full = layout_comment_box(g, forty, true, 40);
    ASSERT_EQ(full.lines.size(), 1u);
    EXPECT_EQ(full.cursor_line, 0);
    EXPECT_FLOAT_EQ(full.cursor_x, 400.0f);
    EXPECT_FLOAT_EQ(full.width, 416.0f);
}

TEST_F(CommentBoxTest, CursorInsideAndPastTheEnd) {
    RecordingGraphics g;
    const std::string text = std::string(40, 'a') + "bcd";
    // The cursor index counts through the whole text. Index 41 passes the 40 characters of the
    // first line and leaves column 1 of the second, so x is 10.
    const auto        on_second = layout_comment_box(g, text, true, 41);
    EXPECT_EQ(on_second.cursor_line, 1);
    EXPECT_FLOAT_EQ(on_second.cursor_x, 10.0f);
    const auto at_start = layout_comment_box(g, text, true, 0);
    EXPECT_EQ(at_start.cursor_line, 0);
    EXPECT_FLOAT_EQ(at_start.cursor_x, 0.0f);
    // a cursor left past the end by a reload is clamped to the end
    const auto clamped = layout_comment_box(g, text, true, 1000);
    // 1000 becomes the text length of 43, which is column 3 of the second line.
    EXPECT_EQ(clamped.cursor_line, 1);
    EXPECT_FLOAT_EQ(clamped.cursor_x, 30.0f);
    // not editing: no cursor at all
    EXPECT_EQ(layout_comment_box(g, text, false, 3).cursor_line, -1);
}

TEST_F(CommentBoxTest, FontWithoutMetricsUsesLineHeight22) {
    RecordingGraphics g;
    g.ascent  = 0.0f;
    g.descent = 0.0f;
    const auto layout = layout_comment_box(g, "one", false, 0);
    EXPECT_FLOAT_EQ(layout.line_height, 22.0f);
    EXPECT_FLOAT_EQ(layout.height, 38.0f);
    // NaN compares false with everything, so a test such as "height <= 0" would let it through and
    // spoil every later size. It has to take the same fallback as zero metrics.
    g.ascent = NAN;
    EXPECT_FLOAT_EQ(layout_comment_box(g, "one", false, 0).line_height, 22.0f);
}

// The cursor shows in frames 0 to 29 of each period and hides in 30 to 59. The tested frames sit
// on both sides of each switch.
TEST_F(CommentBoxTest, CursorBlinksWithAPeriodOf60Frames) {
    TarnwickCommentBox box;
    box.text = "hi";
    box.begin_edit(2);
    box.sync_draw_state();
    const int frames[]  = {0, 29, 30, 59, 60};
    const bool shown[]  = {true, true, false, false, true};
    for (int i = 0; i < 5; ++i) {
        // A fresh recorder for each frame keeps the circles of earlier frames out of the count.
        // The cursor draws two circles, so 2 means shown and 0 hidden.
        RecordingGraphics g;
        velumo::frameCount = frames[i];
        box.draw(g);
        EXPECT_EQ(g.calls_starting("circle").size(), shown[i] ? 2u : 0u) << frames[i];
    }
}

TEST_F(CommentBoxTest, DrawsAtTheDrawnPosition) {
    RecordingGraphics g;
    TarnwickCommentBox box;
    box.text   = "ab";
    box.corner = {10, 10, 0};
    box.sync_draw_state();
    box.corner = {90, 90, 0}; // moved after the snapshot
    box.draw(g);
    EXPECT_EQ(g.calls_starting("rect"), std::vector<std::string>{"rect 10 10 36 36"});
}

// The radius is derived from the size, which draw fills in, so it is 0 until then and set_radius
// has nothing to change. Here it is half of sqrt(56² + 36²), about 33.3.
TEST_F(CommentBoxTest, RadiusIsHalfTheDiagonalAndIgnoresSetRadius) {
    RecordingGraphics g;
    TarnwickCommentBox box;
    EXPECT_EQ(box.radius(), 0.0f); // not drawn yet
    box.text = std::string(4, 'z'); // 40 + 16 = 56 wide, 20 + 16 = 36 high
    box.draw(g);
    box.set_radius(100.0f);
    EXPECT_FLOAT_EQ(box.radius(), 0.5f * std::sqrt(56.0f * 56.0f + 36.0f * 36.0f));
    EXPECT_EQ(box.type_id(), "comment_box");
    EXPECT_EQ(box.display_name(), "Comment");
    EXPECT_EQ(box.kind(), 0);
    EXPECT_TRUE(box.get_tweak_parameters().empty());
}

TEST_F(CommentBoxTest, SelectionIsARectangleAroundTheBox) {
    RecordingGraphics g;
    TarnwickCommentBox box;
    box.corner  = {10, 20, 0};
    // The size is set by hand because nothing has drawn the box. The margin of 4 is added on all
    // four sides: the corner moves to 6, 16 and the size grows by 8 each way.
    box.size[0] = 100;
    box.size[1] = 50;
    box.sync_draw_state();
    box.draw_selection(g, 4);
    EXPECT_EQ(g.calls, std::vector<std::string>{"rect 6 16 108 58"});
}

// A hit needs the point inside the rectangle and its distance to the centre strictly below best.
// The distance only ranks overlapping candidates; it never makes a point outside count as a hit.
TEST_F(CommentBoxTest, PickInsideTheBoxOnly) {
    TarnwickCommentBox box;
    box.corner  = {0, 0, 0};
    box.size[0] = 400;
    box.size[1] = 100;
    struct Case {
        Vec3 p;
        bool hit;
    } cases[] = {
        {{1, 1, 0}, true},       // far from the centre, still inside
        {{399, 99, 0}, true},
        {{0, 0, 0}, true},       // edges included
        {{400, 100, 0}, true},
        {{-0.5f, 50, 0}, false}, // just outside, however close
        {{200, 100.5f, 0}, false},
        {{401, 50, 0}, false},
    };
    for (const auto& c : cases) {
        // pick lowers best on a hit, so each case needs a new starting value.
        float best = largest_finite;
        EXPECT_EQ(box.pick(c.p, best) == &box, c.hit) << c.p.x << "," << c.p.y;
    }
    float best = largest_finite;
    ASSERT_EQ(box.pick({0, 50, 0}, best), &box);
    EXPECT_FLOAT_EQ(best, 200.0f); // the distance to the centre
    EXPECT_EQ(box.pick({0, 50, 0}, best), nullptr); // not strictly nearer
    box.pickable = false;
    // With best reset and the point at the very centre, the cleared pickable flag is the only
    // reason left for a miss.
    best         = largest_finite;
    EXPECT_EQ(box.pick({200, 50, 0}, best), nullptr);
}

// The size is still 0 by 0, so the rectangle shrinks to its corner, which hits because edges are
// included.
TEST_F(CommentBoxTest, BeforeTheFirstDrawOnlyTheCornerHits) {
    TarnwickCommentBox box;
    box.corner = {5, 5, 0};
    float best = largest_finite;
    EXPECT_EQ(box.pick({5, 5, 0}, best), &box);
    best = largest_finite;
    EXPECT_EQ(box.pick({6, 5, 0}, best), nullptr);
}

TEST_F(CommentBoxTest, SaveAndLoad) {
    TarnwickCommentBox box;
    box.id      = 77;
    box.corner  = {12, -8, 0};
    box.text    = "note \"quoted\"";
    box.size[0] = 30;
    box.size[1] = 40;
    JSONObject out;
    box.save(out);
    // The radius is written as half the diagonal of 30 by 40, which is 25. It is not turned back
    // into a size on loading, since the size depends on the text and the font.
    EXPECT_EQ(out.serialize(0),
              R"({"id":77,"pickable":true,"position":{"x":12.0,"y":-8.0},"radius":25.0,"text":"note \"quoted\"","type":"comment_box"})");
    TarnwickCommentBox copy;
    copy.load(*velumo::parse_json_object(out.serialize(2), "box"));
    EXPECT_EQ(copy.id, 77);
    EXPECT_EQ(copy.corner.x, 12.0f);
    EXPECT_EQ(copy.corner.y, -8.0f);
    EXPECT_EQ(copy.text, "note \"quoted\"");
    EXPECT_EQ(copy.radius(), 0.0f); // the size comes with the next draw
}

// A value of the wrong type replaces the old text with an empty one and logs a message, instead of
// leaving stale text or failing the load.
TEST_F(CommentBoxTest, NonStringTextLoadsEmpty) {
    velumo_test::LogCapture log;
    TarnwickCommentBox      box;
    box.text = "old";
    box.load(*velumo::parse_json_object(R"({"text":42})", "box"));
    EXPECT_EQ(box.text, "");
    EXPECT_TRUE(log.contains("not a string"));
}

// Loading can shorten the text under an open edit. Both the drawing and the next key have to cope:
// the cursor counts as 2, x is 20, and BACKSPACE removes the 'b'.
TEST_F(CommentBoxTest, ReloadShorterTextThenDrawAndType) {
    RecordingGraphics  g;
    TarnwickCommentBox box;
    box.text = "a long text";
    box.begin_edit(11);
    box.load(*velumo::parse_json_object(R"({"text":"ab"})", "box"));
    box.draw(g); // the cursor past the end is drawn at the end
    EXPECT_FLOAT_EQ(layout_comment_box(g, box.text, true, box.cursor).cursor_x, 20.0f);
    box.backspace();
    EXPECT_EQ(box.text, "a");
}

// ---- long texts ---------------------------------------------------------------------------

namespace {

// counts the measurements a layout makes
class MeasuringGraphics : public RecordingGraphics {
public:
    int   measured = 0;
    // Forwards to the base, so the widths and the resulting layout stay the same while the calls
    // are counted.
    float textWidth(const std::string& s) override {
        ++measured;
        return RecordingGraphics::textWidth(s);
    }
};

// the text calls of one draw
size_t drawn_lines(RecordingGraphics& g, TarnwickCommentBox& box) {
    // Drops the calls of earlier draws so the count covers this draw alone; the sync then picks up
    // a corner the test has just moved.
    g.calls.clear();
    box.sync_draw_state();
    box.draw(g);
    return g.calls_starting("text '").size();
}

} // namespace

// A text of 1500 lines in a window of 30: the box keeps its full size, only
// the lines in the window are drawn, and a box out of the window draws none.
TEST_F(CommentBoxTest, OnlyTheLinesInsideTheWindowAreDrawn) {
    RecordingGraphics g; // 800 x 600, lines of 20
    g.camera(); // the window's own view: scene y is pixels
    g.perspective();
    // The line counts below hold only if one scene unit is one pixel, so the test stops here if
    // the view does not provide that.
    ASSERT_NEAR(g.screenY(0.0f, 100.0f), 100.0f, 0.01f);
    TarnwickCommentBox box;
    box.text = std::string(1500 * comment_line_length, 'x');

    box.corner = {0, 0, 0};
    const size_t at_top = drawn_lines(g, box);
    EXPECT_FLOAT_EQ(box.size[1], 1500.0f * 20.0f + 16.0f);
    // 600 / 20 gives 30 lines; up to two more may be drawn where lines are cut by the window's
    // edges.
    EXPECT_GE(at_top, 30u);
    EXPECT_LE(at_top, 32u);
    EXPECT_EQ(g.calls_starting("text '").front(), "text '" + std::string(40, 'x') + "' 8 24");

    box.corner = {0, -10000, 0}; // lines 499 .. 529 in the window
    EXPECT_LE(drawn_lines(g, box), 33u);
    const std::string first = g.calls_starting("text '").front();
    EXPECT_NE(first.find("' 8 "), std::string::npos);
    const float y = std::stof(first.substr(first.rfind(' ') + 1));
    EXPECT_GE(y, -20.0f);
    EXPECT_LE(y, 20.0f);

    // At -40000 the box, 30016 high, ends at -9984, above the window; at 700 it starts below the
    // bottom edge at 600.
    for (const float out : {-40000.0f, 700.0f}) {
        box.corner = {0, out, 0};
        EXPECT_EQ(drawn_lines(g, box), 0u) << out;
    }
}

// The layout is made once per change of the text, the cursor or the edit,
// not once per frame.
TEST_F(CommentBoxTest, TheLayoutIsMadeOncePerChange) {
    MeasuringGraphics  g;
    TarnwickCommentBox box;
    box.text = std::string(100 * comment_line_length, 'x');
    box.draw(g);
    // Each of the 100 lines has to be measured at least once.
    EXPECT_GE(g.measured, 100);
    g.measured = 0;
    for (int frame = 0; frame < 10; ++frame) box.draw(g);
    EXPECT_EQ(g.measured, 0);
    box.text += "y";
    box.draw(g);
    EXPECT_GT(g.measured, 0);
    EXPECT_FLOAT_EQ(box.size[1], 101.0f * 20.0f + 16.0f);
    g.measured = 0;
    // The text stays the same here, but an open edit adds the cursor and its space, so the kept
    // layout no longer fits.
    box.begin_edit(3);
    box.draw(g);
    EXPECT_GT(g.measured, 0);
}

// Typing stops at the limit with a warning; a longer text from a file is cut
// there (at a whole code point), with a warning.
TEST_F(CommentBoxTest, ATextHoldsAtMostTheLimitTypedOrLoaded) {
    TarnwickCommentBox box;
    box.text = std::string(comment_max_length - 1, 'x');
    box.begin_edit(box.text.size());
    velumo_test::LogCapture log;
    EXPECT_TRUE(box.insert_char('a'));
    EXPECT_FALSE(box.insert_char('b'));
    EXPECT_EQ(box.text.size(), comment_max_length);
    EXPECT_EQ(box.text.back(), 'a');
    EXPECT_TRUE(log.contains("the text is full: " + std::to_string(comment_max_length) + " characters at most"));

    JSONObject in;
    // The two bytes after the 'z' run are one UTF-8 character that straddles the limit. Cutting
    // exactly there would leave half of it, so the cut moves back to comment_max_length - 1. The
    // whole text has (limit - 1) + 2 + 100 = limit + 101 bytes, the number the warning reports.
    in.setString("text", std::string(comment_max_length - 1, 'z') + "\xC3\xA9" + std::string(100, 'z'));
    in.setInt("id", 7);
    TarnwickCommentBox loaded;
    log.clear();
    loaded.load(in);
    EXPECT_EQ(loaded.text, std::string(comment_max_length - 1, 'z'));
    EXPECT_TRUE(log.contains("comment box 7: its text of " + std::to_string(comment_max_length + 101) +
                             " bytes is cut to " + std::to_string(comment_max_length)));
}
