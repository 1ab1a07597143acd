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
    char       buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 15);
    const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    out.append(text);
    if (text.find_first_of(".e") == std::string_view::npos) out.append(".0");
}

void append_json_integer(std::string& out, int64_t value) {
    char       buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, static_cast<size_t>(result.ptr - buffer));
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
    int64_t    value  = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

} // namespace velumo
