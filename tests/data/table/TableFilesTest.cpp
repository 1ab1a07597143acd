// loadTable and saveTable: names, data URIs, messages and failed saves.
#include "velumo/data/table/TableFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "velumo/core/PathUtils.h"

namespace {

using namespace velumo;
namespace fs = std::filesystem;

// Points the base path at a temporary folder for the length of one test. Plain names given to
// loadTable() are then found in its "data" subfolder, while saveTable() resolves relative names
// against the folder itself.
class TableFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(base_ / "data");
        set_base_path(base_.path().string() + "/");
    }
    // The base path outlives the fixture, so it is reset here; otherwise later tests would resolve
    // names inside this test's folder.
    void TearDown() override { set_base_path(""); }
    velumo_test::TempDir base_;
};

TEST_F(TableFilesTest, LoadsFromTheDataFolderWithCRLFLines) {
    velumo_test::write_file(base_ / "data" / "t.csv", "name,age\r\nada,36\r\nbob,41\r\n");
    std::unique_ptr<Table> table(loadTable("t.csv", "header"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getColumnTitles(), (std::vector<std::string>{"name", "age"}));
    ASSERT_EQ(table->getRowCount(), 2);
    EXPECT_EQ(table->getString(1, "age"), "41"); // no carriage return left in the last cell
}

TEST_F(TableFilesTest, LoadsDataURIs) {
    // In the percent-encoded cases %2C is a comma, %0A a line feed and %09 a tab, so "1%092" is 1,
    // tab, 2. The last case has no final line feed, and its row must still count.
    const struct {
        const char* uri;
        const char* options;
    } cases[] = {
        {"data:text/csv,a%2Cb%0A1%2C2%0A", "header"},
        {"data:text/csv;base64,YSxiCjEsMgo=", "header"},
        {"data:text/tab-separated-values,a%09b%0A1%092", "header,tsv"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Table> table(loadTable(c.uri, c.options));
        ASSERT_TRUE(table) << c.uri;
        EXPECT_EQ(table->getColumnTitles(), (std::vector<std::string>{"a", "b"})) << c.uri;
        ASSERT_EQ(table->getRowCount(), 1) << c.uri;
        EXPECT_EQ(table->getString(0, "b"), "2") << c.uri;
    }
}

TEST_F(TableFilesTest, MissingTableGivesThreeLinesAndNull) {
    velumo_test::LogCapture log;
    EXPECT_EQ(loadTable("nothing.csv", "header"), nullptr);
    const auto problems = log.problems();
    // The messages are checked by position, from the failed search up to loadTable() itself. Only
    // one of the three is logged as an error.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("could not find 'nothing.csv'"), std::string::npos);
    EXPECT_NE(problems[1].find("Failed to read string from: nothing.csv"), std::string::npos);
    EXPECT_NE(problems[2].find("'loadTable' :: loadTable() failed or empty file: 'nothing.csv'"), std::string::npos);
    EXPECT_EQ(log.errors().size(), 1u);
}

TEST_F(TableFilesTest, SavesNextToTheBasePathAndReadsBack) {
    Table table;
    ASSERT_TRUE(table.parse("x,y\n1,2\n", "header"));
    // The test never creates "out", so the save has to create the missing folder itself.
    ASSERT_TRUE(saveTable(&table, "out/t.csv", "header"));
    EXPECT_EQ(velumo_test::read_file(base_ / "out" / "t.csv"), "x,y\n1,2\n");
    velumo_test::LogCapture log;
    EXPECT_FALSE(saveTable(nullptr, "out/t.csv"));
    EXPECT_TRUE(log.contains("saveTable() called with null table"));
}

TEST_F(TableFilesTest, SaveIntoReadOnlyFolderFailsAndKeepsTheOldFile) {
    // The save below runs without root rights, so the temporary folder must first be reachable for
    // an ordinary user.
    velumo_test::open_folder_to_everyone(base_.path().c_str());
    const auto folder = base_ / "locked";
    fs::create_directory(folder);
    const auto file = folder / "t.csv";
    velumo_test::write_file(file, "old\n");
    ::chmod(file.c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    Table table;
    ASSERT_TRUE(table.parse("new\n", ""));
    // Root ignores permission bits, so the save would succeed if it ran as root. Both conditions
    // are folded into the one bool that the helper hands back, and the optional is empty when the
    // rights could not be dropped.
    const auto refused = velumo_test::run_without_root([&] {
        velumo_test::LogCapture log;
        return !saveTable(&table, file.string(), "") &&
               log.contains("saveTable() failed to save file: '" + file.string() + "'");
    });
    ::chmod(folder.c_str(), 0755);
    // The folder is writable again by this point, so an assertion that ends the test early does
    // not leave behind a folder whose file cannot be deleted.
    ASSERT_TRUE(refused.has_value()) << "could not give up root";
    EXPECT_TRUE(*refused);
    EXPECT_EQ(velumo_test::read_file(file), "old\n");
}

} // namespace
