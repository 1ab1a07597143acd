// Number text: the quick reading of short decimals must give exactly the
// double the general conversion gives, and written floats must read back.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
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
