#pragma once
// The two pieces every aligned informational line is built from: a label
// padded to a column and " : ", and a separator line. Long labels are never
// cut, so a value may start late but is never lost.
#include <cstddef>
#include <string>

namespace velumo {

std::string format_label(const std::string& label, size_t width = 39);
std::string separator_line(bool double_line, size_t length = 78); // '=' or '-'

} // namespace velumo
