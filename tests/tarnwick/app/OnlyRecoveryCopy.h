// The project.json of the one recovery copy a run left in a `recovered/`
// folder: the tests that end a run with unsaved work check that it was kept
// whole, and only once.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/TestPaths.h"

namespace tarnwick_test {

// "" when the folder is missing or holds no copy or more than one.
inline std::string only_recovery_copy(const std::filesystem::path& recovered) {
    std::error_code ec;
    if (!std::filesystem::is_directory(recovered, ec)) return "";
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(recovered)) copies.push_back(entry.path());
    if (copies.size() != 1) return "";
    return velumo_test::read_file(copies.front() / "project.json");
}

} // namespace tarnwick_test
