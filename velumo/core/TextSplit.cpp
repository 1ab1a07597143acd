// split and splitTokens.
#include "velumo/core/TextSplit.h"

namespace velumo {

// Both cutters walk the text from one match to the next, copying out the bytes between, and add
// what follows the last match only when some is left.
std::vector<std::string> split(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> segments;
    if (delimiter.empty()) {
        if (!text.empty()) segments.push_back(text);
        return segments;
    }
    size_t position = 0;
    for (;;) {
        const size_t found = text.find(delimiter, position);
        if (found == std::string::npos) break;
        segments.push_back(text.substr(position, found - position));
        // Moving past the whole delimiter keeps matches from overlapping: "aaa" cut at "aa" gives
        // "" and "a".
        position = found + delimiter.size();
    }
    if (position < text.size()) segments.push_back(text.substr(position));
    return segments;
}

std::vector<std::string> splitTokens(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> tokens;
    size_t                   position = 0;
    for (;;) {
        const size_t found = text.find_first_of(delimiters, position);
        if (found == std::string::npos) break;
        // A delimiter right at `position` would give an empty token: ",a,,b" gives "a" and "b".
        if (found > position) tokens.push_back(text.substr(position, found - position));
        position = found + 1;
    }
    if (position < text.size()) tokens.push_back(text.substr(position));
    return tokens;
}

} // namespace velumo
