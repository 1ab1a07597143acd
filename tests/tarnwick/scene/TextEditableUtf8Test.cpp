// Editing a text that holds UTF-8 (a project name taken from its folder):
// backspace and the cursor keys step over whole code points, and bytes that
// form no code point go one at a time.
#include <gtest/gtest.h>

#include <string>

#include "tarnwick/scene/TextEditable.h"

using tarnwick::TarnwickTextEditable;

TEST(TextEditableUtf8, BackspaceDeletesWholeCodePoints) {
    struct Case {
        std::string text, after;
    };
    const Case cases[] = {
        {"Mü", "M"},                  // two bytes
        {"a♪", "a"},                  // three
        {"a𝄞", "a"},                  // four
        {"ab", "a"},                  // ASCII
        {"a\x80\x80", "a\x80"},       // stray continuation bytes go one by one
        {"\xe2\x99", "\xe2"},         // a sequence cut short
        {"\x80\x80\x80\x80\x80", "\x80\x80\x80\x80"},
    };
    for (const Case& c : cases) {
        TarnwickTextEditable t;
        t.text = c.text;
        t.begin_edit(c.text.size());
        t.backspace();
        EXPECT_EQ(t.text, c.after) << c.text;
        EXPECT_EQ(t.cursor, c.after.size()) << c.text;
    }
}

TEST(TextEditableUtf8, CursorStepsOverCodePoints) {
    TarnwickTextEditable t;
    t.text = "aü𝄞b";
    t.begin_edit(t.text.size());
    t.move_cursor_left();
    EXPECT_EQ(t.cursor, 7u);
    t.move_cursor_left();
    EXPECT_EQ(t.cursor, 3u);
    t.move_cursor_left();
    EXPECT_EQ(t.cursor, 1u);
    t.move_cursor_right();
    EXPECT_EQ(t.cursor, 3u);
    t.move_cursor_right();
    EXPECT_EQ(t.cursor, 7u);
    t.backspace();
    EXPECT_EQ(t.text, "aüb");
    EXPECT_TRUE(t.insert_char('x'));
    EXPECT_EQ(t.text, "aüxb");
}
