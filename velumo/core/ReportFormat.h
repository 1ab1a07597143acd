#pragma once
// Text layout helpers for aligned "label : value" report lines: a label
// padded to a column and " : ", and a separator line. Long labels are never
// cut, so a value may start late but is never lost.
#include <cstddef>
#include <string>

namespace velumo {

// The label padded with blanks to `width` characters (nothing added when it
// is longer), followed by " : ".
std::string format_label(const std::string& label, int width = 39);

// `length` copies of '=' (double_line) or '-'.
std::string separator_line(bool double_line, size_t length = 78);

} // namespace velumo
