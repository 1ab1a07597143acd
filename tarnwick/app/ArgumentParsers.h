#pragma once
// The command line's number parsers. Every option that takes a number reads
// it with `parse_number`, so "1e3", "-5" and "0.1" mean the same to each of
// them; what an option then does with a number outside its range is its
// own rule (CommandLine.cpp). `parse_size` and `parse_count` read plain
// digits only, for the "WIDTHxHEIGHT" values and a display number.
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

// A finite decimal number as people type it: an optional sign, digits with
// at most one point, an optional exponent ("48000", "-12.5", "+3", "1e3",
// ".5"), the whole text and nothing else (no blanks, no locale, no "inf",
// "nan" or hex). A number beyond a double ("1e999") is no number. On success
// stores it and returns true; otherwise leaves value untouched.
bool parse_number(std::string_view text, double& value);

} // namespace tarnwick
