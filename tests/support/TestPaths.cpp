/*
 * Resolves the folders fixed at build time by macros and manages scratch folders and whole-file
 * text for the tests. A scratch folder throws when it cannot be made, but its removal collects
 * errors in an error_code, so that a destructor does not throw during a failing test. Reading and
 * writing report nothing: a file that cannot be opened reads as empty.
 */
#include "TestPaths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace velumo_test {

std::filesystem::path fixtures_dir() { return std::filesystem::path(VELUMO_FIXTURES_DIR); }
std::filesystem::path source_dir() { return std::filesystem::path(VELUMO_SOURCE_DIR); }
std::filesystem::path build_dir() { return std::filesystem::path(VELUMO_BUILD_DIR); }

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velumo-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so `pattern` holds the real path
    // only after this call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // give back write permission first, so read-only test folders go too
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Done before the increment, which opens a folder to descend into it.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

} // namespace velumo_test
