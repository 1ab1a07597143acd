// Command-line number parsers (see ArgumentParsers.h).
#include "tarnwick/app/ArgumentParsers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarnwick {

namespace {

// An empty text passes, so both callers rule that out themselves before they build a number.
bool all_digits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// the caller has checked digits only and at most 9 of them, so this cannot overflow
int digits_value(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

} // namespace

bool parse_size(std::string_view text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    // A second 'x' stays in the height and fails the digit check there, so "1x2x3" is refused.
    if (x == std::string_view::npos || x == 0 || x + 1 == text.size()) return false;
    const std::string_view w = text.substr(0, x);
    const std::string_view h = text.substr(x + 1);
    // The length counts leading zeros too: "000001x5" is refused. It also keeps each side within
    // what digits_value can hold.
    if (w.size() > 5 || h.size() > 5 || !all_digits(w) || !all_digits(h)) return false;
    const int wv = digits_value(w), hv = digits_value(h);
    if (wv <= 0 || hv <= 0) return false;
    width  = wv;
    height = hv;
    return true;
}

bool parse_count(std::string_view text, int& value) {
    if (text.empty() || !all_digits(text)) return false;
    constexpr int most = std::numeric_limits<int>::max();
    int           v    = 0;
    for (char c : text) {
        const int digit = c - '0';
        // Tested before multiplying, so v never overflows: at v = 214748364 a 7 still fits
        // (2147483640 / 10), an 8 saturates. Stopping early is fine, as every character is already
        // known to be a digit.
        if (v > (most - digit) / 10) {
            v = most;
            break;
        }
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

bool parse_number(std::string_view text, double& value) {
    const char* first = text.data();
    const char* last  = text.data() + text.size();
    if (first != last && *first == '+') ++first; // from_chars refuses the sign a user may well type
    // Once a '+' is skipped, from_chars would read "+-5" as -5, so a second sign is refused here.
    if (first == last || *first == '+' || (first != text.data() && *first == '-')) return false;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    // from_chars accepts "inf" and "nan" without an error, hence the finite check; `end` catches
    // trailing text such as "5x".
    if (error != std::errc() || end != last || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

} // namespace tarnwick
