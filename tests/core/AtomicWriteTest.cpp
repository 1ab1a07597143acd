#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "velumo/core/AtomicWrite.h"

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
    velumo_test::TempDir dir;
    velumo_test::open_folder_to_everyone(dir.path().c_str());
    const auto folder = dir / "locked";
    fs::create_directory(folder);
    const auto file = folder / "keep.json";
    velumo_test::write_file(file, "precious");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto written = velumo_test::run_without_root([&] {
        velumo_test::LogCapture log;
        return write_file_atomically(file.string(), "replacement") || log.errors().empty();
    });
    ASSERT_TRUE(written.has_value()) << "could not give up root";
    EXPECT_FALSE(*written) << "the write claimed success or logged nothing";
    EXPECT_EQ(velumo_test::read_file(file), "precious");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1); // no temporary file left behind
}

TEST(AtomicWrite, MissingFolderFails) {
    velumo_test::LogCapture log;
    EXPECT_FALSE(write_file_atomically("/nonexistent-folder/x.json", "data"));
    EXPECT_TRUE(log.contains("could not create a temporary file"));
}

TEST(AtomicWrite, FolderThatIsAFileFailsAndKeepsIt) {
    velumo_test::TempDir dir;
    const auto           not_a_folder = dir / "plain";
    velumo_test::write_file(not_a_folder, "x");
    velumo_test::LogCapture log;
    EXPECT_FALSE(write_file_atomically((not_a_folder / "child.json").string(), "data"));
    EXPECT_EQ(velumo_test::read_file(not_a_folder), "x");
}
