// Folder search and the PATH search for helper programs.
#include "velumo/core/FileSearch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "support/TestPaths.h"

namespace {

using namespace velumo;
namespace fs = std::filesystem;

// Sets PATH (or unsets it) for one test and puts the old value back.
class ScopedPath {
public:
    explicit ScopedPath(const std::optional<std::string>& value) {
        if (const char* old = std::getenv("PATH")) old_ = old;
        if (value) setenv("PATH", value->c_str(), 1);
        else unsetenv("PATH");
    }
    ~ScopedPath() {
        if (old_) setenv("PATH", old_->c_str(), 1);
        else unsetenv("PATH");
    }

private:
    std::optional<std::string> old_;
};

// Changes the working directory for one test.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const fs::path& path) : old_(fs::current_path()) { fs::current_path(path); }
    ~ScopedWorkingDirectory() { fs::current_path(old_); }

private:
    fs::path old_;
};

void make_file(const fs::path& path, fs::perms perms) {
    velumo_test::write_file(path, "#!/bin/sh\n");
    fs::permissions(path, perms);
}

constexpr fs::perms executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms plain      = fs::perms::owner_read | fs::perms::owner_write;

TEST(FindFileInDirectories, FirstFolderThatHoldsTheNameWins) {
    velumo_test::TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b/sub");
    fs::create_directories(dir / "c");
    velumo_test::write_file(dir / "c/x.txt", "c");
    velumo_test::write_file(dir / "b/x.txt", "b");
    const std::vector<std::string> dirs = {(dir / "a").string(), (dir / "b").string(), (dir / "c").string()};

    EXPECT_EQ(find_file_in_directories(dirs, "x.txt"), (dir / "b/x.txt").string());
    // any kind of object counts, folders too
    EXPECT_EQ(find_file_in_directories(dirs, "sub"), (dir / "b/sub").string());
    EXPECT_EQ(find_file_in_directories(dirs, "none.txt"), "");
    EXPECT_EQ(find_file_in_directories({}, "x.txt"), "");
    // an absolute name replaces the folder
    EXPECT_EQ(find_file_in_directories({"/nowhere"}, (dir / "c/x.txt").string()), (dir / "c/x.txt").string());
}

TEST(FindProgramInPath, UnsetPathFindsNothing) {
    ScopedPath path(std::nullopt);
    EXPECT_EQ(find_program_in_path("sh"), "");
}

TEST(FindProgramInPath, SkipsFoldersNonExecutablesAndUnsafeEntries) {
    velumo_test::TempDir dir;
    for (const char* folder : {"dir-entry", "plain-entry", "good", "later", "work"}) fs::create_directory(dir / folder);
    fs::create_directory(dir / "dir-entry/tool");                  // a folder named like the program
    make_file(dir / "plain-entry/tool", plain);                    // not executable
    make_file(dir / "good/tool", executable);                      // the one to find
    make_file(dir / "later/tool", executable);                     // shadowed by "good"
    make_file(dir / "work/tool", executable);                      // reachable only through relative entries
    make_file(dir / "tool", executable);                           // reachable only through "" and "."
    fs::create_symlink(dir / "good/tool", dir / "later/linked-tool"); // a link to an executable counts

    // the working directory holds a tool, so "", "." and "work" would find it
    ScopedWorkingDirectory cwd(dir.path());
    const std::string good = (dir / "good").string();
    const struct {
        std::string path_value;
        std::string expected;
    } cases[] = {
        {":" + (dir / "dir-entry").string() + ":" + (dir / "plain-entry").string() + ":" + good,
         (dir / "good/tool").string()},
        {"::.:work:" + good + ":" + (dir / "later").string(), (dir / "good/tool").string()},
        {(dir / "later").string() + ":" + good, (dir / "later/tool").string()},
        {".:work", ""},
        {":", ""},
        {"", ""},
        {(dir / "dir-entry").string() + ":" + (dir / "plain-entry").string() + ":", ""},
    };
    ASSERT_TRUE(fs::exists("work/tool"));
    for (const auto& c : cases) {
        ScopedPath path(c.path_value);
        EXPECT_EQ(find_program_in_path("tool"), c.expected) << "PATH=" << c.path_value;
    }

    ScopedPath path((dir / "later").string());
    EXPECT_EQ(find_program_in_path("linked-tool"), (dir / "later/linked-tool").string());
    EXPECT_EQ(find_program_in_path(""), "");
}

} // namespace
