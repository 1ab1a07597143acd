#pragma once
// Turning the text of a table cell into a number and a number into cell text.
//
// Reads are lenient the way the C library's conversions are: leading white
// space, a sign, and only a numeric prefix is needed ("12abc" reads 12). A
// cell that does not start with a number, or whose number is out of the
// type's range, gives `false` so the caller can fall back to its neutral
// value. The "whole" tests used for type guessing demand that the number
// runs to the end of the cell.
//
// Decision: every conversion here uses the "C" locale explicitly, so a sketch
// that switches the process locale does not change how tables read or write
// decimal points.
#include <cstdint>
#include <string>

namespace velumo {

bool cell_to_int(const std::string& text, int32_t& value);
bool cell_to_long(const std::string& text, int64_t& value);
bool cell_to_float(const std::string& text, float& value);
bool cell_to_double(const std::string& text, double& value);

bool cell_is_whole_int(const std::string& text);
bool cell_is_whole_float(const std::string& text);

// Decimal text of integers; general notation with 9 (float) or 17 (double)
// significant digits, enough for the value to read back unchanged.
std::string cell_from_int(int64_t value);
std::string cell_from_float(float value);
std::string cell_from_double(double value);

} // namespace velumo
