// Number text: the quick reading of short decimals must give exactly the
// double the general conversion gives, and written floats must read back.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <random>
#include <string>

#include "velumo/data/json/JSONNumbers.h"

using namespace velumo;

namespace {

std::string random_decimal(std::mt19937_64& rng) {
    const auto  pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    std::string text;
    if (pick(2) == 0) text += '-';
    const int whole = 1 + pick(17);
    for (int i = 0; i < whole; ++i) text += static_cast<char>('0' + pick(10));
    if (pick(3) != 0) {
        text += '.';
        const int fraction = pick(12);
        for (int i = 0; i < fraction; ++i) text += static_cast<char>('0' + pick(10));
    }
    if (pick(3) == 0) {
        text += pick(2) == 0 ? 'e' : 'E';
        const int sign = pick(3);
        if (sign == 1) text += '+';
        if (sign == 2) text += '-';
        text += std::to_string(pick(40));
    }
    return text;
}

// What the writer must give: "%.15g" plus ".0" when that has no point or
// exponent; at the very top, where "%.15g" rounds past the largest double,
// the 15-digit text below it.
std::string general_15_text(double value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.15g", value);
    std::string out = text;
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    if (out == "1.79769313486232e+308") return "1.79769313486231e+308";
    if (out == "-1.79769313486232e+308") return "-1.79769313486231e+308";
    return out;
}

} // namespace

TEST(JSONNumbers, FloatReadingMatchesTheGeneralConversionBitForBit) {
    std::mt19937_64 rng(20261212);
    for (int i = 0; i < 200000; ++i) {
        const std::string text = random_decimal(rng);
        double            expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const auto read = parse_json_float(text);
        ASSERT_TRUE(read) << text;
        ASSERT_EQ(std::bit_cast<uint64_t>(*read), std::bit_cast<uint64_t>(expected)) << text;
    }
}

// The written text is general_15_text's, "%.15g" in the C locale (tests run
// in it). The writer takes a quicker road for most values; this compares the
// two on values of every sort.
TEST(JSONNumbers, FloatTextIsGeneralFormatWith15Digits) {
    const auto written = [](double value) {
        std::string out;
        append_json_float(out, value);
        return out;
    };
    std::vector<double> values = {0.0, -0.0, 1.0, 0.5, 1e14, 1e15, 0.0001, 0.00001, 1.0 / 3.0, 999999999999999.5,
                                  9.999999999999995e14, 0.1, 5e-324, 1.7976931348623157e308, 2.2250738585072014e-308,
                                  123456789012345.67, 0.30000000000000004, 1e100, 1e-100};
    std::mt19937_64 rng(99);
    for (int i = 0; i < 300000; ++i) {
        values.push_back(std::bit_cast<double>(rng()));                                      // any bits
        values.push_back(static_cast<float>(std::bit_cast<float>(static_cast<uint32_t>(rng())))); // widened floats
        values.push_back(static_cast<double>(static_cast<int64_t>(rng() % 2000000000000000000ULL)) /
                         std::pow(10.0, static_cast<double>(rng() % 25)));                      // decimals
    }
    for (const double value : values) {
        if (!std::isfinite(value)) continue;
        ASSERT_EQ(written(value), general_15_text(value)) << std::hexfloat << value;
    }
}

TEST(JSONNumbers, WrittenFloatsReadBackToTheSameText) {
    // 15 digits cannot hold every double, but what is written once is stable
    std::mt19937_64 rng(7);
    for (int i = 0; i < 100000; ++i) {
        const double value = std::bit_cast<double>(rng());
        if (!std::isfinite(value)) continue;
        std::string first;
        append_json_float(first, value);
        const auto back = parse_json_float(first);
        ASSERT_TRUE(back || std::abs(value) < 1e-300) << first;
        if (!back) continue;
        std::string second;
        append_json_float(second, *back);
        ASSERT_EQ(second, first);
        // single-precision values survive exactly
        const float single = static_cast<float>(value);
        if (!std::isfinite(single) || single == 0.0f) continue;
        std::string written;
        append_json_float(written, single);
        ASSERT_EQ(static_cast<float>(*parse_json_float(written)), single) << written;
    }
}

