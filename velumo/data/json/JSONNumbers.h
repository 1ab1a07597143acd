#pragma once
// Number conversions shared by the JSON getters, parser and writer.
//
// Text is produced and read with std::to_chars/std::from_chars or digit by
// digit, never through the process locale: a comma-decimal locale cannot
// change a file or how it reads back. The quick paths (short decimals read
// with one exact operation, floats written by one exact scaling) give exactly
// what the general conversions give, and decline whatever they cannot decide.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velumo {

// The low 32 bits of an integer, as two's complement.
int json_low_32_bits(int64_t value);

// A float truncated toward zero; values beyond the int range saturate and NaN gives 0.
int json_truncate_to_int(double value);

// Appends the double as "%.15g" would write it in the "C" locale, then ".0"
// when the text holds neither a point nor an exponent, so it reads back as a float.
// Only for finite values. The one exception: where "%.15g" rounds up past
// the largest double, the text is rounded toward zero instead
// (1.79769313486231e+308), so that it reads back.
void append_json_float(std::string& out, double value);

// Appends the integer in decimal.
void append_json_integer(std::string& out, int64_t value);

// The same into a buffer with room for json_number_room bytes; returns the end.
constexpr size_t json_number_room = 32;
char*            write_json_float(char* out, double value);
char*            write_json_integer(char* out, int64_t value);

// Reads the longest prefix of `text` that forms a number. Empty when none can
// be read or the value is out of range (overflow, or underflow of a non-zero
// value to zero).
std::optional<double>  parse_json_float(std::string_view text);
std::optional<int64_t> parse_json_integer(std::string_view text);

// A number in JSON text read in one pass from `begin` (at '-' or a digit):
// where its text ends (as the parser delimits it: sign, digits, fraction,
// exponent), whether it is a float, and its value when the short exact paths
// give it. Without a value the caller converts the text with the readers
// above, which then decide every remaining case; with one, the value is the
// one they would give.
struct JSONNumberText {
    const char* end       = nullptr;
    bool        is_float  = false;
    bool        has_value = false;
    int64_t     integer   = 0;
    double      floating  = 0.0;
};
JSONNumberText scan_json_number(const char* begin, const char* end);

} // namespace velumo
