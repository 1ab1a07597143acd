// nf and its relatives, hex.
#include "velumo/core/NumberFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <optional>

namespace {

using namespace velumo;

// Checks the text that the number formatting functions return, mostly through tables pairing a
// finished string with the expected one. The calls run while a table is being initialised, so the
// shared helper only compares strings and names a failing row by its index. The locale tests work
// on state of the whole process, the LC_ALL variable or the global C++ and C locales, and reset it
// before they end so that later tests do not inherit German separators.
struct Case {
    std::string actual;
    const char* expected;
};

void expect_table(const std::vector<Case>& cases) {
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
}

TEST(NumberFormat, FixedNotationRoundsCorrectly) {
    // 0.1f widened is 0.10000000149, so nine decimals expose the float's own error, while a true
    // double 0.1 would print 0.100000000. The row with 1e10 survives narrowing to float because it
    // is 9765625 * 2^10, and 9765625 fits in 24 bits.
    expect_table({
        {nf(3.14159f, 2), "3.14"},
        {nf(2.5f, 0), "2"},   // exact tie: to even, and no point with 0 decimals
        {nf(3.5f, 0), "4"},
        {nf(0.125f, 2), "0.12"}, // 0.125 is exact in binary: a tie
        {nf(0.1f, 9), "0.100000001"}, // the float's own value, widened
        {nf(1.0f, -1), "1.000000"},   // a negative count means 6
        {nf(-0.5f, 1), "-0.5"},
        {nf(3.14159, 3), "3.142"},    // double form
        {nf(1e10, 0), "10000000000"},
        {nf(0.1, 9), "0.100000001"},  // the double is narrowed to float first
        {nf(2.5L, 0), "2"},
    });
}

TEST(NumberFormat, LeftAndRightPadTheIntegerPart) {
    expect_table({
        {nf(1.5f, 3, 2), "001.50"},
        {nf(123.456f, 2, 1), "123.5"}, // a longer integer part stays whole
        {nf(3.0f, 3, 0), "003"},
        {nf(7.0f, 0, 1), "7.0"},
        {nf(7.0f, -2, 1), "7.0"},
        // the sign comes first and counts toward the width
        {nf(-1.5f, 4, 2), "-001.50"},
        {nf(-1.5f, 2, 2), "-1.50"},
        {nf(-3.0f, 4, 0), "-003"},
    });
}

TEST(NumberFormat, WidthCountsSignAndPoint) {
    // The total width is left + right + 1, and the 1 for the point is counted even when no point
    // is printed: (3, 0) gives four characters, "0003", and (2, 2) gives five, "01.50".
    expect_table({
        {nfWidth(3.0f, 3, 0), "0003"},
        {nfWidth(1.5f, 2, 2), "01.50"},
        {nfWidth(123.456f, 1, 2), "123.46"}, // too long: stays whole
        {nfWidth(-1.5f, 3, 2), "-01.50"},
    });
}

TEST(NumberFormat, SignedForms) {
    // The sign follows the value, not the rounded text: -0.01f prints as "-0.0", while -0.0f
    // compares equal to zero and takes the "+".
    expect_table({
        {nfSigned(1.5f, 2), "+1.50"},
        {nfSigned(0.0f, 1), "+0.0"},
        {nfSigned(-2.0f, 1), "-2.0"},
        {nfSigned(1.5f, 2, 2), "+01.50"}, // "+" is outside the width
        {nfSigned(-1.5f, 2, 2), "-1.50"},
        {nfSigned(-1.5f, 3, 2), "-01.50"},
        {nfSigned(-0.0f, 1), "+0.0"}, // never "+-0.0"
        {nfSigned(-0.0f, 2, 1), "+00.0"},
        {nfSigned(-0.01f, 1), "-0.0"},
    });
}

TEST(NumberFormat, NonFiniteValuesAreNotPadded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    expect_table({
        {nf(inf, 2), "inf"},
        {nf(-inf, 4, 2), "-inf"},
        {nf(nan, 4, 2), "nan"},
        {nfWidth(inf, 3, 2), "inf"},
        {nfSigned(nan, 1), "nan"}, // NaN is not >= 0: no "+"
        {nfSigned(inf, 3, 2), "+inf"},
    });
}

TEST(NumberFormat, IntegersArePaddedAfterTheSign) {
    // The largest uint64_t shows that unsigned values keep their own path: read as a signed 64-bit
    // number it would print as -1.
    expect_table({
        {nf(7, 3), "007"},
        {nf(1234, 2), "1234"},
        {nf(-5, 3), "-05"},
        {nf(0, 0), "0"},
        {nf(42, -3), "42"},
        {nf(int64_t{12345678901}, 12), "012345678901"},
        {nf(uint64_t{18446744073709551615u}, 4), "18446744073709551615"},
        {nf(int64_t{-7}, 4), "-007"},
    });
}

TEST(NumberFormat, HexPrintsTheBitPattern) {
    // Two digits per byte of the argument's type: int8_t{-1} gives "0xff", not the eight digits it
    // would have after promotion to int.
    expect_table({
        {hex(255), "0x000000ff"},
        {hex(-1), "0xffffffff"},
        {hex(int32_t{0x7FFFFFFF}), "0x7fffffff"},
        {hex(uint32_t{0xDEADBEEF}), "0xdeadbeef"},
        {hex(uint16_t{4095}), "0x0fff"},
        {hex(int16_t{-2}), "0xfffe"},
        {hex(uint8_t{10}), "0x0a"},
        {hex(int8_t{-1}), "0xff"},
    });
}

// Switches LC_ALL for one test and puts the old value back.
class ScopedLocaleEnvironment {
public:
    explicit ScopedLocaleEnvironment(const char* value) {
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("LC_ALL")) old_ = old;
        setenv("LC_ALL", value, 1);
    }
    ~ScopedLocaleEnvironment() {
        if (old_) setenv("LC_ALL", old_->c_str(), 1);
        else unsetenv("LC_ALL");
    }

private:
    // Empty when the variable was not set at all, which the destructor must tell apart from a
    // variable set to an empty string.
    std::optional<std::string> old_;
};

