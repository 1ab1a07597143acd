// Folder and PATH searches (see FileSearch.h).
#include "velumo/core/FileSearch.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace velumo {

namespace {

// Follows symbolic links, so a dangling one counts as missing. The error_code overload turns a
// folder that may not be searched into a plain no instead of an exception, and the search goes on.
bool exists_quietly(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !ec;
}

bool is_executable_file(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // X_OK alone would let folders through, since on them it means permission to search.
    if (ec || !std::filesystem::is_regular_file(status)) return false;
    return access(path.c_str(), X_OK) == 0;
}

// Empty pieces between colons are kept, but none follows a final colon: "/a::/b:" gives "/a", ""
// and "/b".
std::vector<std::string> split_at_colons(const std::string& text) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const auto colon = text.find(':', start);
        if (colon == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    return pieces;
}

} // namespace

std::string find_file_in_directories(const std::vector<std::string>& directories, const std::string& name) {
    for (const auto& directory : directories) {
        // An empty folder leaves the name relative to the working directory; an empty name matches
        // the folder itself.
        const std::filesystem::path candidate = std::filesystem::path(directory) / name;
        if (exists_quietly(candidate)) return candidate.string();
    }
    return {};
}

std::string find_program_in_path(const std::string& name) {
    const char* path_variable = std::getenv("PATH");
    if (path_variable == nullptr) return {};
    for (const auto& directory : split_at_colons(path_variable)) {
        // a relative entry would resolve against whatever the working directory is
        if (directory.empty() || directory.front() != '/') continue;
        // An absolute name replaces the folder here too, so it is tested as given once PATH holds
        // an absolute entry.
        const std::filesystem::path candidate = std::filesystem::path(directory) / name;
        if (is_executable_file(candidate)) return candidate.string();
    }
    return {};
}

} // namespace velumo
