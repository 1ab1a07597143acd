#pragma once
// Text layout helpers for aligned "label : value" report lines.
#include <string>

namespace velumo {

// The label padded with blanks to `width` characters (nothing added when it
// is longer), followed by " : ".
std::string format_label(const std::string& label, int width);

} // namespace velumo
