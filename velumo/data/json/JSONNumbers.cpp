// Locale-independent number text for JSON.
#include "JSONNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace velumo {

int json_low_32_bits(int64_t value) {
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

int json_truncate_to_int(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

void append_json_float(std::string& out, double value) {
    // written straight into the output, which is then cut to what was used
    const size_t start = out.size();
    out.resize(start + 32);
    char* const begin  = out.data() + start;
    char* const end    = std::to_chars(begin, out.data() + out.size(), value, std::chars_format::general, 15).ptr;
    bool        marked = false;
    for (const char* c = begin; c != end; ++c) marked = marked || *c == '.' || *c == 'e';
    out.resize(start + static_cast<size_t>(end - begin));
    if (!marked) out.append(".0");
}

void append_json_integer(std::string& out, int64_t value) {
    const size_t start = out.size();
    out.resize(start + 24);
    char* const end = std::to_chars(out.data() + start, out.data() + out.size(), value).ptr;
    out.resize(static_cast<size_t>(end - out.data()));
}

namespace {

bool has_nonzero_digit_before_exponent(std::string_view text) {
    for (const char c : text) {
        if (c == 'e' || c == 'E') return false;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common short decimal read exactly without the general conversion: a
// mantissa below 2^53 and a power of ten up to 10^22 are both exact doubles,
// so one IEEE multiplication or division rounds correctly (Clinger's fast
// path). Anything else answers nothing and goes the general way.
std::optional<double> parse_short_decimal(std::string_view text) {
    size_t i        = 0;
    bool   negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    uint64_t mantissa        = 0;
    int      digits          = 0;
    int      fraction_digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) mantissa = mantissa * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits, ++fraction_digits) {
            mantissa = mantissa * 10 + (text[i] - '0');
        }
    }
    if (digits == 0 || digits > 19 || mantissa > (uint64_t(1) << 53)) return std::nullopt;
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative_exponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
        for (int exponent_digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++exponent_digits) {
            if (exponent_digits == 4) return std::nullopt; // far outside the quick range anyway
            exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative_exponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    exponent -= fraction_digits;
    if (exponent < -22 || exponent > 22) return std::nullopt;
    double value = static_cast<double>(mantissa);
    value        = exponent >= 0 ? value * exact_powers_of_ten[exponent] : value / exact_powers_of_ten[-exponent];
    return negative ? -value : value;
}

} // namespace

std::optional<double> parse_json_float(std::string_view text) {
    if (const auto quick = parse_short_decimal(text)) return quick;
    double     value  = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec != std::errc()) return std::nullopt;
    if (std::isinf(value)) return std::nullopt;
    // a non-zero number that came out as zero lost everything it said
    if (value == 0.0 && has_nonzero_digit_before_exponent(text)) return std::nullopt;
    return value;
}

std::optional<int64_t> parse_json_integer(std::string_view text) {
    // up to 18 digits cannot overflow: add them up directly, the common case
    const bool negative = !text.empty() && text[0] == '-';
    const size_t digits = text.size() - (negative ? 1 : 0);
    if (digits >= 1 && digits <= 18) {
        int64_t sum = 0;
        bool    all_digits = true;
        for (size_t i = negative ? 1 : 0; i < text.size() && all_digits; ++i) {
            all_digits = text[i] >= '0' && text[i] <= '9';
            sum        = sum * 10 + (text[i] - '0');
        }
        if (all_digits) return negative ? -sum : sum;
    }
    int64_t    value  = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

} // namespace velumo
