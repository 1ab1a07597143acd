// saveString, saveBytes and saveStrings: where they write, what, and failure.
#include "velumo/core/SaveFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "support/LogCapture.h"
#include "support/PrivateNodes.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "velumo/core/PathUtils.h"

namespace {

using namespace velumo;
namespace fs = std::filesystem;

class SaveFilesTest : public ::testing::Test {
protected:
    void SetUp() override { set_base_path(base_.path().string() + "/"); }
    void TearDown() override { set_base_path(""); }
    velumo_test::TempDir base_;
};

TEST_F(SaveFilesTest, RelativeNamesLandNextToTheBasePathInNewFolders) {
    ASSERT_TRUE(saveStrings("out/deep/lines.txt", {"a", "b"}));
    EXPECT_EQ(velumo_test::read_file(base_ / "out" / "deep" / "lines.txt"), "a\nb\n");
    ASSERT_TRUE(saveString("text.txt", "a\nb"));
    EXPECT_EQ(velumo_test::read_file(base_ / "text.txt"), "a\nb");
    ASSERT_TRUE(saveBytes("bytes.bin", {0, 255, '\n', 13}));
    EXPECT_EQ(velumo_test::read_file(base_ / "bytes.bin"), std::string("\0\xff\n\r", 4));
}

TEST_F(SaveFilesTest, AppendAddsToTheEndAndCreatesAMissingFile) {
    ASSERT_TRUE(saveString("log.txt", "one", true));
    ASSERT_TRUE(saveStrings("log.txt", {"two"}, true));
    ASSERT_TRUE(saveBytes("log.txt", {'!'}, true));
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
        velumo_test::LogCapture log;
        EXPECT_TRUE(saveString(node.string(), "one", true)) << node;
        EXPECT_TRUE(saveStrings(node.string(), {"two"}, true)) << node;
        EXPECT_TRUE(saveBytes(node.string(), {'!'}, true)) << node;
        EXPECT_TRUE(log.problems().empty()) << ::testing::PrintToString(log.problems());
    }
    EXPECT_TRUE(velumo_test::is_char_device(null_copy, 1, velumo_test::kNullMinor));
    EXPECT_TRUE(velumo_test::is_char_device(zero_copy, 1, velumo_test::kZeroMinor));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(base_.path())) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST_F(SaveFilesTest, ReadOnlyFolderFailsVisiblyAndKeepsTheOldFile) {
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
            const bool saved = saveString(file.string(), "replacement", append) ||
                               saveStrings(file.string(), {"x"}, append) || saveBytes(file.string(), {'y'}, append);
            return !saved && log.warnings().size() == 3 && log.contains("Failed to write to file: " + file.string());
        });
        ASSERT_TRUE(refused.has_value()) << "could not give up root";
        EXPECT_TRUE(*refused) << "append " << append;
        EXPECT_EQ(velumo_test::read_file(file), "precious");
    }
    ::chmod(folder.c_str(), 0755);
}

} // namespace
