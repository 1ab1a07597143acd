#pragma once
// Captured log lines carry a time stamp and a level tag before the message;
// these compare the message part only.
#include <string>
#include <vector>

namespace tarnwick_test {

inline bool line_ends_with(const std::string& line, const std::string& message) {
    return line.size() >= message.size() && line.compare(line.size() - message.size(), message.size(), message) == 0;
}

// whether some line's message is exactly `message`
inline bool has_line(const std::vector<std::string>& lines, const std::string& message) {
    for (const std::string& line : lines)
        if (line_ends_with(line, " : " + message)) return true;
    return false;
}

} // namespace tarnwick_test
