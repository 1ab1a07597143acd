#pragma once
// The command line's number parsers. Both accept only plain digits of a
// bounded length, so no argument can overflow an int or pass a sign, a
// blank or an exponent through a library conversion.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// "WIDTHxHEIGHT" (or 'X'): each side 1 to 5 digits and greater than 0. On
// success stores both and returns true; otherwise leaves them untouched.
bool parse_size(std::string_view text, int& width, int& height);

// When the argument after `index` has 1 to 9 characters, all digits: index
// moves onto it, value takes its number, and the result is value > 0 (a 0 is
// consumed but refused). Otherwise false, and index and value stay.
bool parse_positive_argument(const std::vector<std::string>& arguments, size_t& index, int& value);

} // namespace tarnwick
