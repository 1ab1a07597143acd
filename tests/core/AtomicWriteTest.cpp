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
    ::chmod(file.c_str(), 0444);  // a writable file would be written in place
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto written = velumo_test::run_without_root([&] {
        velumo_test::LogCapture log;
        return write_file_atomically(file.string(), "replacement") ||
               !log.contains("Failed to write to file: " + file.string());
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
    EXPECT_TRUE(log.contains("Failed to write to file: /nonexistent-folder/x.json ('save' :: could not create a temporary file: "));
}

TEST(AtomicWrite, FolderThatIsAFileFailsAndKeepsIt) {
    velumo_test::TempDir dir;
    const auto           not_a_folder = dir / "plain";
    velumo_test::write_file(not_a_folder, "x");
    velumo_test::LogCapture log;
    EXPECT_FALSE(write_file_atomically((not_a_folder / "child.json").string(), "data"));
    EXPECT_EQ(velumo_test::read_file(not_a_folder), "x");
}

namespace {

int entries_in(const fs::path& folder) {
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
    return entries;
}

ino_t inode_of(const fs::path& file) {
    struct stat st{};
    ::stat(file.c_str(), &st);
    return st.st_ino;
}

mode_t mode_of(const fs::path& file) {
    struct stat st{};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

// Replacing needs only the folder's permission; the file's own must count too.
TEST(AtomicWrite, ReadOnlyFileInAWritableFolderIsRefusedAndKept) {
    velumo_test::TempDir dir;
    velumo_test::open_folder_to_everyone(dir.path().c_str());
    const auto folder = dir / "shared";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    const auto file = folder / "locked.json";
    velumo_test::write_file(file, "precious");
    ::chmod(file.c_str(), 0444);
    const auto refused = velumo_test::run_without_root([&] {
        velumo_test::LogCapture log;
        const bool              written  = write_file_atomically(file.string(), "replacement");
        const auto              problems = log.problems();
        return !written && !problems.empty() &&
               problems.front().find("Failed to write to file: " + file.string() + " ('save' :: could not write: ") !=
                   std::string::npos;
    });
    ASSERT_TRUE(refused.has_value()) << "could not give up root";
    EXPECT_TRUE(*refused) << "the write succeeded or did not log the failure first";
    EXPECT_EQ(velumo_test::read_file(file), "precious");
    EXPECT_EQ(mode_of(file), 0444u);
    EXPECT_EQ(entries_in(folder), 1);
}

// Root is not bound by permission bits: the save goes through and the file
// keeps its read-only mode.
TEST(AtomicWrite, RootSavesOverAReadOnlyFileAndKeepsItReadOnly) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    velumo_test::TempDir dir;
    const auto           file = dir / "locked.json";
    velumo_test::write_file(file, "old");
    ::chmod(file.c_str(), 0444);
    EXPECT_TRUE(write_file_atomically(file.string(), "new"));
    EXPECT_EQ(velumo_test::read_file(file), "new");
    EXPECT_EQ(mode_of(file), 0444u);
}

struct LinkCase {
    const char* name;
    // from the link's name to what it holds; "@" stands for the scratch folder
    std::vector<std::pair<std::string, std::string>> links;
    std::string                                      target;  // the file the first link leads to
    bool                                             target_exists;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class AtomicWriteThroughLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(AtomicWriteThroughLink, WritesTheTargetAndKeepsTheLink) {
    const LinkCase&      c = GetParam();
    velumo_test::TempDir dir;
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    const auto expand = [&](const std::string& text) {
        return text.rfind('@', 0) == 0 ? (dir.path() / text.substr(2)).string() : text;
    };
    const fs::path target = dir / c.target;
    if (c.target_exists) {
        velumo_test::write_file(target, "old");
        ::chmod(target.c_str(), 0640);
    }
    for (const auto& [name, holds] : c.links) fs::create_symlink(expand(holds), dir / name);
    const fs::path link = dir / c.links.front().first;

    velumo_test::LogCapture log;
    ASSERT_TRUE(write_file_atomically(link.string(), "new")) << ::testing::PrintToString(log.problems());
    for (const auto& [name, holds] : c.links) {
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(dir / name))) << name;
        EXPECT_EQ(fs::read_symlink(dir / name).string(), expand(holds));
    }
    EXPECT_EQ(velumo_test::read_file(target), "new");
    if (c.target_exists) {
        EXPECT_EQ(mode_of(target), 0640u);
    }
    // the links and the target, no temporary file beside either
    EXPECT_EQ(entries_in(dir / "a") + entries_in(dir / "b"), static_cast<int>(c.links.size()) + 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, AtomicWriteThroughLink, ::testing::Values(
    LinkCase{"relative_link_beside", {{"a/link.json", "real.json"}}, "a/real.json", true},
    LinkCase{"absolute_link_into_another_folder", {{"a/link.json", "@/b/real.json"}}, "b/real.json", true},
    LinkCase{"relative_link_into_another_folder", {{"a/link.json", "../b/real.json"}}, "b/real.json", true},
    LinkCase{"chain_of_links", {{"a/first.json", "second.json"}, {"a/second.json", "../b/real.json"}},
             "b/real.json", true},
    LinkCase{"dangling_link_creates_its_target", {{"a/link.json", "../b/made.json"}}, "b/made.json", false}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(AtomicWrite, LinkLoopFails) {
    velumo_test::TempDir dir;
    fs::create_symlink("two", dir / "one");
    fs::create_symlink("one", dir / "two");
    velumo_test::LogCapture log;
    EXPECT_FALSE(write_file_atomically((dir / "one").string(), "data"));
    ASSERT_FALSE(log.problems().empty());
    EXPECT_NE(log.problems().front().find("Failed to write to file: " + (dir / "one").string()), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "one")));
    EXPECT_EQ(entries_in(dir.path()), 2);
}

// A folder that refuses new files cannot take the temporary file, but the
// file itself may still be written.
TEST(AtomicWrite, WritableFileInAReadOnlyFolderIsWrittenInPlace) {
    velumo_test::TempDir dir;
    velumo_test::open_folder_to_everyone(dir.path().c_str());
    const auto folder = dir / "locked";
    fs::create_directory(folder);
    const auto file = folder / "open.json";
    velumo_test::write_file(file, "a longer old content");
    ::chmod(file.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    const ino_t inode   = inode_of(file);
    const auto  written = velumo_test::run_without_root([&] {
        velumo_test::LogCapture log;
        return write_file_atomically(file.string(), "new") && log.problems().empty();
    });
    ASSERT_TRUE(written.has_value()) << "could not give up root";
    EXPECT_TRUE(*written) << "the write failed or logged a problem";
    EXPECT_EQ(velumo_test::read_file(file), "new");
    EXPECT_EQ(inode_of(file), inode);
    EXPECT_EQ(mode_of(file), 0666u);
    EXPECT_EQ(entries_in(folder), 1);
}
