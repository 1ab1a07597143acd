// The deep-stack thread that pattern matching runs on: errors raised there
// come back as one warning and a false result, never as an exception.
#include <gtest/gtest.h>

#include <regex>

#include "support/LogCapture.h"
#include "velumo/data/table/PatternStack.h"

namespace {

// Checks two guards around pattern matching: run_on_pattern_stack(), whose result tells whether
// the work finished, and pattern_text_fits(), which refuses text over a byte limit. Each
// LogCapture is created before the failing calls it observes.
TEST(PatternStack, RunsTheWorkAndReportsItsErrors) {
    int ran = 0;
    EXPECT_TRUE(velumo::run_on_pattern_stack("probe", [&] { ++ran; }));
    // Read straight after the call, so the work must be done by the time it returns.
    EXPECT_EQ(ran, 1);

    velumo_test::LogCapture log;
    EXPECT_FALSE(velumo::run_on_pattern_stack(
        "probe", [] { throw std::regex_error(std::regex_constants::error_complexity); }));
    // An int has no what() text to quote, hence the fixed words "unknown error" expected below.
    EXPECT_FALSE(velumo::run_on_pattern_stack("probe", [] { throw 7; }));
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_NE(log.warnings()[0].find("'probe' :: pattern matching failed: "), std::string::npos);
    EXPECT_NE(log.warnings()[1].find("'probe' :: pattern matching failed: unknown error"), std::string::npos);
}

TEST(PatternStack, TextLimitIsInclusive) {
    velumo_test::LogCapture log;
    EXPECT_TRUE(velumo::pattern_text_fits(std::string(velumo::kMaxPatternTextBytes, 'a'), "probe"));
    EXPECT_TRUE(log.problems().empty());
    EXPECT_FALSE(velumo::pattern_text_fits(std::string(velumo::kMaxPatternTextBytes + 1, 'a'), "probe"));
    // The message spells out both numbers, so changing kMaxPatternTextBytes means changing this
    // text too.
    EXPECT_TRUE(log.contains("'probe' :: text of 100001 bytes is longer than the 100000 bytes a pattern is matched "
                             "against; not matched"));
}

} // namespace
