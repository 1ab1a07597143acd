/*
 * Converts floats to and from XML text independently of the process locale: reading goes through
 * strtod_l with one shared "C" locale, writing through std::to_chars, which uses no locale.
 */
#include "velumo/data/xml/XMLNumbers.h"

#include <charconv>
#include <cstdlib>
#include <locale.h>

namespace velumo {

namespace {

locale_t c_locale() {
    // created once and kept for the life of the process
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

float xml_text_to_float(const char* text) {
    if (text == nullptr) return 0.0f;
    // Text that does not start with a number gives 0, and anything after the number is ignored:
    // "2.5px" reads as 2.5.
    return static_cast<float>(strtod_l(text, nullptr, c_locale()));
}

std::string xml_float_text(float value) {
    char       buffer[64];
    // Nine significant digits are enough to read the same float back: 0.1f is written as
    // 0.100000001.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::general, 9);
    return std::string(buffer, result.ptr);
}

} // namespace velumo
