#pragma once
// Paths the tests need: the fixture suites in tests/data/fixtures, the
// source tree, and scratch folders that remove themselves.
#include <filesystem>
#include <string>

namespace velumo_test {

std::filesystem::path fixtures_dir();            // tests/data/fixtures of the repository
std::filesystem::path source_dir();              // the repository root
std::filesystem::path build_dir();               // the CMake build folder

// A fresh folder under the system's temporary directory, removed with all it
// holds when the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&)            = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void        write_file(const std::filesystem::path& path, const std::string& content);

} // namespace velumo_test
