// English text to phoneme code and the letter rule data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SpeechTestSupport.h"
#include "tarnwick/speech/SpeechData.h"

using namespace tarnwick;
using speech_test::fresh_state;
using speech_test::to_phonemes;

// The point between two digits is spoken as a word, unlike the one after a word in the next test.
TEST(SpeechText, DigitsAndPointReadAsWords) {
    auto s = fresh_state();
    // p = 0 is the copy's leading blank, then one blank-led word per symbol
    EXPECT_EQ(to_phonemes(*s, "3.5"), "  THRIY4 POYNT FAY4V");
}

TEST(SpeechText, FullStopAfterWordIsCopied) {
    auto s = fresh_state();
    const std::string out = to_phonemes(*s, "no.");
    EXPECT_EQ(out.back(), '.');
    EXPECT_EQ(out.find("POYNT"), std::string::npos);
}

// Both texts go through the same state, so this also needs the first conversion to leave nothing
// behind that alters the second.
TEST(SpeechText, LowerCaseConvertsLikeUpperCase) {
    auto s = fresh_state();
    EXPECT_EQ(to_phonemes(*s, "hello world"), to_phonemes(*s, "HELLO WORLD"));
}

// '{' is 0x7B, and upper-casing clears its 0x20 bit, which gives 0x5B, '['. That is the byte
// to_phonemes puts at the end of the text, so nothing from the brace on is converted.
TEST(SpeechText, BraceUpperCasesToEndOfText) {
    auto s = fresh_state();
    EXPECT_EQ(to_phonemes(*s, "one{two"), to_phonemes(*s, "one"));
}

TEST(SpeechText, HighBytesLoseTheirTopBit) {
    auto s = fresh_state();
    // 0xC1 & 0x7F = 0x41 'A'; 0xE2 & 0x4F = 0x42 'B'
    EXPECT_EQ(to_phonemes(*s, "\xC1\xE2"), to_phonemes(*s, "AB"));
}

// The first blank is the copy's own. "$" adds a second one with its word, while "1ST" and the 6 of
// "64" add none. A lone apostrophe has no sound and leaves just the copy's blank.
TEST(SpeechText, SymbolsAreSpelledWithLeadingBlank) {
    auto s = fresh_state();
    EXPECT_EQ(to_phonemes(*s, "$"), "  DAA4LER");
    EXPECT_EQ(to_phonemes(*s, "1ST"), " FER4ST");
    EXPECT_EQ(to_phonemes(*s, "64"), " SIH4KSTIY FOHR");
    EXPECT_EQ(to_phonemes(*s, "'"), " ");
}

// The input is 160 characters long. A word takes 5 bytes of output, KAET and a blank, so 25 words
// make 125, the first total above 120.
TEST(SpeechText, LongTextStopsAtFirstWordBreakAfter120) {
    auto s = fresh_state();
    std::string text;
    for (int i = 0; i < 40; ++i) text += "cat ";
    const std::string out = to_phonemes(*s, text);
    EXPECT_GT(out.size(), 120u);
    EXPECT_LE(out.size(), 130u);
    // the blank that ends the conversion is not written
    EXPECT_EQ(out.substr(out.size() - 4), "KAET");
}

// A run of digits has no blank in it where the conversion could stop early, so the limit on the
// output has to end it.
TEST(SpeechText, OutputNeverPassesTheLimit) {
    auto s = fresh_state();
    const std::string out = to_phonemes(*s, std::string(254, '7'));
    EXPECT_LE(out.size(), 250u);
    // the converted text ends with 155 right after the output
    std::vector<uint8_t> work(1024, 0);
    // to_phonemes drops the end byte from its result, so the same buffer is built again here to
    // look at the byte itself.
    std::memset(work.data(), '7', 254);
    work[254] = '[';
    speech_text_to_phonemes(*s, work.data(), work.size());
    EXPECT_EQ(work[out.size()], SPEECH_TEXT_END);
}

// The helper copies up to 1022 characters, so the four z do reach the buffer and '[' moves from
// 254 to 258. The limit tested is the converter's own.
TEST(SpeechText, CharactersAfterThe254thAreNeverRead) {
    auto s = fresh_state();
    std::string a(254, 'a');
    std::string b = a + "zzzz";
    EXPECT_EQ(to_phonemes(*s, a), to_phonemes(*s, b));
}

TEST(SpeechText, SomeWords) {
    auto s = fresh_state();
    EXPECT_EQ(to_phonemes(*s, "make"), " MEYK");
    EXPECT_EQ(to_phonemes(*s, "the"), " DHAX");
    EXPECT_EQ(to_phonemes(*s, "nation"), " NEY4SHAXN");
    EXPECT_EQ(to_phonemes(*s, "single"), " SIHNXGUL");
    EXPECT_EQ(to_phonemes(*s, "any"), " EH4NIY");
}

TEST(SpeechRulesData, GroupSizesAndForm) {
    const int want[26] = {39, 8, 17, 14, 39, 6, 13, 7, 35, 2, 3, 7, 8, 11, 59, 10, 4, 4, 25, 32, 16, 3, 21, 3, 15, 3};
    // Starting at -1 lets the first header, "]A", raise the group to 0. A rule placed before any
    // header then fails the check below.
    int group = -1;
    int counts[26] = {};
    int total = 0;
    for (int i = 0; i < speech_letter_rule_count; ++i) {
        const char* r = speech_letter_rules[i];
        if (r[0] == ']') {
            ++group;
            ASSERT_EQ(r[1], 'A' + group);
            continue;
        }
        ASSERT_GE(group, 0);
        ++counts[group];
        ++total;
        // The three marks must come in the order '(', ')', '=', so each search starts where the
        // one before it ended.
        const char* open = std::strchr(r, '(');
        const char* close = open ? std::strchr(open, ')') : nullptr;
        ASSERT_TRUE(close && std::strchr(close, '=')) << r;
        EXPECT_EQ(open[1], 'A' + group) << r; // a group's rules match its letter
    }
    EXPECT_EQ(total, 404);
    for (int g = 0; g < 26; ++g) EXPECT_EQ(counts[g], want[g]) << char('A' + g);
    // each group ends with the catch-all rule of its letter
    auto s = fresh_state();
    for (int g = 0; g < 26; ++g) {
        // rule_start gives the first rule after a header, so one back is the next group's header
        // and two back is this group's last rule. With 39 rules for A, B starts at 41 and A ends
        // at 39. Z has no group after it and ends with the table.
        const int last = g + 1 < 26 ? s->rule_start[g + 1] - 2 : speech_letter_rule_count - 1;
        const std::string r = speech_letter_rules[last];
        EXPECT_EQ(r.substr(0, 3), std::string("(") + char('A' + g) + ")") << r;
    }
}

TEST(SpeechRulesData, EveryOutputParses) {
    auto s = fresh_state();
    for (const auto* list : {speech_letter_rules, speech_symbol_rules}) {
        const int n = list == speech_letter_rules ? speech_letter_rule_count : speech_symbol_rule_count;
        for (int i = 0; i < n; ++i) {
            const char* close = std::strchr(list[i], ')');
            const char* eq = close ? std::strchr(close, '=') : nullptr;
            // Headers have no ')' followed by '=' and are passed over. A rule with nothing after
            // '=' still parses, as an empty list.
            if (!eq) continue;
            EXPECT_TRUE(speech_test::parse(*s, eq + 1)) << list[i];
        }
    }
}

TEST(SpeechRulesData, SymbolRuleCount) {
    EXPECT_EQ(speech_symbol_rule_count, 41); // header and the 40 rules of the table
}
