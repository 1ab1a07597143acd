// The command line's size and count parsers.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tarnwick/app/ArgumentParsers.h"

using namespace tarnwick;

TEST(ParseSize, CaseTable) {
    // The sizes are the expected results for accepted rows alone. Five digits pass, as in 99999x1,
    // and six are refused, as in 123456x10; a zero on either side is refused too.
    struct Case {
        const char* text;
        bool        ok;
        int         w, h;
    } cases[] = {
        {"800x600", true, 800, 600},   {"800X600", true, 800, 600}, {"99999x1", true, 99999, 1},
        {"x600", false, 0, 0},         {"800x", false, 0, 0},       {"800x0", false, 0, 0},
        {"0x600", false, 0, 0},        {"800x600x2", false, 0, 0},  {"123456x10", false, 0, 0},
        {"-800x600", false, 0, 0},     {"800", false, 0, 0},        {"", false, 0, 0},
        {"8 0x600", false, 0, 0},      {"+800x600", false, 0, 0},   {"800x6e2", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Start values that no row expects, and different from each other: a refused text must
        // leave both alone, so "800x" may not leave 800 in w.
        int w = -7, h = -9;
        EXPECT_EQ(parse_size(c.text, w, h), c.ok) << c.text;
        EXPECT_EQ(w, c.ok ? c.w : -7) << c.text;
        EXPECT_EQ(h, c.ok ? c.h : -9) << c.text;
    }
}

TEST(ParseCount, CaseTable) {
    // A number above this is accepted and held at the limit: 2147483648 gives 2147483647 and still
    // returns true.
    constexpr int most = std::numeric_limits<int>::max();
    struct Case {
        const char* text;
        bool        ok;
        // For a refused text this is -1, the value set before the call; an accepted one cannot
        // give it, since a sign is refused.
        int         value_after;
    } cases[] = {
        {"512", true, 512},
        {"0", true, 0},
        {"999999999", true, 999999999},
        {"1234567890", true, 1234567890},
        {"2147483647", true, most},
        {"2147483648", true, most},                     // one more saturates
        {"123456789012345678901234567890", true, most}, // far too large, still a number
        {"0000000000000000512", true, 512},             // leading zeros are no overflow
        {"12a", false, -1},
        {"-5", false, -1},
        {"+5", false, -1},
        {" 5", false, -1},
        {"1.5", false, -1},
        {"", false, -1},
    };
    for (const Case& c : cases) {
        int value = -1;
        EXPECT_EQ(parse_count(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value_after) << c.text;
    }
}
