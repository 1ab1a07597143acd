#pragma once
// The message of each captured warning line, without the time stamp, level
// tag and colour codes in front, so tests can compare whole messages.
#include <string>
#include <string_view>
#include <vector>

#include "support/LogCapture.h"

namespace velumo_test {

inline std::string warning_message(const std::string& line) {
    static constexpr std::string_view tag   = "VELUMO.WARNING : ";
    static constexpr std::string_view reset = "\x1b[0m";
    const size_t                      at    = line.find(tag);
    std::string_view                  message(line);
    if (at != std::string::npos) message.remove_prefix(at + tag.size());
    if (message.starts_with(reset)) message.remove_prefix(reset.size());
    return std::string(message);
}

inline std::vector<std::string> warning_messages(const LogCapture& log) {
    std::vector<std::string> messages;
    for (const std::string& line : log.warnings()) messages.push_back(warning_message(line));
    return messages;
}

} // namespace velumo_test
