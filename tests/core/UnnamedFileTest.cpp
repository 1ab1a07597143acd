// A file without a name until it is whole: nothing of it shows in its
// folder while it is written, and giving it a name leaves only that name,
// whether the name was free, held a file to replace, or held a folder
// (refused, nothing left).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "support/TestPaths.h"
#include "velumo/core/UnnamedFile.h"

// a named namespace: a unity batch of this area shares no helper names with its neighbours
namespace unnamed_file_test {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

struct Row {
    const char*           what;
    void                  (*before)(const fs::path& folder);
    int                   result;
    std::set<std::string> left;
    const char*           holds; // what "out" holds afterwards, or nullptr for a folder
};

} // namespace unnamed_file_test

TEST(UnnamedFile, ShowsNothingUntilItIsNamedAndLeavesOnlyItsName) {
    using namespace unnamed_file_test;
    const Row rows[] = {
        {"a free name", [](const fs::path&) {}, 0, {"out"}, "new"},
        {"a file to replace", [](const fs::path& f) { velumo_test::write_file(f / "out", "old"); }, 0, {"out"}, "new"},
        {"a folder in its place", [](const fs::path& f) { fs::create_directory(f / "out"); }, EISDIR, {"out"},
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        velumo_test::TempDir dir;
        row.before(dir.path());
        const std::set<std::string> before = names_in(dir.path());
        const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        const int fd = velumo::open_unnamed_file(folder, 0644);
        if (fd < 0 && velumo::cannot_be_unnamed(errno)) {
            ::close(folder);
            GTEST_SKIP() << "the temporary folder's file system makes no unnamed file";
        }
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(::write(fd, "new", 3), 3);
        EXPECT_EQ(names_in(dir.path()), before) << "the file shows before it is named";
        EXPECT_EQ(velumo::give_name(fd, folder, "out", ".out.tmp-"), row.result);
        ::close(fd);
        ::close(folder);
        EXPECT_EQ(names_in(dir.path()), row.left);
        if (row.holds != nullptr) {
            EXPECT_EQ(velumo_test::read_file(dir / "out"), row.holds);
        }
    }
}

// A named temporary is locked while its maker holds it, so that a sweep at
// another start leaves it alone whatever its name says.
TEST(UnnamedFile, ANamedTemporaryCarriesItsPrefixIsLockedAndTakesNoNameTwice) {
    velumo_test::TempDir dir;
    const int            folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    std::string first, second;
    const int   a = velumo::open_named_temporary(folder, ".wav-write-velumo-42-", first);
    const int   b = velumo::open_named_temporary(folder, ".wav-write-velumo-42-", second);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(first.rfind(".wav-write-velumo-42-", 0), 0u);
    EXPECT_EQ(first.size(), std::string(".wav-write-velumo-42-").size() + 6);
    EXPECT_NE(first, second);
    EXPECT_EQ(unnamed_file_test::names_in(dir.path()), (std::set<std::string>{first, second}));
    const auto lockable = [&](const std::string& name) {
        const int  other = ::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC);
        const bool free  = ::flock(other, LOCK_EX | LOCK_NB) == 0;
        ::close(other);
        return free;
    };
    EXPECT_FALSE(lockable(first));
    ::close(a);
    EXPECT_TRUE(lockable(first));
    ::close(b);
    ::close(folder);
}
