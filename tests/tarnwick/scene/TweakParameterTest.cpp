// Tweak parameters: the factories, stepping by kind, the editor's shown text,
// CURVE and format_gain.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/TextJoin.h"
#include "tarnwick/scene/TweakParameter.h"

using tarnwick::format_gain;
using tarnwick::TweakParameter;
using velumo_test::joined;

namespace {

// a NUMBER over a float owned by the test
TweakParameter number_over(float& value) {
    TweakParameter p;
    p.name = "VALUE";
    // Both lambdas hold a reference to value, so the float has to outlive the parameter; the tests
    // declare it first for that reason. Fields not set here keep their initial values: kind
    // NUMBER, step 1, coarse step 10 and no bounds.
    p.get  = [&value] { return value; };
    p.set  = [&value](float v) { value = v; };
    return p;
}

// Options are named O0, O1 and so on. The getter hands out index unchecked, so a test can put it
// outside 0 to count - 1 and see how the parameter copes.
TweakParameter enum_over(int& index, int count) {
    std::vector<std::string> options;
    for (int i = 0; i < count; ++i) options.push_back(joined("O", std::to_string(i)));
    return TweakParameter::make_enum("ENUM", options, [&index] { return index; }, [&index](int v) { index = v; });
}

} // namespace

TEST(TweakParameter, NewParameterStartsFromTheInitialValues) {
    TweakParameter p;
    EXPECT_EQ(p.kind, TweakParameter::NUMBER);
    EXPECT_FALSE(p.get);
    EXPECT_FALSE(p.set);
    EXPECT_EQ(p.step, 1.0f);
    EXPECT_EQ(p.coarse_step, 10.0f);
    // Infinite bounds leave every finite step unclamped, so a parameter that needs no range can
    // leave min and max alone.
    EXPECT_EQ(p.min, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(p.max, std::numeric_limits<float>::infinity());
    EXPECT_FALSE(p.exponential);
    EXPECT_FALSE(p.format);
    EXPECT_TRUE(p.options.empty());
    EXPECT_FALSE(p.coarse_stepper);
    EXPECT_EQ(p.input_scale, 1.0f);
    EXPECT_TRUE(p.typed_entry);
}

// A value strictly above 0.5 counts as on: 0.7 goes to 0, while exactly 0.5 counts as off and goes
// to 1. The count is ignored, so 0 still toggles and -3 toggles once, not three times.
TEST(TweakParameter, BoolTogglesWhateverTheStepCount) {
    struct Case {
        float start;
        int   n;
        float expected;
    } cases[] = {{0.7f, 1, 0.0f}, {0.5f, 1, 1.0f}, {0.0f, 0, 1.0f}, {1.0f, -3, 0.0f}, {0.0f, 1, 1.0f}};
    for (const auto& c : cases) {
        float          value = c.start;
        TweakParameter p     = number_over(value);
        p.kind               = TweakParameter::BOOL;
        p.step_by(c.n, false);
        EXPECT_EQ(value, c.expected) << "start " << c.start << " n " << c.n;
    }
}

TEST(TweakParameter, MakeBoolReadsOneOrZeroAndSetsAboveHalf) {
    bool           flag = false;
    TweakParameter p    = TweakParameter::make_bool("SNAP", [&] { return flag; }, [&](bool v) { flag = v; });
    EXPECT_EQ(p.kind, TweakParameter::BOOL);
    EXPECT_EQ(p.get(), 0.0f);
    p.set(0.6f);
    EXPECT_TRUE(flag);
    EXPECT_EQ(p.get(), 1.0f);
    p.set(0.5f);
    EXPECT_FALSE(flag);
    // The step reads 0 through the getter and sets 1, which the setter turns back into true
    // because it is above half.
    p.step_by(1, false);
    EXPECT_TRUE(flag);
}

TEST(TweakParameter, EnumWrapsAroundAtBothEnds) {
    struct Case {
        // From a valid index the result is (start + n) modulo 3, made non-negative: 1 - 4 = -3
        // gives 0. An index out of range is not put through that sum, since 7 + 1 would give 2;
        // the direction alone picks the first or last option.
        int start, n, expected;
    } cases[] = {
        {2, 1, 0},  // past the end wraps to the first
        {0, -1, 2}, // before the start wraps to the last
        {1, -4, 0}, // several steps wrap too
        {1, 1, 2},
        {7, 1, 0},  // out of range moving up: the first
        {7, -1, 2}, // out of range moving down: the last
        {-5, 1, 0},
        {1, 3, 1},
        {0, 2147483647, 1}, // no overflow in index + n
    };
    for (const auto& c : cases) {
        int            index = c.start;
        TweakParameter p     = enum_over(index, 3);
        p.step_by(c.n, false);
        EXPECT_EQ(index, c.expected) << "start " << c.start << " n " << c.n;
    }
}

// With no options there is no index to wrap to and a modulus by the count would divide by zero, so
// the setter is not called in either direction, fine or coarse.
TEST(TweakParameter, EnumWithoutOptionsDoesNotChange) {
    int            index = 0, calls = 0;
    TweakParameter p = TweakParameter::make_enum("E", {}, [&] { return index; }, [&](int v) {
        ++calls;
        index = v;
    });
    p.step_by(1, false);
    p.step_by(-1, true);
    EXPECT_EQ(calls, 0);
}

// The setter takes a float and hands on an int. Converting NaN or a value beyond int is undefined
// in C++, so those are dropped. -0.5 arrives as -1, which shows that the setter does not limit the
// index to the options; stepping and the shown text deal with such values.
TEST(TweakParameter, MakeEnumRoundsHalvesAwayFromZero) {
    std::vector<int> received;
    TweakParameter   p = TweakParameter::make_enum("E", {"a", "b", "c"}, [] { return 0; },
                                                   [&](int v) { received.push_back(v); });
    p.set(1.5f);
    p.set(-0.5f);
    p.set(2.49f);
    p.set(NAN);   // not passed on
    p.set(1e20f); // beyond int: not passed on
    EXPECT_EQ(received, (std::vector<int>{2, -1, 2}));
    EXPECT_EQ(p.kind, TweakParameter::ENUM);
    EXPECT_EQ(p.options.size(), 3u);
}

TEST(TweakParameter, NumberStepsSnapToAThousandthOfTheFineStep) {
    float          value = 0.1f;
    TweakParameter p     = number_over(value);
    // A thousandth of this step is 0.00001, the grid that results are rounded to.
    p.step               = 0.01f;
    p.coarse_step        = 0.1f;
    p.step_by(1, false);
    EXPECT_FLOAT_EQ(value, 0.11f);
    // the result is a multiple of 0.00001
    EXPECT_NEAR(std::round(value / 0.00001f) * 0.00001f, value, 1e-7f);
    value = 0.1f;
    p.step_by(1, true);
    EXPECT_FLOAT_EQ(value, 0.2f);
    value = 0.1f;
    // Each step reads back what the last one stored, so without the rounding a small float error
    // would be carried through all 100 additions. 0.1 + 100 * 0.01 gives 1.1.
    for (int i = 0; i < 100; ++i) p.step_by(1, false);
    EXPECT_FLOAT_EQ(value, 1.1f); // no accumulated error

    // This uses the initial steps: 32 - 10 = 22, then 22 + 3 * 1 = 25. Whole numbers of this size
    // are exact in a float, so the comparison can be exact too.
    float          whole = 32.0f;
    TweakParameter grid  = number_over(whole);
    grid.step_by(-1, true);
    EXPECT_EQ(whole, 22.0f); // a whole-numbered grid stays exactly whole
    grid.step_by(3, false);
    EXPECT_EQ(whole, 25.0f);
}

TEST(TweakParameter, ExponentialStepMultipliesWithoutSnapping) {
    float          value = 440.0f;
    TweakParameter p     = number_over(value);
    p.exponential        = true;
    // In exponential mode the step is a power of two: the value is multiplied by 2^(n * step).
    // Twelve steps of 1/12 make one doubling, 440 to 880, and one step down from there gives about
    // 830.6.
    p.step               = 1.0f / 12.0f;
    p.step_by(12, false);
    EXPECT_NEAR(value, 880.0f, 1e-3f);
    p.step_by(-1, false);
    EXPECT_NEAR(value, 880.0f * std::exp2(-1.0f / 12.0f), 1e-3f);
}

TEST(TweakParameter, NumberClampsToItsBounds) {
    // The step is added first and the sum then limited to 0 to 10: 9.5 + 1 = 10.5 becomes 10, and
    // a coarse 5 - 10 = -5 becomes 0.
    struct Case {
        float start;
        int   n;
        bool  coarse;
        float expected;
    } cases[] = {
        {10.0f, 1, false, 10.0f}, // at the maximum stays there
        {9.5f, 1, false, 10.0f},
        {0.5f, -1, false, 0.0f},  // below the minimum becomes the minimum
        {5.0f, -1, true, 0.0f},
        {5.0f, 1, true, 10.0f},
        {3.0f, 1, false, 4.0f},
    };
    for (const auto& c : cases) {
        float          value = c.start;
        TweakParameter p     = number_over(value);
        p.min                = 0.0f;
        p.max                = 10.0f;
        p.step_by(c.n, c.coarse);
        EXPECT_FLOAT_EQ(value, c.expected) << "start " << c.start << " n " << c.n;
    }
}

TEST(TweakParameter, CoarseStepperIsCalledInsteadOfSet) {
    float            value     = 1.0f;
    int              set_calls = 0;
    std::vector<int> stepped;
    TweakParameter   p;
    p.get            = [&] { return value; };
    p.set            = [&](float) { ++set_calls; };
    p.coarse_stepper = [&](int n) { stepped.push_back(n); };
    // The stepper gets the raw count, -3, and not -3 times coarse_step, so it decides itself how
    // far one coarse step goes.
    p.step_by(-3, true);
    EXPECT_EQ(stepped, (std::vector<int>{-3}));
    EXPECT_EQ(set_calls, 0);
    p.step_by(1, false); // a fine step still sets
    EXPECT_EQ(set_calls, 1);
}

// A step needs the getter to read and the setter to write. Calling an empty std::function throws,
// so either one missing has to end the step early; p lacks the setter and q the getter.
TEST(TweakParameter, WithoutGetterOrSetterNothingHappens) {
    float          value = 1.0f;
    TweakParameter p;
    p.get = [&] { return value; };
    p.step_by(1, false);
    EXPECT_EQ(value, 1.0f);
    TweakParameter q;
    int            calls = 0;
    q.set                = [&](float) { ++calls; };
    q.step_by(1, false);
    EXPECT_EQ(calls, 0);
}

TEST(TweakParameter, TextKindDoesNotStep) {
    int            calls = 0;
    TweakParameter p;
    p.kind = TweakParameter::TEXT;
    // Getter and setter are both present, so only the kind can be what stops the step.
    p.get  = [] { return 1.0f; };
    p.set  = [&](float) { ++calls; };
    p.step_by(1, false);
    EXPECT_EQ(calls, 0);
}

TEST(TweakParameter, NaNValueIsNotSetByAStep) {
    float          value = NAN;
    int            calls = 0;
    TweakParameter p;
    p.get = [&] { return value; };
    p.set = [&](float) { ++calls; };
    // A finite maximum matters here: a limit written as std::min(10.0f, v) answers 10 for NaN and
    // would quietly replace the value.
    p.max = 10.0f;
    p.step_by(1, false);
    EXPECT_EQ(calls, 0);
}

TEST(TweakParameter, ShownTextByKind) {
    float          value = 0.7f;
    TweakParameter p     = number_over(value);
    EXPECT_EQ(p.shown_text(), "0.70");
    // The same getter is now read as a BOOL, with the same strict threshold as toggling, so 0.5
    // shows OFF.
    p.kind = TweakParameter::BOOL;
    EXPECT_EQ(p.shown_text(), "ON");
    value = 0.5f;
    EXPECT_EQ(p.shown_text(), "OFF");

    int            index = 1;
    TweakParameter e     = enum_over(index, 3);
    EXPECT_EQ(e.shown_text(), "O1");
    // Index 3 is one past the last option, O2; it and -1 show a dash instead of reading outside
    // the options.
    index = 3;
    EXPECT_EQ(e.shown_text(), "-");
    index = -1;
    EXPECT_EQ(e.shown_text(), "-");

    TweakParameter text;
    text.kind = TweakParameter::TEXT;
    EXPECT_EQ(text.shown_text(), "");
    text.format = [] { return std::string("NAME"); };
    EXPECT_EQ(text.shown_text(), "NAME");
}

TEST(TweakParameter, CurveParameter) {
    float          curve = 2.25f;
    TweakParameter p     = tarnwick::tarnwick_curve_tweak_parameter([&] { return curve; }, [&](float v) { curve = v; });
    EXPECT_EQ(p.name, "CURVE");
    EXPECT_EQ(p.kind, TweakParameter::NUMBER);
    EXPECT_FLOAT_EQ(p.step, 0.1f);
    EXPECT_FLOAT_EQ(p.coarse_step, 1.0f);
    EXPECT_EQ(p.min, -10.0f);
    EXPECT_EQ(p.max, 10.0f);
    curve = -4.0f;
    EXPECT_EQ(p.shown_text(), "-4.0");
    curve = 0.5f;
    EXPECT_EQ(p.shown_text(), "0.5");
    // 9.95 + 0.1 would be 10.05, so the maximum takes over.
    curve = 9.95f;
    p.step_by(1, false);
    EXPECT_FLOAT_EQ(curve, 10.0f);
}

TEST(FormatGain, CaseTable) {
    struct Case {
        // The decibels are 20 * log10 of the modulated value: 0.25 gives -12.0, and zero or a
        // negative value gives -INF. The arrow is left out when both values look the same at two
        // decimals, as 1.004 and 1.0 do.
        float       value, modulated;
        const char* expected;
    } cases[] = {
        {0.5f, 0.5f, "0.50 ( -6.0dB )"},
        {1.0f, 0.25f, "1.00->0.25 ( -12.0dB )"},
        {0.0f, 0.0f, "0.00 ( -INFdB )"},
        {1.004f, 1.0f, "1.00 ( 0.0dB )"},
        {1.0f, 2.0f, "1.00->2.00 ( 6.0dB )"},
        {1.0f, -1.0f, "1.00->-1.00 ( -INFdB )"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_gain(c.value, c.modulated), c.expected);
}