TEST(JSONNumbers, IntegerConversions) {
    EXPECT_EQ(json_low_32_bits(4294967297LL), 1);
    EXPECT_EQ(json_low_32_bits(-1), -1);
    EXPECT_EQ(json_low_32_bits(2147483648LL), -2147483647 - 1);
    EXPECT_EQ(json_truncate_to_int(2.9), 2);
    EXPECT_EQ(json_truncate_to_int(-2.9), -2);
    EXPECT_EQ(json_truncate_to_int(1e20), 2147483647);
    EXPECT_EQ(json_truncate_to_int(-1e20), -2147483647 - 1);
    EXPECT_EQ(json_truncate_to_int(std::nan("")), 0);
}

// The parser reads a number in one pass and converts the common ones on the
// way; whatever it answers must be what the text readers answer, and it must
// stop where the number's text stops.
TEST(JSONNumbers, OnePassScanAgreesWithTheTextReaders) {
    std::vector<std::string> texts = {"0", "-0", "-", "007", "123456789", "12345678", "1234567812345678",
                                      "123456789012345678", "1234567890123456789", "-9223372036854775808",
                                      "99999999999999999999", "1.", "1e", "-1e+", "0.0", "-0.0", "00000000.5",
                                      "1.2345678901234567", "9007199254740993.0", "12345678.12345678e3",
                                      "1e22", "1e23", "1e-22", "1e0000", "1e00001", "2.5E-0003", "1234e99999"};
    std::mt19937_64 rng(31);
    for (int i = 0; i < 100000; ++i) texts.push_back(random_decimal(rng));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string    framed  = text + ",1";
        const JSONNumberText scanned = scan_json_number(framed.data(), framed.data() + framed.size());
        ASSERT_EQ(scanned.end, framed.data() + text.size());
        ASSERT_EQ(scanned.is_float, text.find_first_of(".eE") != std::string::npos);
        if (!scanned.has_value) continue;
        if (scanned.is_float) {
            const auto read = parse_json_float(text);
            ASSERT_TRUE(read);
            ASSERT_EQ(std::bit_cast<uint64_t>(scanned.floating), std::bit_cast<uint64_t>(*read));
        } else {
            const auto read = parse_json_integer(text);
            ASSERT_TRUE(read);
            ASSERT_EQ(scanned.integer, *read);
        }
    }
}

// The quick road rounds to 15 digits itself; the hard values for it are those
// whose 16th digit onwards is (nearly) exactly one half: decimal ties, the
// doubles next to them, and exact binary ties, at every decimal exponent it takes.
TEST(JSONNumbers, FloatTextRoundsNearHalfAsTheGeneralFormat) {
    std::vector<double> values = {123456789012345.5, 123456789012346.5, 0.5, 2.5, 1e-8, 1e36, 9.999999999999995e-9,
                                  9.9999999999999950e36, 99999999999999.95, 999999999999999.4};
    std::mt19937_64 rng(15);
    for (int i = 0; i < 100000; ++i) {
        const uint64_t digits   = 100000000000000u + rng() % 900000000000000u;
        const int      exponent = -10 + static_cast<int>(rng() % 50);
        const std::string tie = std::to_string(digits) + "5e" + std::to_string(exponent - 15);
        double            value = 0.0;
        std::from_chars(tie.data(), tie.data() + tie.size(), value);
        values.push_back(value);
        values.push_back(std::nextafter(value, 0.0));
        values.push_back(-std::nextafter(value, 1e300));
    }
    for (const double value : values) {
        std::string written;
        append_json_float(written, value);
        ASSERT_EQ(written, general_15_text(value)) << std::hexfloat << value;
    }
}
