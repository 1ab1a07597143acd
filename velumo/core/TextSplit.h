#pragma once
// Cutting text into segments: `split` at a whole delimiter (empty segments kept,
// except a last one), `splitTokens` at any of several delimiter bytes (empty
// segments never kept).
//
// An empty delimiter given to `split` would match everywhere without moving
// on; it gives the whole text as one segment (none for an empty text).
#include <string>
#include <vector>

namespace velumo {

std::vector<std::string> split(const std::string& text, const std::string& delimiter);
std::vector<std::string> splitTokens(const std::string& text, const std::string& delimiters);

} // namespace velumo
