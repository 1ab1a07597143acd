#pragma once
// The command line's number parsers. Both accept only plain digits, so no
// argument can overflow an int or pass a sign, a blank or an exponent
// through a library conversion.
#include <string>
#include <string_view>

namespace tarnwick {

// "WIDTHxHEIGHT" (or 'X'): each side 1 to 5 digits and greater than 0. On
// success stores both and returns true; otherwise leaves them untouched.
bool parse_size(std::string_view text, int& width, int& height);

// Plain digits, any number of them: true, and value takes their number,
// saturated at INT_MAX (so "99999999999" reads as a number too large rather
// than as no number). A sign, a point, a blank or an empty text: false, and
// value stays.
bool parse_count(std::string_view text, int& value);

} // namespace tarnwick
