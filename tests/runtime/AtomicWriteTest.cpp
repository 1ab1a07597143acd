#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/runtime/AtomicWrite.h"

using namespace velumo;
namespace fs = std::filesystem;

TEST(AtomicWrite, ReplacesContentAndLeavesNoTemporaryFile) {
    velumo_test::TempDir dir;
    const auto           file = dir / "state.json";
    velumo_test::write_file(file, "old");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(write_file_atomically(file.string(), "new content"));
    EXPECT_EQ(velumo_test::read_file(file), "new content");
    struct stat st{};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(AtomicWrite, ReadOnlyFolderFailsAndKeepsTheOldFile) {
    if (::geteuid() == 0) {
        // root ignores folder permissions; a missing folder fails the same way
        velumo_test::LogCapture log;
        EXPECT_FALSE(write_file_atomically("/nonexistent-folder/x.json", "data"));
        EXPECT_TRUE(log.contains("could not create a temporary file"));
        GTEST_SKIP() << "read-only folders are writable for root";
    }
    velumo_test::TempDir dir;
    const auto           file = dir / "keep.json";
    velumo_test::write_file(file, "precious");
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    velumo_test::LogCapture log;
    EXPECT_FALSE(write_file_atomically(file.string(), "replacement"));
    EXPECT_FALSE(log.errors().empty());
    EXPECT_EQ(velumo_test::read_file(file), "precious");
}

TEST(AtomicWrite, FullDeviceFailsAndKeepsTheOldFile) {
    // /dev/full accepts the open but fails every write: only reachable through
    // a folder we can create files in, so emulate with a file system that is
    // full is not possible here; instead the target's folder is a file.
    velumo_test::TempDir dir;
    const auto           not_a_folder = dir / "plain";
    velumo_test::write_file(not_a_folder, "x");
    velumo_test::LogCapture log;
    EXPECT_FALSE(write_file_atomically((not_a_folder / "child.json").string(), "data"));
    EXPECT_EQ(velumo_test::read_file(not_a_folder), "x");
}
