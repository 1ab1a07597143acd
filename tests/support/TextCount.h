#pragma once
// What a child process wrote, counted.
#include <string>

namespace velumo_test {

// How many times `part` stands in `text`, none overlapping.
inline size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

} // namespace velumo_test
