// Rows found by the exact text of a cell.
#include <gtest/gtest.h>

#include "TableComparison.h"
#include "support/LogCapture.h"
#include "velumo/data/table/Table.h"

namespace {

using velumo::Table;
using velumo::TableRow;
using velumo_test::table_of;

TEST(TableLookup, FindsFirstAndAllEqualCells) {
    Table table = table_of({"v"}, {{"a"}, {"b"}, {"b"}});
    EXPECT_EQ(table.findRowIndex("b", 0), 1);
    // The results are pointers to the table's own rows, not copies, so addresses are compared
    // rather than contents.
    EXPECT_EQ(table.findRow("b", "v"), &table.getRows()[1]);
    EXPECT_EQ(table.findRowIndices("b", 0), (std::vector<int>{1, 2}));
    EXPECT_EQ(table.findRows("b", "v"), (std::vector<TableRow*>{&table.getRows()[1], &table.getRows()[2]}));
    EXPECT_EQ(table.findRowIndex("zz", 0), -1);
    EXPECT_EQ(table.findRow("zz", 0), nullptr);
    EXPECT_TRUE(table.findRowIndices("zz", 0).empty());
}

TEST(TableLookup, MissingStringSeparatesTheTwoWaysOfReading) {
    Table table = table_of({"v"}, {{""}, {"x"}});
    // with an empty missing string all four find the empty cell
    EXPECT_EQ(table.findRowIndex("", 0), 0);
    EXPECT_EQ(table.findRowIndices("", 0), (std::vector<int>{0}));
    EXPECT_EQ(table.findRows("", 0).size(), 1u);
    EXPECT_EQ(table.findRow("", 0), &table.getRows()[0]);

    // From here the two ways differ. The index lookups see the empty cell as "NA" and no longer as
    // "", while findRows() still compares the stored text and finds it only under "".
    table.setMissingString("NA");
    EXPECT_EQ(table.findRowIndex("NA", 0), 0);
    EXPECT_TRUE(table.findRows("NA", 0).empty());
    EXPECT_EQ(table.findRows("", 0), (std::vector<TableRow*>{&table.getRows()[0]}));
    EXPECT_EQ(table.findRowIndex("", 0), -1);
}

TEST(TableLookup, ColumnBeyondTheRowsWarnsPerRowRead) {
    const Table table = table_of({"a", "b", "c"}, {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}});
    {
        velumo_test::LogCapture log;
        EXPECT_EQ(table.findRowIndex("x", 7), -1);
        // The lookup reads column 7 in each of the three rows, and each read warns once.
        EXPECT_EQ(log.warnings().size(), 3u);
        EXPECT_TRUE(log.contains("TableRow::getString() column index 7 out of range (size=3)"));
    }
    velumo_test::LogCapture log;
    // An out-of-range read gives "", which equals the text searched for, so row 0 counts as a
    // match and the search ends after a single warning.
    EXPECT_EQ(table.findRowIndex("", 7), 0);  // rows after the first match are not read
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST(TableLookup, UnknownTitlesAreSilent) {
    Table                   table = table_of({"v"}, {{"a"}});
    // Unlike a column index out of range, an unknown title ends the lookup before any cell is
    // read, so nothing is logged.
    velumo_test::LogCapture log;
    EXPECT_EQ(table.findRowIndex("a", "zz"), -1);
    EXPECT_EQ(table.findRow("a", "zz"), nullptr);
    EXPECT_TRUE(table.findRowIndices("a", "zz").empty());
    EXPECT_TRUE(table.findRows("a", "zz").empty());
    EXPECT_TRUE(log.problems().empty());
}

TEST(TableLookup, RowsAtSkipsBadIndicesAndKeepsDuplicates) {
    Table                   table = table_of({"v"}, {{"0"}, {"1"}, {"2"}, {"3"}, {"4"}});
    velumo_test::LogCapture log;
    // -1 and 9 lie outside the five rows and are left out without a warning. The repeated 2 gives
    // the same pointer twice.
    EXPECT_EQ(table.getRowsAt({2, -1, 2, 9}), (std::vector<TableRow*>{&table.getRows()[2], &table.getRows()[2]}));
    EXPECT_TRUE(log.problems().empty());
}

} // namespace
