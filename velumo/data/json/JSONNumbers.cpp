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

} // namespace

std::optional<double> parse_json_float(std::string_view text) {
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
