// Loading by name: data URIs, file URLs, the three-place search, lines.
#include "velumo/core/NameLoading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/core/PathUtils.h"

namespace {

using namespace velumo;
namespace fs = std::filesystem;

// A base path with a data folder; the working folder is another temporary folder.
class NameLoadingTest : public ::testing::Test {
protected:
    // The current folder is saved before the change so that TearDown can go back to it. Tests then
    // write to cwd_ by its path and read from it by bare name.
    void SetUp() override {
        fs::create_directory(base_ / "data");
        // The trailing slash is part of the value: MissingNameNamesEveryPlaceItLooked puts
        // "data/gone.txt" straight behind it to build the expected message.
        base_path_ = base_.path().string() + "/";
        set_base_path(base_path_);
        old_cwd_ = fs::current_path();
        fs::current_path(cwd_.path());
    }
    // The working folder, base path and scheme list belong to the whole process, so what one test
    // leaves there would reach the next. gtest calls this before it destroys the fixture, so the
    // process has left cwd_ by the time that member goes.
    void TearDown() override {
        fs::current_path(old_cwd_);
        set_base_path("");
        supported_url_schemes.clear();
    }
    velumo_test::TempDir base_;
    velumo_test::TempDir cwd_;
    std::string          base_path_;
    fs::path             old_cwd_;
};

TEST_F(NameLoadingTest, SearchOrderIsDataFolderThenBasePathThenWorkingFolder) {
    velumo_test::write_file(base_ / "data" / "a.txt", "data a");
    velumo_test::write_file(base_ / "a.txt", "base a");
    velumo_test::write_file(cwd_ / "a.txt", "cwd a");
    velumo_test::write_file(base_ / "b.txt", "base b");
    velumo_test::write_file(cwd_ / "b.txt", "cwd b");
    velumo_test::write_file(cwd_ / "c.txt", "cwd c");
    EXPECT_EQ(loadString("a.txt"), "data a");
    EXPECT_EQ(loadString("b.txt"), "base b");
    EXPECT_EQ(loadString("c.txt"), "cwd c");
}

TEST_F(NameLoadingTest, MissingNameNamesEveryPlaceItLooked) {
    velumo_test::LogCapture log;
    EXPECT_EQ(loadString("gone.txt"), "");
    const auto warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 2u);
    // The last place is the bare name, since a relative path is already looked up from the working
    // folder.
    EXPECT_NE(warnings[0].find("could not find 'gone.txt'. looked in '" + base_path_ + "data/gone.txt', '" + base_path_ +
                               "gone.txt' and 'gone.txt'."),
              std::string::npos);
    EXPECT_NE(warnings[1].find("Failed to read string from: gone.txt"), std::string::npos);
}

// The folder sits in the place searched first, so a check for mere existence would stop there and
// never reach the file in the base path.
TEST_F(NameLoadingTest, FolderIsNotAFile) {
    fs::create_directory(base_ / "data" / "dir.txt");
    velumo_test::write_file(base_ / "dir.txt", "the file");
    EXPECT_EQ(loadString("dir.txt"), "the file");
}

TEST_F(NameLoadingTest, DataURIsAreDecodedWithoutSearch) {
    EXPECT_EQ(loadString("data:,Hello%2C%20World"), "Hello, World");
    EXPECT_EQ(loadStrings("data:;base64,YQpiCg=="), (std::vector<std::string>{"a", "b"}));
    // a scheme is case-insensitive; a "DATA:" file in the data folder is not read
    velumo_test::write_file(base_ / "data" / "DATA:,file", "a file");
    EXPECT_EQ(loadString("DATA:,file"), "file");
    EXPECT_EQ(loadStrings("Data:;base64,YQpiCg=="), (std::vector<std::string>{"a", "b"}));
    // Capturing starts only here, so the count below covers the empty payload alone.
    velumo_test::LogCapture log;
    EXPECT_EQ(loadString("data:,"), "");
    // an empty payload is no resolver failure: only loadString speaks
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("Failed to read string from: data:,"), std::string::npos);
}

