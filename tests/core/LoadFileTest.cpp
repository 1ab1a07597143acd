// The one whole-file reader: bytes unchanged, empty files are not errors,
// failures carry the system's reason, and the logging form logs one line.
#include "velumo/core/LoadFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TestPaths.h"

using namespace velumo;

TEST(LoadFile, ReadsWholeFilesAndReportsMissingOnes) {
    velumo_test::TempDir dir;
    velumo_test::write_file(dir / "empty.bin", "");
    velumo_test::write_file(dir / "data.bin", std::string("a\0b", 3));
    velumo_test::LogCapture log;
    EXPECT_TRUE(load_file((dir / "empty.bin").string()).empty());
    EXPECT_EQ(load_file((dir / "data.bin").string()), (std::vector<uint8_t>{'a', 0, 'b'}));
    EXPECT_TRUE(log.warnings().empty());

    const std::string missing = (dir / "missing.bin").string();
    EXPECT_TRUE(load_file(missing).empty());
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("load_file: failed to read '" + missing + "' (No such file or directory)"));
}

TEST(LoadFile, QuietFormGivesTheReasonAndEmptiesTheOutput) {
    velumo_test::TempDir dir;
    // larger than one read block, so the loop must join blocks
    const std::string big(200000, 'x');
    velumo_test::write_file(dir / "big.txt", big);
    velumo_test::LogCapture log;

    std::string text = "stale";
    std::string reason;
    EXPECT_TRUE(read_file((dir / "big.txt").string(), text, reason));
    EXPECT_EQ(text, big);

    const struct {
        std::string path;
        const char* reason;
    } failures[] = {
        {(dir / "missing.txt").string(), "No such file or directory"},
        {dir.path().string(), "Is a directory"}, // opens on Linux, fails on the first read
    };
    for (const auto& f : failures) {
        text = "stale";
        EXPECT_FALSE(read_file(f.path, text, reason)) << f.path;
        EXPECT_TRUE(text.empty()) << f.path;
        EXPECT_EQ(reason, f.reason) << f.path;
    }
    EXPECT_TRUE(log.problems().empty()); // the quiet form never logs
}

// A large file is read into room made for its size, never moved on the way:
// moving it copied all that was read so far, where no stop is looked at
// (seconds for a sample of many minutes). What the read touches (its minor
// page faults, one for each page written first) stays near the file's
// bytes, once.
TEST(LoadFile, ALargeFileIsReadWithoutMovingWhatItRead) {
    velumo_test::TempDir dir;
    const std::string    content(size_t(64) << 20, 'x');
    velumo_test::write_file(dir / "large.bin", content);

    std::vector<uint8_t> bytes;
    std::string          reason;
    rusage               before{};
    getrusage(RUSAGE_SELF, &before);
    ASSERT_TRUE(read_file((dir / "large.bin").string(), bytes, reason)) << reason;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(bytes.size(), content.size());
    const long pages_of_file = static_cast<long>(content.size() / 4096);
    EXPECT_LT(after.ru_minflt - before.ru_minflt, pages_of_file * 3 / 2) << "the bytes read were moved";
}
