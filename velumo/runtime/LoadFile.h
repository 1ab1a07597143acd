#pragma once
// Whole-file reads through the platform: the bytes of a file, or an empty
// vector with a warning when it cannot be read (an empty file is not an error).
#include <cstdint>
#include <string>
#include <vector>

namespace velumo {

std::vector<uint8_t> load_file(const std::string& path);

} // namespace velumo
