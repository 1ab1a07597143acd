// Whole rows and columns read as typed lists, and a column's unique values.
#include <gtest/gtest.h>

#include "TableComparison.h"
#include "support/LogCapture.h"
#include "velumo/data/table/Table.h"

namespace {

using velumo::Table;
using velumo_test::table_of;
using Strings = std::vector<std::string>;

TEST(TableTypedReads, IntRowUsesTheMissingIntOnlyForEmptyCells) {
    Table table = table_of({}, {{"1", "", "x", "2147483648"}});
    // The missing int is 0 by default, so empty cells and cells that fail to convert look alike
    // here; the next check, with -1, tells them apart.
    EXPECT_EQ(table.getIntRow(0), (std::vector<int32_t>{1, 0, 0, 0}));
    table.setMissingInt(-1);
    // "x" and the overflowing number do not convert: 0, not the missing int
    EXPECT_EQ(table.getIntRow(0), (std::vector<int32_t>{1, -1, 0, 0}));
    table.setMissingString("x");
    // A cell equal to the missing string counts as missing for numbers too, so "x" now gives -1,
    // while the number that is too large still gives 0.
    EXPECT_EQ(table.getIntRow(0), (std::vector<int32_t>{1, -1, -1, 0}));
}

TEST(TableTypedReads, RowsOfEveryType) {
    Table table = table_of({}, {{"1.5", "", "-7"}});
    table.setMissingString("NA");
    // Each number type has a missing value of its own; different ones show that no read borrows
    // another's.
    table.setMissingLong(9);
    table.setMissingFloat(0.25f);
    table.setMissingDouble(-0.5);
    EXPECT_EQ(table.getStringRow(0), (Strings{"1.5", "NA", "-7"}));
    // "1.5" read as a whole number is cut to 1, not refused.
    EXPECT_EQ(table.getLongRow(0), (std::vector<int64_t>{1, 9, -7}));
    EXPECT_EQ(table.getFloatRow(0), (std::vector<float>{1.5f, 0.25f, -7.0f}));
    EXPECT_EQ(table.getDoubleRow(0), (std::vector<double>{1.5, -0.5, -7.0}));
}

TEST(TableTypedReads, BadRowGivesAnEmptyListAndNamesTheOperation) {
    const Table table = table_of({}, {{"1"}});
    velumo_test::LogCapture log;
    EXPECT_TRUE(table.getStringRow(1).empty());
    // Negative indexes and those at or past the row count are refused alike, each with one
    // warning.
    EXPECT_TRUE(table.getIntRow(-1).empty());
    EXPECT_TRUE(table.getLongRow(3).empty());
    EXPECT_TRUE(table.getFloatRow(1).empty());
    EXPECT_TRUE(table.getDoubleRow(1).empty());
    EXPECT_EQ(log.warnings().size(), 5u);
    EXPECT_TRUE(log.contains("Table::getStringRow() row index 1 out of range (rows=1)"));
    EXPECT_TRUE(log.contains("Table::getIntRow() row index -1 out of range (rows=1)"));
    EXPECT_TRUE(log.contains("Table::getLongRow() row index 3 out of range (rows=1)"));
    EXPECT_TRUE(log.contains("Table::getFloatRow() row index 1 out of range (rows=1)"));
    EXPECT_TRUE(log.contains("Table::getDoubleRow() row index 1 out of range (rows=1)"));
}

TEST(TableTypedReads, ColumnBeyondTheRowsGivesMissingValuesWithOneWarningPerRow) {
    Table table = table_of({"a", "b", "c"}, {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"1", "1", "1"}});
    table.setMissingFloat(-1.0f);
    velumo_test::LogCapture log;
    // Unlike a bad row index, a bad column index does not empty the result: each of the 4 rows
    // gives the missing float and one warning, so the list stays as long as the table.
    EXPECT_EQ(table.getFloatColumn(5), (std::vector<float>(4, -1.0f)));
    ASSERT_EQ(log.warnings().size(), 4u);
    EXPECT_TRUE(log.contains("TableRow::getString() column index 5 out of range (size=3)"));
}

TEST(TableTypedReads, ColumnsByIndexAndTitle) {
    // The last row has no cell in column 1, and an absent cell reads as missing.
    Table table = table_of({"n", "s"}, {{"3", "x"}, {"", "NA"}, {"x1", ""}, {"7"}});
    table.setMissingString("NA");
    table.setMissingInt(-1);
    velumo_test::LogCapture log;
    EXPECT_EQ(table.getIntColumn("n"), (std::vector<int32_t>{3, -1, 0, 7}));
    // the string column substitutes only empty cells: "NA" stays as read
    EXPECT_EQ(table.getStringColumn("s"), (Strings{"x", "NA", "NA", "NA"}));
    // "x" fails to convert and gives 0. The other three are missing for different reasons: a cell
    // equal to the missing string, an empty cell and no cell at all.
    EXPECT_EQ(table.getIntColumn(1), (std::vector<int32_t>{0, -1, -1, -1}));
    // Only the missing int was set, so the missing double is still 0.0 and the empty cell looks
    // like the failed "x1".
    EXPECT_EQ(table.getDoubleColumn(0), (std::vector<double>{3.0, 0.0, 0.0, 7.0}));
    EXPECT_EQ(table.getLongColumn("n"), (std::vector<int64_t>{3, 0, 0, 7}));
    // the short last row warns once per column read of column 1
    EXPECT_EQ(log.warnings().size(), 2u);
}

TEST(TableTypedReads, UnknownTitleWarnsWithTheOperationsName) {
    const Table table = table_of({"a"}, {{"1"}});
    // Each function only tells whether its list is empty, which lets reads with different result
    // types share one loop.
    const std::vector<std::pair<std::string, std::function<bool()>>> reads = {
        {"getStringColumn", [&] { return table.getStringColumn("zz").empty(); }},
        {"getIntColumn", [&] { return table.getIntColumn("zz").empty(); }},
        {"getLongColumn", [&] { return table.getLongColumn("zz").empty(); }},
        {"getFloatColumn", [&] { return table.getFloatColumn("zz").empty(); }},
        {"getDoubleColumn", [&] { return table.getDoubleColumn("zz").empty(); }},
        {"getUnique", [&] { return table.getUnique("zz").empty(); }},
    };
    for (const auto& [name, read] : reads) {
        // A new capture for each read keeps the count of one warning to that read alone.
        velumo_test::LogCapture log;
        EXPECT_TRUE(read()) << name;
        EXPECT_EQ(log.warnings().size(), 1u) << name;
        EXPECT_TRUE(log.contains("'" + name + "' :: column 'zz' not found")) << name;
    }
}

TEST(TableTypedReads, UniqueKeepsTheOrderOfFirstAppearance) {
    Table table = table_of({"v"}, {{"b"}, {"a"}, {"b"}, {""}, {"a"}});
    // Repeats are dropped without sorting: "b" comes first because row 0 holds it.
    EXPECT_EQ(table.getUnique(0), (Strings{"b", "a", ""}));
    table.setMissingString("NA");
    EXPECT_EQ(table.getUnique("v"), (Strings{"b", "a", "NA"}));
    velumo_test::LogCapture log;
    // Column 0 exists but has no rows, which is an empty list and not an error.
    EXPECT_TRUE(table_of({"v"}, {}).getUnique(0).empty());
    EXPECT_TRUE(log.problems().empty());
}

} // namespace
