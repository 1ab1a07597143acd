// join, trim, prefix/suffix tests, excerpts, names shown in a log line and the name=value argument readers.
#include "velumo/core/TextUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace velumo;

TEST(TextUtils, Join) {
    EXPECT_EQ(join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(join({}, ", "), "");
    EXPECT_EQ(join({"only"}, ", "), "only");
    // Separators go between items whether or not these hold text: two empty items give one "-".
    EXPECT_EQ(join({"", ""}, "-"), "-");
}

TEST(TextUtils, TrimDropsTheSixWhitespaceBytesOnly) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"  a b \n", "a b"},
        {" \t\n\r\f\v", ""},
        {"", ""},
        {"x", "x"},
        {"\va\f", "a"},
        {std::string("\0a\0", 3), std::string("\0a\0", 3)}, // NUL is not whitespace
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},          // nor is a UTF-8 no-break space
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.text), c.expected);
}

TEST(TextUtils, PrefixAndSuffix) {
    EXPECT_TRUE(begins_with("anything", ""));
    EXPECT_TRUE(begins_with("", ""));
    // A prefix longer than the text is simply no match.
    EXPECT_FALSE(begins_with("ab", "abc"));
    EXPECT_TRUE(begins_with("abc", "ab"));
    EXPECT_FALSE(begins_with("xabc", "ab"));
    EXPECT_TRUE(ends_with("image.png", ".png"));
    // Bytes are compared as they are, so case matters.
    EXPECT_FALSE(ends_with("IMAGE.PNG", ".png"));
    EXPECT_FALSE(ends_with("png", ".png"));
    EXPECT_TRUE(ends_with("x", ""));
}

TEST(TextUtils, AnExcerptCutsALongTextAndSaysHowLongItWas) {
    // The limit counts bytes, and a text of exactly that length comes back whole, without the
    // note.
    EXPECT_EQ(excerpt("short", 5), "short");
    EXPECT_EQ(excerpt("", 0), "");
    EXPECT_EQ(excerpt("abcdef", 5), "abcde… ( 6 bytes )");
    // With no limit given, 120 bytes are kept and the note comes on top of them. Both sides count
    // "…" as its three UTF-8 bytes.
    EXPECT_EQ(excerpt(std::string(100000, 'x')).size(), 120 + std::string("… ( 100000 bytes )").size());
    // "é" is two bytes: a cut between them backs off to before the letter
    EXPECT_EQ(excerpt("abcé", 4), "abc… ( 5 bytes )");
    EXPECT_EQ(excerpt("abcé", 5), "abcé");
}

TEST(TextUtils, ANameShownInALogLineIsOneLine) {
    EXPECT_EQ(one_line_name("song.tarnwick/samples/kick é.wav"), "song.tarnwick/samples/kick é.wav");
    // Control bytes, DEL included, turn into a backslash, an x and two uppercase hex digits, while
    // the bytes of "é" above pass unchanged. Once ESC is text, "[2J" can no longer clear a
    // terminal.
    EXPECT_EQ(one_line_name("a\nb\tc\rd\x1b[2Je\x7f"), "a\\x0Ab\\x09c\\x0Dd\\x1B[2Je\\x7F");
    // The explicit length carries the NUL into the string; a plain literal would end at it.
    EXPECT_EQ(one_line_name(std::string("a\0b", 3)), "a\\x00b");
}

TEST(TextUtils, ArgumentValues) {
    EXPECT_EQ(argument_int_value("--size=42"), 42);
    // Spaces before the number are skipped and reading ends at the first character that is no
    // digit, so "  -7x" gives -7.
    EXPECT_EQ(argument_int_value("--n=  -7x"), -7);
    EXPECT_EQ(argument_int_value("--n=+3"), 3);
    // The first '=' divides name from value; later ones belong to the value.
    EXPECT_EQ(argument_text_value("a=b=c"), "b=c");
    EXPECT_EQ(argument_text_value("--out="), "");
}

// Turns the expected error into its message. An error of an unrelated type is not caught here and
// fails the test by leaving it, and a call that throws nothing gives the fallback text, which
// matches no expected message.
template <typename Error, typename Call>
std::string error_message(Call call) {
    try {
        call();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error of that type)";
}

TEST(TextUtils, BadArgumentsRaiseNamedErrors) {
    // "stoi" is the message libstdc++ gives for std::stoi, so this text depends on the standard
    // library.
    EXPECT_EQ(error_message<std::invalid_argument>([] { argument_int_value("--n="); }), "stoi");
    EXPECT_EQ(error_message<std::invalid_argument>([] { argument_int_value("--n=x1"); }), "stoi");
    EXPECT_EQ(error_message<std::invalid_argument>([] { argument_int_value("--n"); }),
              "no '=' character found in argument.");
    EXPECT_EQ(error_message<std::invalid_argument>([] { argument_text_value("--n"); }),
              "no '=' character found in argument.");
    // 2147483648 is 2^31, one more than a 32-bit int holds; -2^31 below still fits.
    EXPECT_EQ(error_message<std::out_of_range>([] { argument_int_value("--n=2147483648"); }), "stoi");
    EXPECT_EQ(argument_int_value("--n=-2147483648"), -2147483648LL);
}

} // namespace
