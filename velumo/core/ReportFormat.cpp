// Aligned report labels and separator lines.
#include "velumo/core/ReportFormat.h"

namespace velumo {

// Builds the pieces of report lines as plain strings. Testing width > 0 first keeps a negative
// width from becoming a huge size_t pad.
std::string format_label(const std::string& label, int width) {
    std::string text = label;
    if (width > 0 && text.size() < static_cast<size_t>(width)) text.append(static_cast<size_t>(width) - text.size(), ' ');
    text += " : ";
    return text;
}

std::string separator_line(bool double_line, size_t length) {
    return std::string(length, double_line ? '=' : '-');
}

} // namespace velumo
