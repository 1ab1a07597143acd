// The typed parameter value: grammar, result codes, scaling and clamping.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "tarnwick/editor/ExpressionEvaluator.h"
#include "tarnwick/scene/TweakParameter.h"

using namespace tarnwick;

namespace {

// A parameter whose setter records each value it is given, so a test can tell "not called" from
// "called with 0". The setter captures this: a Target must not be copied or moved, and a copy of
// its parameter still writes into the original's list.
struct Target {
    std::vector<float> stored;
    TweakParameter     parameter;
    Target() {
        parameter.name = "VALUE";
        parameter.get  = [] { return 0.0f; };
        parameter.set  = [this](float v) { stored.push_back(v); };
    }
};

} // namespace

// Covers precedence, left-to-right grouping (8 / 2 / 2 is 2, not 8) and runs of unary signs, where
// an even number of minuses cancels. The comparison is exact, so 0.1*3 is matched against the same
// double product, not against 0.3.
TEST(ExpressionEvaluatorTest, ValidTexts) {
    struct Case {
        const char* text;
        double      value;
    } cases[] = {
        {"1 + 2 * 3", 7},  {"2 * -3", -6},    {"--4", 4},         {"+ 5", 5},      {"8 / 2 / 2", 2},
        {"10 - 2 - 3", 5}, {"  12.5  ", 12.5}, {"5.", 5},          {".5", 0.5},     {"10 - 6 / 2", 7},
        {"- - 4", 4},      {"-+-3", 3},       {"1+2*3-4/2", 5},   {"0.1*3", 0.1 * 3}, {"007", 7},
    };
    for (const auto& c : cases) {
        // No case expects -999, so a call that returns true without writing the result still
        // fails.
        double v = -999;
        EXPECT_TRUE(evaluate_expression(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

// Spaces may surround a number but not split it, so "1 . 5" fails although "5." and ".5" are
// valid. A lone point has no digit, and leftover text such as the x in "3x" rejects the whole
// entry.
TEST(ExpressionEvaluatorTest, InvalidTexts) {
    const char* cases[] = {"1 2", "5 +", "*5", "1.2.3", ".", "1 . 5", "5 -", "-", "1 */ 2", "1..2", "3x", "(1)"};
    for (const char* text : cases) {
        double v = 0;
        EXPECT_FALSE(evaluate_expression(text, v)) << text;
    }
}

TEST(ExpressionEvaluatorTest, ParseSignedNumberStopsWhereTheScanEnded) {
    ExpressionParser p{"  -+- 12.5*", 0};
    double           v = 0;
    ASSERT_TRUE(parse_signed_number(p, v));
    EXPECT_EQ(v, 12.5);
    // The two spaces, three signs, one space and "12.5" take up indexes 0 to 9, which leaves pos
    // on the '*'. The two minuses cancel, hence +12.5.
    EXPECT_EQ(p.pos, 10u);

    ExpressionParser q{" - x", 0};
    EXPECT_FALSE(parse_signed_number(q, v));
    // A failed parse still moves pos past the signs and spaces it read, here to the x at index 3.
    EXPECT_EQ(q.pos, 3u);
}

// Blank text and bad text have separate codes, and neither may reach the setter. Division by zero
// counts as bad text whether the result would be infinite or not a number.
TEST(ExpressionEvaluatorTest, ResultCodesAndStoredValues) {
    struct Case {
        const char* text;
        int         result;
        float       stored; // when applied
    } cases[] = {
        {"", tweak_entry_empty, 0},         {"    ", tweak_entry_empty, 0},  {"1 / 0", tweak_entry_invalid, 0},
        {"0 / 0", tweak_entry_invalid, 0},  {"-1 / 0", tweak_entry_invalid, 0}, {"5 +", tweak_entry_invalid, 0},
        {"3.5", tweak_entry_applied, 3.5f}, {"-2 * 4", tweak_entry_applied, -8},
    };
    for (const auto& c : cases) {
        Target t;
        EXPECT_EQ(apply_tweak_entry_text(t.parameter, c.text), c.result) << c.text;
        if (c.result == tweak_entry_applied) {
            ASSERT_EQ(t.stored.size(), 1u) << c.text;
            EXPECT_EQ(t.stored[0], c.stored) << c.text;
        } else {
            EXPECT_TRUE(t.stored.empty()) << c.text;
        }
    }
}

TEST(ExpressionEvaluatorTest, HugeNumbersAreInvalidNotFatal) {
    Target t;
    // beyond the float range but within double: not a finite float
    EXPECT_EQ(apply_tweak_entry_text(t.parameter, "1" + std::string(60, '0')), tweak_entry_invalid);
    // beyond the double range: the conversion itself fails
    EXPECT_EQ(apply_tweak_entry_text(t.parameter, "1" + std::string(400, '0')), tweak_entry_invalid);
    // Each factor, 1e30, fits a float, but the product 1e60 does not, so the range check has to
    // look at the result and not just at the numbers typed.
    EXPECT_EQ(apply_tweak_entry_text(t.parameter, "1" + std::string(30, '0') + " * 1" + std::string(30, '0')),
              tweak_entry_invalid);
    EXPECT_TRUE(t.stored.empty());
    // many unary signs: no recursion to run out of
    EXPECT_EQ(apply_tweak_entry_text(t.parameter, std::string(200000, '-') + "3"), tweak_entry_applied);
    ASSERT_EQ(t.stored.size(), 1u);
    // 200000 minuses are an even count, so they cancel and leave +3.
    EXPECT_EQ(t.stored[0], 3.0f);
}

// The typed number is divided by input_scale and then limited: 50 gives 0.5, 250 gives 2.5 and is
// cut to 1, -5 gives -0.05 and is raised to 0. Clamping first would turn 50 into 1 and store 0.01.
TEST(ExpressionEvaluatorTest, ScaledThenClamped) {
    Target t;
    t.parameter.input_scale = 100.0f; // shown as a percentage
    t.parameter.min         = 0.0f;
    t.parameter.max         = 1.0f;
    EXPECT_EQ(apply_tweak_entry_text(t.parameter, "50"), tweak_entry_applied);
    EXPECT_EQ(apply_tweak_entry_text(t.parameter, "250"), tweak_entry_applied);
    EXPECT_EQ(apply_tweak_entry_text(t.parameter, "-5"), tweak_entry_applied);
    EXPECT_EQ(t.stored, (std::vector<float>{0.5f, 1.0f, 0.0f}));
}

// The blank check comes before the setter check, so clearing the field reads as empty even on a
// parameter that cannot be set.
TEST(ExpressionEvaluatorTest, NoSetterIsInvalidButBlankIsStillEmpty) {
    TweakParameter p;
    p.get = [] { return 1.0f; };
    EXPECT_EQ(apply_tweak_entry_text(p, "  "), tweak_entry_empty);
    EXPECT_EQ(apply_tweak_entry_text(p, "4"), tweak_entry_invalid);
    EXPECT_FALSE(accepts_typed_value(p));
}

TEST(ExpressionEvaluatorTest, AcceptsTypedValueOnlyForTypedNumbers) {
    Target t;
    EXPECT_TRUE(accepts_typed_value(t.parameter));
    TweakParameter no_typing = t.parameter;
    no_typing.typed_entry    = false;
    EXPECT_FALSE(accepts_typed_value(no_typing));
    // Has both a getter and a setter, so it is the parameter's kind that rules out typing.
    TweakParameter a_bool = TweakParameter::make_bool("B", [] { return true; }, [](bool) {});
    EXPECT_FALSE(accepts_typed_value(a_bool));
}

TEST(ExpressionEvaluatorTest, DecimalPointIgnoresTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale() call may overwrite the buffer it returned.
    std::string saved    = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale installed";
    double v = 0;
    // EXPECT rather than ASSERT, so a failure still reaches the setlocale() call that puts the
    // process-wide locale back for later tests.
    EXPECT_TRUE(evaluate_expression("2.5", v));
    EXPECT_EQ(v, 2.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}