bool locale_available(const char* name) {
    try {
        // The constructor throws std::runtime_error for a name the system does not know.
        std::locale probe(name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TEST(NumberFormat, LocaleFormsFollowTheEnvironment) {
    {
        // This scope closes before the skip below, so the "C" results are checked even where the
        // German locale is not installed.
        ScopedLocaleEnvironment env("C");
        EXPECT_EQ(nfLocale(1234567), "1234567");
        EXPECT_EQ(nfLocale(1.5f), "1.500000");
    }
    if (!locale_available("de_DE.UTF-8")) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    ScopedLocaleEnvironment env("de_DE.UTF-8");
    EXPECT_EQ(nfLocale(1234567), "1.234.567");
    EXPECT_EQ(nfLocale(1234.5f, 2), "1.234,50");
    // every other form keeps "." whatever the locale says
    EXPECT_EQ(nf(1234.5f, 2), "1234.50");
}

TEST(NumberFormat, GlobalLocaleDoesNotChangePlainForms) {
    if (!locale_available("de_DE.UTF-8")) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    const std::locale old = std::locale::global(std::locale("de_DE.UTF-8"));
    // printf-style functions read the C locale and new streams the global C++ one, so both are
    // German while nf runs.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const std::string text = nf(1234.5f, 6, 2);
    const std::string whole = nf(1234567, 8);
    // Both locales are reset before the expectations, which therefore compare strings already
    // built under the German ones.
    std::locale::global(old);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, "001234.50");
    EXPECT_EQ(whole, "01234567");
}

TEST(NumberFormat, UnknownLocaleFallsBackToC) {
    ScopedLocaleEnvironment env("xx_NOWHERE.UTF-8");
    EXPECT_EQ(nfLocale(1234567), "1234567");
}

} // namespace
