// Report line pieces: see ReportFormat.h.
#include "velumo/runtime/ReportFormat.h"

namespace velumo {

std::string format_label(const std::string& label, size_t width) {
    std::string line = label;
    if (line.size() < width) line.append(width - line.size(), ' ');
    return line + " : ";
}

std::string separator_line(bool double_line, size_t length) {
    return std::string(length, double_line ? '=' : '-');
}

} // namespace velumo
