// The value entry's filter: what a typed expression may contain.
#include <gtest/gtest.h>

#include <string>

#include "tarnwick/editor/ExpressionText.h"

using namespace tarnwick;

TEST(ExpressionText, TakesOnlyExpressionCharacters) {
    TarnwickExpressionText entry;
    for (char c : std::string("0123456789 .+-*/")) EXPECT_TRUE(entry.accepts_char(c)) << c;
    for (char c : std::string("aZ(),e=%_")) EXPECT_FALSE(entry.accepts_char(c)) << c;
    EXPECT_FALSE(entry.accepts_char(0));
    EXPECT_FALSE(entry.accepts_char(0x2212)); // a Unicode minus
}
