// Conversions go through strtol/strtod with a private "C" locale object rather
// than std::stoi and friends: no exceptions to catch, and the process locale
// cannot turn "1.5" into 1.
#include "velumo/data/table/CellConversion.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <locale.h>

namespace velumo {

namespace {

// Turns the text of a cell into a number and a number into cell text. The readers share one
// routine that runs a C conversion, refuses text with no number or one out of range, and writes
// the caller's variable only on success. The whole-number tests take the same path, discard the
// value and add the demand that nothing follows the number.
locale_t c_locale() {
    // created once and kept for the life of the process
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Runs one C conversion; `whole` also demands that it consumed every byte.
template <typename T, typename Convert>
bool convert(const std::string& text, T& value, bool whole, Convert convert_fn) {
    const char* begin = text.c_str();
    char*       end   = nullptr;
    // The C conversions set errno on overflow but do not clear it on success, so a stale ERANGE
    // would make a good number fail.
    errno             = 0;
    const auto result = convert_fn(begin, &end);
    if (end == begin || errno == ERANGE) return false;
    // "12" passes and "12 " fails, since the blank is left over; " 12" passes because leading
    // white space counts as consumed.
    if (whole && end != begin + text.size()) return false;
    value = static_cast<T>(result);
    return true;
}

bool to_int(const std::string& text, int32_t& value, bool whole) {
    long wide = 0;
    if (!convert(text, wide, whole, [](const char* s, char** e) { return strtol_l(s, e, 10, c_locale()); }))
        return false;
    // Where long has 64 bits, 3000000000 gets through strtol_l without ERANGE and is refused only
    // here.
    if (wide < INT32_MIN || wide > INT32_MAX) return false;
    value = static_cast<int32_t>(wide);
    return true;
}

bool to_float(const std::string& text, float& value, bool whole) {
    return convert(text, value, whole, [](const char* s, char** e) { return strtof_l(s, e, c_locale()); });
}

std::string general_notation(double value, int precision) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return std::string(buffer, result.ptr);
}

} // namespace

bool cell_to_int(const std::string& text, int32_t& value) { return to_int(text, value, false); }

bool cell_to_long(const std::string& text, int64_t& value) {
    return convert(text, value, false, [](const char* s, char** e) { return strtoll_l(s, e, 10, c_locale()); });
}

bool cell_to_float(const std::string& text, float& value) { return to_float(text, value, false); }

bool cell_to_double(const std::string& text, double& value) {
    return convert(text, value, false, [](const char* s, char** e) { return strtod_l(s, e, c_locale()); });
}

bool cell_is_whole_int(const std::string& text) {
    int32_t ignored = 0;
    return to_int(text, ignored, true);
}

bool cell_is_whole_float(const std::string& text) {
    float ignored = 0;
    return to_float(text, ignored, true);
}

std::string cell_from_int(int64_t value) { return std::to_string(value); }

// Widening to double is exact, but the nine digits show the float's own rounding: 0.1f becomes
// "0.100000001", while 0.5f stays "0.5".
std::string cell_from_float(float value) { return general_notation(static_cast<double>(value), 9); }

std::string cell_from_double(double value) { return general_notation(value, 17); }

} // namespace velumo
