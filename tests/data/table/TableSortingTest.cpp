// Stable sorts of rows by the bytes of one column.
#include <gtest/gtest.h>

#include "TableComparison.h"
#include "support/LogCapture.h"
#include "velumo/data/table/Table.h"

namespace {

using velumo::Table;
using velumo_test::cells_of;
using velumo_test::table_of;
using Cells = std::vector<std::vector<std::string>>;

// The order is that of unsigned bytes: digits, capitals, small letters, then bytes from 0x80 up.
// "10" comes before "9" because '1' is below '9'; signed bytes would put \xc3 first.
TEST(TableSorting, ComparesBytesNotNumbersOrLetters) {
    const Cells cells = {{"b"}, {"a"}, {"B"}, {""}, {"10"}, {"9"}, {"\xc3\xa9"}};
    Table       up    = table_of({"v"}, cells);
    // Sorting by the substituted value would move the empty cell from the front to a place after
    // "b".
    up.setMissingString("zzz");  // cells compare as stored
    up.sort("v");
    EXPECT_EQ(cells_of(up), (Cells{{""}, {"10"}, {"9"}, {"B"}, {"a"}, {"b"}, {"\xc3\xa9"}}));
    Table down = table_of({"v"}, cells);
    down.sortReverse(0);
    EXPECT_EQ(cells_of(down), (Cells{{"\xc3\xa9"}, {"b"}, {"a"}, {"B"}, {"9"}, {"10"}, {""}}));
    for (const velumo::TableRow& row : down.getRows()) EXPECT_EQ(row.getTable(), &down);

    Table typed = table_of({"n"}, {{"2"}, {"10"}, {"1"}});
    // The column type has no say in the order: even as INT, "10" stays before "2".
    typed.setColumnType(0, Table::INT);
    typed.sort(0);
    EXPECT_EQ(cells_of(typed), (Cells{{"1"}, {"10"}, {"2"}}));
}

TEST(TableSorting, EqualCellsKeepTheirOrderInBothDirections) {
    const Cells cells = {{"k", "first"}, {"a", "x"}, {"k", "second"}};
    Table       up    = table_of({"key", "tag"}, cells);
    up.sort("key");
    EXPECT_EQ(cells_of(up), (Cells{{"a", "x"}, {"k", "first"}, {"k", "second"}}));
    // Reversing an ascending result would put "second" before "first"; the descending sort must
    // keep ties in row order itself.
    Table down = table_of({"key", "tag"}, cells);
    down.sortReverse("key");
    EXPECT_EQ(cells_of(down), (Cells{{"k", "first"}, {"k", "second"}, {"a", "x"}}));
}

TEST(TableSorting, UnknownTitleWarnsAndBadIndexKeepsTheOrder) {
    const Cells cells = {{"b"}, {"a"}};
    Table       table = table_of({"v"}, cells);
    {
        velumo_test::LogCapture log;
        table.sort("zz");
        table.sortReverse("zz");
        EXPECT_TRUE(log.contains("'sort' :: column 'zz' not found"));
        EXPECT_TRUE(log.contains("'sortReverse' :: column 'zz' not found"));
        EXPECT_EQ(cells_of(table), cells);
    }
    velumo_test::LogCapture log;
    // A bad index is not refused up front. The comparison finds no cell in either row, takes them
    // as equal, and the stable sort leaves the rows where they were.
    table.sort(-1);
    EXPECT_EQ(cells_of(table), cells);
    EXPECT_TRUE(log.contains("TableRow::getString() column index -1 out of range (size=1)"));
}

TEST(TableSorting, EmptyAndSingleRowTablesStaySilent) {
    velumo_test::LogCapture log;
    Table                   empty = table_of({"v"}, {});
    // Column 5 does not exist, but with fewer than two rows nothing is compared, so no cell read
    // can warn.
    empty.sort(5);
    Table one = table_of({"v"}, {{"x"}});
    one.sortReverse(5);
    EXPECT_EQ(cells_of(one), (Cells{{"x"}}));
    EXPECT_TRUE(log.problems().empty());
}

} // namespace
