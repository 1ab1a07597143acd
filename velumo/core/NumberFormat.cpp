// Number formatting (see NumberFormat.h).
//
// All forms build their text through a string stream imbued with an explicit
// locale, so a sketch that changes the global locale cannot change "." into ",".
#include "velumo/core/NumberFormat.h"

#include <atomic>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "velumo/core/Logging.h"

namespace velumo {

namespace {

// The float callers widen exactly, so extra decimals show the stored binary value: 0.1f with 10
// decimals gives "0.1000000015". Non-finite values come out as words without a decimal point,
// which the padding callers have to catch themselves.
std::string fixed_text(double value, int decimals, const std::locale& locale) {
    if (decimals < 0) decimals = 6;
    std::ostringstream out;
    out.imbue(locale);
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

std::string fixed_text(float value, int decimals) {
    return fixed_text(static_cast<double>(value), decimals, std::locale::classic());
}

// Inserts zeros after a leading minus sign (or at the front) until `text`
// is `width` characters long.
std::string pad_with_zeros(std::string text, int width) {
    // The width must be known positive before the cast, since a negative int would turn into a
    // huge size_t; returning on long enough text also keeps the unsigned subtraction below from
    // wrapping.
    if (width <= 0 || text.size() >= static_cast<size_t>(width)) return text;
    const size_t at = (!text.empty() && text.front() == '-') ? 1 : 0;
    text.insert(at, static_cast<size_t>(width) - text.size(), '0');
    return text;
}

// Constructing std::locale("") throws when the environment names a locale the system lacks; the
// catch turns that into the C locale, so nfLocale still returns text.
std::locale user_locale() {
    try {
        return std::locale("");
    } catch (const std::exception&) {
        static std::atomic<bool> warned{false};
        // exchange hands back the old value, so even with several threads failing at once only the
        // first one logs.
        if (!warned.exchange(true)) {
            warning("'", "nfLocale", "' :: ", "the locale named by the environment is not available, using the C locale");
        }
        return std::locale::classic();
    }
}

std::string hex_digits(uint32_t bits, int digits) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // setw holds for the next insertion only, so it pads the digits and not the "0x". It is a
    // minimum and cuts nothing off.
    out << "0x" << std::hex << std::nouppercase << std::setw(digits) << std::setfill('0') << bits;
    return out.str();
}

} // namespace

std::string nf(float value, int decimals) { return fixed_text(value, decimals); }
std::string nf(double value, int decimals) { return nf(static_cast<float>(value), decimals); }
std::string nf(long double value, int decimals) { return nf(static_cast<float>(value), decimals); }

std::string nf(float value, int left, int right) {
    const std::string text = fixed_text(value, right);
    // Without this return, padding would put zeros in front of the word for an infinity or NaN.
    if (!std::isfinite(value)) return text;
    const size_t point = text.find('.');
    // With right == 0 there is no point to split at, so the whole text is the integer part:
    // nf(7.0f, 3, 0) gives "007".
    if (point == std::string::npos) return pad_with_zeros(text, left);
    return pad_with_zeros(text.substr(0, point), left) + text.substr(point);
}

std::string nfWidth(float value, int left, int right) {
    const std::string text = fixed_text(value, right);
    if (!std::isfinite(value)) return text;
    return pad_with_zeros(text, left + right + 1);
}

namespace {
// A negative zero is >= 0 and gets the "+": format it as plain zero, so the
// result never reads "+-0.0".
float without_negative_zero(float value) { return value == 0.0f ? 0.0f : value; }
// NaN fails the comparison and gets no sign, while positive infinity does get the "+".
std::string plus_if_not_negative(float value) { return value >= 0.0f ? "+" : ""; }
} // namespace

std::string nfSigned(float value, int decimals) {
    value = without_negative_zero(value);
    return plus_if_not_negative(value) + nf(value, decimals);
}

std::string nfSigned(float value, int left, int right) {
    value = without_negative_zero(value);
    // The "+" goes before text already padded, so nfSigned(1.5f, 3, 2) is "+001.50", one character
    // longer than "-01.50" for -1.5f.
    return plus_if_not_negative(value) + nfWidth(value, left, right);
}

std::string nfLocale(int value) {
    std::ostringstream out;
    out.imbue(user_locale());
    out << value;
    return out.str();
}

std::string nfLocale(float value) { return nfLocale(value, 6); }

std::string nfLocale(float value, int decimals) {
    return fixed_text(static_cast<double>(value), decimals, user_locale());
}

std::string nf(int value, int digits) { return pad_with_zeros(std::to_string(value), digits); }
std::string nf(int64_t value, int digits) { return pad_with_zeros(std::to_string(value), digits); }
std::string nf(uint64_t value, int digits) { return pad_with_zeros(std::to_string(value), digits); }

std::string hex(int32_t value) { return hex_digits(static_cast<uint32_t>(value), 8); }
std::string hex(uint32_t value) { return hex_digits(value, 8); }
std::string hex(int16_t value) { return hex_digits(static_cast<uint16_t>(value), 4); }
std::string hex(uint16_t value) { return hex_digits(value, 4); }
// Going through uint8_t first stops sign extension: -1 becomes 0xff, where widening it directly
// would print eight digits.
std::string hex(int8_t value) { return hex_digits(static_cast<uint8_t>(value), 2); }
std::string hex(uint8_t value) { return hex_digits(value, 2); }

} // namespace velumo
