// Rows found by pattern, pattern errors, and cells too long to match.
#include <gtest/gtest.h>

#include "TableComparison.h"
#include "support/LogCapture.h"
#include "velumo/data/table/PatternStack.h"
#include "velumo/data/table/Table.h"

namespace {

using velumo::Table;
using velumo::TableRow;
using velumo_test::cells_of;
using velumo_test::table_of;
using Cells = std::vector<std::vector<std::string>>;

TEST(TablePatterns, MatchesAnywhereAndCaseSensitively) {
    Table table = table_of({"v"}, {{"banana"}, {"Ant"}, {"pan"}});
    EXPECT_EQ(table.matchRows("an", 0), (std::vector<TableRow*>{&table.getRows()[0], &table.getRows()[2]}));
    // Reading through a const reference checks that matchRows() can also be called on a table that
    // must not change.
    const Table& constant = table;
    EXPECT_EQ(constant.matchRows("an", "v").size(), 2u);
    EXPECT_EQ(table.matchRowIndices("an", "v"), (std::vector<int>{0, 2}));
    EXPECT_EQ(table.matchRowIndex("^A", 0), 1);
    EXPECT_EQ(table.matchRow("n$", "v"), &table.getRows()[2]);
    // A pattern may match any part of a cell, so "an" finds "banana". With both anchors the whole
    // cell would have to be "an", and none is.
    EXPECT_EQ(table.matchRowIndex("^an$", 0), -1);
    EXPECT_EQ(table.matchRow("^an$", 0), nullptr);
}

TEST(TablePatterns, MissingStringTakesPartExceptInMatchRows) {
    Table table = table_of({"v"}, {{"x"}, {""}, {""}});
    EXPECT_EQ(table.matchRowIndex("^$", 0), 1);
    // The index queries now see the two empty cells as "NA", so "^$" finds nothing there.
    // matchRows() keeps matching the stored text and still finds both under "^$".
    table.setMissingString("NA");
    EXPECT_EQ(table.matchRowIndex("^$", 0), -1);
    EXPECT_EQ(table.matchRowIndex("NA", 0), 1);
    EXPECT_EQ(table.matchRowIndices("NA", 0), (std::vector<int>{1, 2}));
    EXPECT_TRUE(table.matchRows("NA", 0).empty());
    EXPECT_EQ(table.matchRows("^$", 0).size(), 2u);
}

TEST(TablePatterns, InvalidPatternWarnsWithTheLibrarysDescription) {
    const Cells cells = {{"a("}};
    // The table is tried with and without rows because the pattern has to be checked before any
    // row is read: an empty table must warn as well.
    for (const bool empty : {false, true}) {
        Table                   table = table_of({"v"}, empty ? Cells{} : cells);
        velumo_test::LogCapture log;
        EXPECT_EQ(table.matchRowIndex("(", 0), -1);
        EXPECT_EQ(table.matchRow("(", "v"), nullptr);
        EXPECT_TRUE(table.matchRows("(", 0).empty());
        EXPECT_TRUE(table.matchRowIndices("(", "v").empty());
        table.replaceAll("(", "x");
        table.replaceAll("(", "x", 0);
        // The filled table contains "a(", which would change if the pattern were taken as plain
        // text.
        EXPECT_EQ(cells_of(table), empty ? Cells{} : cells);
        const std::vector<std::string> warnings = log.warnings();
        ASSERT_EQ(warnings.size(), 6u);
        // matchRow() reports under the name matchRowIndex, so that name comes twice, in the order
        // of the calls above.
        const std::vector<std::string> names = {"matchRowIndex", "matchRowIndex", "matchRows",
                                                "matchRowIndices", "replaceAll", "replaceAll"};
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_NE(warnings[i].find("'" + names[i] + "' :: invalid regex '(': "), std::string::npos) << warnings[i];
            // the library's own words follow the colon
            EXPECT_GT(warnings[i].size(), warnings[i].find("'(': ") + 5);
        }
    }
}

TEST(TablePatterns, QueriesByUnknownTitleAreSilentEvenForBadPatterns) {
    Table                   table = table_of({"v"}, {{"a"}});
    // The title is looked up before the pattern is compiled, so an unknown title returns first and
    // even "(" goes unreported.
    velumo_test::LogCapture log;
    EXPECT_EQ(table.matchRowIndex("(", "zz"), -1);
    EXPECT_EQ(table.matchRow("a", "zz"), nullptr);
    EXPECT_TRUE(table.matchRows("a", "zz").empty());
    EXPECT_TRUE(table.matchRowIndices("a", "zz").empty());
    EXPECT_TRUE(log.problems().empty());
}

// libstdc++ recurses per character a repeat consumes: on the calling thread's
// stack these would end the process.
TEST(TablePatterns, LongCellsMatchOnTheDeepStack) {
    // Each "a" is one round of the repeat in "(a|b)*c", so this cell takes 60000 rounds before the
    // final "c".
    const std::string long_cell = std::string(60000, 'a') + "c";
    Table             table     = table_of({"v"}, {{"b"}, {long_cell}});
    EXPECT_EQ(table.matchRowIndex("(a|b)*c", 0), 1);
    table.replaceAll("(a|b)*c", "<$&>", 0);
    // "$&" stands for the whole match. The entire cell matches, so it grows by just the two angle
    // brackets.
    EXPECT_EQ(table.getString(1, 0).size(), long_cell.size() + 2);
    EXPECT_EQ(table.getString(0, 0), "b");
}

TEST(TablePatterns, CellBeyondTheLimitIsSkippedWithAWarning) {
    // 1 << 20 is 1048576, plus the "c" gives 1048577 bytes, which is over the limit.
    const std::string huge  = std::string(1 << 20, 'a') + "c";
    Table             table = table_of({"v"}, {{"ac"}, {huge}, {"bc"}});
    velumo_test::LogCapture log;
    // Skipping the long cell does not end the search: row 2 behind it is still found. The
    // replacement below likewise changes rows 0 and 2 and leaves the long cell untouched.
    EXPECT_EQ(table.matchRowIndices("(a|b)*c", 0), (std::vector<int>{0, 2}));
    table.replaceAll("(a|b)*c", "x");
    EXPECT_EQ(table.getString(0, 0), "x");
    EXPECT_EQ(table.getString(1, 0), huge);
    EXPECT_EQ(table.getString(2, 0), "x");
    const std::string expected = "text of " + std::to_string(huge.size()) + " bytes is longer than the " +
                                 std::to_string(velumo::kMaxPatternTextBytes) +
                                 " bytes a pattern is matched against; not matched";
    // One warning per call, since each of the two calls meets the long cell once.
    EXPECT_EQ(log.warnings().size(), 2u);
    EXPECT_TRUE(log.contains("'matchRowIndices' :: " + expected));
    EXPECT_TRUE(log.contains("'replaceAll' :: " + expected));
}

} // namespace