TEST_F(NameLoadingTest, FileURLReadsThePathWithoutSearch) {
    // A decoy: if the URL's path went through the search, the data folder would win and "in data"
    // would come back.
    velumo_test::write_file(base_ / "data" / "u.txt", "in data");
    const std::string absolute = (cwd_ / "u.txt").string();
    velumo_test::write_file(absolute, "absolute");
    EXPECT_EQ(loadString("file://" + absolute), "absolute");
    // two slashes: relative to the working folder, not the data folder
    EXPECT_EQ(loadString("file://u.txt"), "absolute");
}

TEST_F(NameLoadingTest, UnknownSchemeFallsBackToTheFileSearch) {
    fs::create_directories(base_ / "data" / "FILE:");
    velumo_test::write_file(base_ / "data" / "FILE:" / "x", "searched");
    velumo_test::LogCapture log;
    EXPECT_EQ(loadString("FILE://x"), "searched");
    EXPECT_TRUE(log.contains("Unsupported protocol: 'FILE' assuing local file path."));
    EXPECT_FALSE(is_supported_url("https://example.org/x"));
    EXPECT_TRUE(log.contains("Unsupported protocol: 'https' assuing local file path."));
    EXPECT_TRUE(is_supported_url("file:///x"));
    // A data URI is not a supported URL here although loadString reads one, so this answer alone
    // does not tell whether a name can be loaded.
    EXPECT_FALSE(is_supported_url("data:,x"));
}

// A listed scheme passes as a URL, so no file search follows, and the loads give empty bytes. The
// two entry points share one warning; a network load earlier in the same process would already
// have used it up.
TEST_F(NameLoadingTest, ListedNetworkSchemeWarnsOncePerRun) {
    supported_url_schemes = {"http"};
    velumo_test::LogCapture log;
    EXPECT_TRUE(load_bytes_resolved("http://example.org/a").empty());
    EXPECT_TRUE(load_bytes_resolved("http://example.org/b").empty());
    EXPECT_TRUE(loadBytesFromURL("http://example.org/c").empty());
    int count = 0;
    for (const auto& line : log.warnings()) count += line.find("'loadBytesFromURL' :: libcurl support is disabled.") != std::string::npos;
    EXPECT_EQ(count, 1);
}

// An empty file still ends the search, so the base path's copy stays unread. The resolver is
// silent about it and loadStrings is the one that complains, which is why the log is checked
// between the two calls.
TEST_F(NameLoadingTest, EmptyFileIsFoundButReadsAsNothing) {
    velumo_test::write_file(base_ / "data" / "empty.txt", "");
    velumo_test::write_file(base_ / "empty.txt", "not this one");
    velumo_test::LogCapture log;
    EXPECT_TRUE(load_bytes_resolved("empty.txt").empty());
    EXPECT_TRUE(log.problems().empty());
    EXPECT_TRUE(loadStrings("empty.txt").empty());
    EXPECT_TRUE(log.contains("Failed to read lines from: empty.txt"));
}

// A line feed ends a line rather than separating two: "a\nb\n" would give two lines, not a third
// empty one, and "\n" gives one empty line. Text after the last feed still counts as a line, and a
// carriage return stays in its line.
TEST_F(NameLoadingTest, LinesAreCutAtLineFeedsOnly) {
    const struct {
        const char*              content;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a\r", "b\r"}},
        {"a\nb", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\n", {""}},
        {"one", {"one"}},
        {"a\rb", {"a\rb"}},
    };
    for (const auto& c : cases) {
        velumo_test::write_file(base_ / "data" / "lines.txt", c.content);
        EXPECT_EQ(loadStrings("lines.txt"), c.lines) << '"' << c.content << '"';
    }
}

} // namespace
