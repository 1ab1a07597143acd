// saveString, saveBytes and saveStrings: where they write, what, and failure.
#include "velumo/core/SaveFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "support/LogCapture.h"
#include "support/PrivateNodes.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "velumo/core/PathUtils.h"

namespace {

using namespace velumo;
namespace fs = std::filesystem;

// Checks what the three save functions leave on disk and what they log when they cannot write.
// Each test gets its own temporary folder as the base path, so relative names land there, and the
// stored path is cleared before that folder goes away. The failure tests take away permissions and
// run the saves without root, since root would pass the permission checks; their verdict comes
// back as a single bool and the files are inspected afterwards.
class SaveFilesTest : public ::testing::Test {
protected:
    void SetUp() override { set_base_path(base_.path().string() + "/"); }
    void TearDown() override { set_base_path(""); }
    velumo_test::TempDir base_;
};

TEST_F(SaveFilesTest, RelativeNamesLandNextToTheBasePathInNewFolders) {
    // saveStrings ends every line with a line feed, the last one included, while saveString below
    // writes its text exactly as given.
    ASSERT_TRUE(saveStrings("out/deep/lines.txt", {"a", "b"}));
    EXPECT_EQ(velumo_test::read_file(base_ / "out" / "deep" / "lines.txt"), "a\nb\n");
    ASSERT_TRUE(saveString("text.txt", "a\nb"));
    EXPECT_EQ(velumo_test::read_file(base_ / "text.txt"), "a\nb");
    ASSERT_TRUE(saveBytes("bytes.bin", {0, 255, '\n', 13}));
    // The explicit length of 4 is needed because the literal starts with a zero byte, at which a
    // plain C string would end.
    EXPECT_EQ(velumo_test::read_file(base_ / "bytes.bin"), std::string("\0\xff\n\r", 4));
}

TEST_F(SaveFilesTest, AppendAddsToTheEndAndCreatesAMissingFile) {
    ASSERT_TRUE(saveString("log.txt", "one", true));
    ASSERT_TRUE(saveStrings("log.txt", {"two"}, true));
    ASSERT_TRUE(saveBytes("log.txt", {'!'}, true));
    // The pieces join without separators: "one", then "two" with its line feed, then "!". The
    // later save without append replaces all of it.
    EXPECT_EQ(velumo_test::read_file(base_ / "log.txt"), "onetwo\n!");
    ASSERT_TRUE(saveString("log.txt", "fresh"));
    EXPECT_EQ(velumo_test::read_file(base_ / "log.txt"), "fresh");
}

// Appending to a device writes to it: there is no old content to read (a
// zero device would never end) and the node is never replaced.
TEST_F(SaveFilesTest, AppendToADeviceWritesToItAndKeepsTheNode) {
    const fs::path null_copy = base_ / "null", zero_copy = base_ / "zero";
    if (!velumo_test::make_char_device(null_copy, 1, velumo_test::kNullMinor) ||
        !velumo_test::make_char_device(zero_copy, 1, velumo_test::kZeroMinor)) {
        GTEST_SKIP() << "cannot make device nodes here (needs root)";
    }
    for (const fs::path& node : {null_copy, zero_copy}) {
        // A fresh capture for each node, so a logged problem is reported with the device that
        // caused it.
        velumo_test::LogCapture log;
        EXPECT_TRUE(saveString(node.string(), "one", true)) << node;
        EXPECT_TRUE(saveStrings(node.string(), {"two"}, true)) << node;
        EXPECT_TRUE(saveBytes(node.string(), {'!'}, true)) << node;
        EXPECT_TRUE(log.problems().empty()) << ::testing::PrintToString(log.problems());
    }
    EXPECT_TRUE(velumo_test::is_char_device(null_copy, 1, velumo_test::kNullMinor));
    EXPECT_TRUE(velumo_test::is_char_device(zero_copy, 1, velumo_test::kZeroMinor));
    // Exactly the two nodes may remain: a third entry would be a helper file left behind by a
    // save.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(base_.path())) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST_F(SaveFilesTest, ReadOnlyFolderFailsVisiblyAndKeepsTheOldFile) {
    // The saves below run without root, so the temporary folder must first be reachable for other
    // users; otherwise they would fail there and not at the locked folder.
    velumo_test::open_folder_to_everyone(base_.path().c_str());
    const auto folder = base_ / "locked";
    fs::create_directory(folder);
    const auto file = folder / "keep.txt";
    velumo_test::write_file(file, "precious");
    ::chmod(file.c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    for (const bool append : {false, true}) {
        const auto refused = velumo_test::run_without_root([&] {
            velumo_test::LogCapture log;
            // As long as saves fail, || goes on to the next, so all three run. One success would
            // stop the chain and also leave fewer than the three warnings expected below.
            const bool saved = saveString(file.string(), "replacement", append) ||
                               saveStrings(file.string(), {"x"}, append) || saveBytes(file.string(), {'y'}, append);
            return !saved && log.warnings().size() == 3 && log.contains("Failed to write to file: " + file.string());
        });
        ASSERT_TRUE(refused.has_value()) << "could not give up root";
        EXPECT_TRUE(*refused) << "append " << append;
        // The old text must be whole: neither emptied by a replacing save nor extended by an
        // appending one.
        EXPECT_EQ(velumo_test::read_file(file), "precious");
    }
    ::chmod(folder.c_str(), 0755);
}

// A failed save names its file on one line of its own, shortened: a line
// feed in the name would start what a reader takes for another line, and a
// name of thousands of bytes would bury the reason behind it.
TEST_F(SaveFilesTest, AFailedSaveNamesItsFileOnOneShortLine) {
    velumo_test::open_folder_to_everyone(base_.path().c_str());
    const std::string long_name(3000, 'n');
    // Mode 0222 allows writing but not reading, so the append fails on fetching the old content
    // although the file itself could be written.
    const auto        write_only = base_ / "write\nonly.txt";
    velumo_test::write_file(write_only, "kept");
    ::chmod(write_only.c_str(), 0222);
    struct Case {
        const char*                        what;
        std::string                        name;
        // Lets each row choose its own function and mode, so saveString, saveBytes and appending
        // share the same checks.
        std::function<bool(const std::string&)> save;
        std::string                        shown; // what of the name the line must hold
    };
    const std::vector<Case> cases = {
        {"a line feed, no folder", (base_ / "no\nfolder" / "x.txt").string(),
         [](const std::string& n) { return saveString(n, "x"); }, "no\\x0Afolder"},
        {"a long name, no folder", (base_ / "missing" / long_name).string(),
         [](const std::string& n) { return saveBytes(n, {'y'}); }, " bytes )"},
        {"a line feed, unreadable for appending", write_only.string(),
         [](const std::string& n) { return saveString(n, "more", true); }, "write\\x0Aonly.txt"},
    };
    for (const Case& c : cases) {
        const auto held = velumo_test::run_without_root([&] {
            velumo_test::LogCapture log;
            const bool                     saved    = c.save(c.name);
            const std::vector<std::string> warnings = log.warnings();
            // Exactly one warning per failed save, which also makes warnings[0] below valid.
            if (saved || warnings.size() != 1) return false;
            const std::string& line = warnings[0];
            // The limit of 400 covers the whole line, message and reason included, although the
            // long name alone has 3000 bytes.
            return line.find("Failed to write to file: ") != std::string::npos &&
                   line.find('\n') == std::string::npos && line.size() < 400 &&
                   line.find(c.shown) != std::string::npos;
        });
        // No value means the saves never ran without root, which is a different failure from a
        // badly formed line.
        ASSERT_TRUE(held.has_value()) << "could not give up root";
        EXPECT_TRUE(*held) << c.what;
    }
    ::chmod(write_only.c_str(), 0644);
    // Reading the file back relies on the mode restored just above, unless the test runs as root.
    EXPECT_EQ(velumo_test::read_file(write_only), "kept");
}

} // namespace
