// The command line's size and count parsers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarnwick/app/ArgumentParsers.h"

using namespace tarnwick;

TEST(ParseSize, CaseTable) {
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
        int w = -7, h = -9;
        EXPECT_EQ(parse_size(c.text, w, h), c.ok) << c.text;
        EXPECT_EQ(w, c.ok ? c.w : -7) << c.text;
        EXPECT_EQ(h, c.ok ? c.h : -9) << c.text;
    }
}

TEST(ParsePositiveArgument, CaseTable) {
    struct Case {
        std::vector<std::string> args;
        size_t                   index;
        bool                     ok;
        size_t                   index_after;
        int                      value_after;
    } cases[] = {
        {{"--buffer", "512"}, 0, true, 1, 512},
        {{"--buffer", "0"}, 0, false, 1, 0},            // consumed, but refused
        {{"--buffer", "1234567890"}, 0, false, 0, -1},  // ten digits
        {{"--buffer", "999999999"}, 0, true, 1, 999999999},
        {{"--buffer", "12a"}, 0, false, 0, -1},
        {{"--buffer", "-5"}, 0, false, 0, -1},
        {{"--buffer", ""}, 0, false, 0, -1},
        {{"--buffer"}, 0, false, 0, -1},                // last argument
        {{"a", "--fps", "30"}, 1, true, 2, 30},
        {{"a", "b"}, 5, false, 5, -1},                  // index beyond the list
    };
    for (const Case& c : cases) {
        size_t index = c.index;
        int    value = -1;
        EXPECT_EQ(parse_positive_argument(c.args, index, value), c.ok) << c.args.back();
        EXPECT_EQ(index, c.index_after) << c.args.back();
        EXPECT_EQ(value, c.value_after) << c.args.back();
    }
}
