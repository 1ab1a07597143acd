// split and splitTokens.
#include "velumo/core/TextSplit.h"

#include <gtest/gtest.h>

namespace {

using namespace velumo;
using Segments = std::vector<std::string>;

TEST(TextSplit, SplitKeepsEmptySegmentsButNotALastOne) {
    EXPECT_EQ(split("a,b,,c", ","), (Segments{"a", "b", "", "c"}));
    EXPECT_EQ(split(",a", ","), (Segments{"", "a"}));
    EXPECT_EQ(split("a,", ","), (Segments{"a"}));
    EXPECT_EQ(split("", ","), Segments{});
    // The separator is matched as a whole, so the single colon in "b:c" does not split.
    EXPECT_EQ(split("a::b:c", "::"), (Segments{"a", "b:c"}));
    EXPECT_EQ(split("abc", ""), (Segments{"abc"}));
}

TEST(TextSplit, SplitTokensDropsEmptyRuns) {
    // Here each character of the second argument separates, and a run of them counts as one break,
    // so ",," yields no empty token.
    EXPECT_EQ(splitTokens("  a, b,,c ", " ,"), (Segments{"a", "b", "c"}));
    EXPECT_EQ(splitTokens(",,, ", ", "), Segments{});
    EXPECT_EQ(splitTokens("a b", ""), (Segments{"a b"}));
    EXPECT_EQ(splitTokens("", ","), Segments{});
}

} // namespace
