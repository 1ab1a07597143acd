// Counts and indexes as large as an int holds: growth the process cannot
// hold is refused with one warning and leaves the table as it was, while
// large tables the machine can hold still grow.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <unistd.h>

#include "TableComparison.h"
#include "support/LogCapture.h"
#include "support/TextJoin.h"
#include "velumo/data/table/Table.h"

namespace {

using velumo::Table;
using velumo::TableRow;
using velumo_test::joined;

// Wide and tall enough that INT_MAX rows or columns would need terabytes,
// far beyond any machine the tests run on.
Table wide_table() {
    // With 64 columns of 32-byte strings, 2147483647 rows would need about 4.4 TB for the string
    // objects alone. Each row holds its own index on the diagonal (row 5 has 5 in column 5), so a
    // lost or shifted row or column shows up in the comparison.
    Table table;
    for (int column = 0; column < 64; ++column) table.addColumn(joined("c", std::to_string(column)), Table::INT);
    for (int row = 0; row < 64; ++row) {
        table.addRow();
        table.setInt(row, row % 64, row);
    }
    return table;
}

// One change that must be refused. The warning only has to occur somewhere in the logged line, so
// it can leave out any prefix.
struct HugeCase {
    const char*                 name;
    std::function<void(Table&)> change;
    std::string                 warning;
};

// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// the raw bytes of the struct.
void PrintTo(const HugeCase& c, std::ostream* out) { *out << c.name; }

class HugeCount : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugeCount, WarnsOnceAndLeavesTheTableAsItWas) {
    const HugeCase& c     = GetParam();
    Table           table = wide_table();
    // The copy is deep, so later changes to the table cannot reach it and it can serve as the
    // reference.
    const Table     before(table);
    velumo_test::LogCapture log;
    c.change(table);
    // This has to be an ASSERT: front() on an empty list below would be undefined behaviour.
    ASSERT_EQ(log.problems().size(), 1u);
    EXPECT_NE(log.problems().front().find(c.warning), std::string::npos) << log.problems().front();
    EXPECT_TRUE(velumo_test::same_table(before, table));
    // same_table() does not look at the rows' table pointers, so they are checked separately here.
    // A refused change must not leave rows pointing elsewhere.
    for (const TableRow& row : table.getRows()) EXPECT_EQ(row.getTable(), &table);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, HugeCount, ::testing::Values(
    HugeCase{"set_row_count", [](Table& t) { t.setRowCount(INT_MAX); },
             "'setRowCount' :: count 2147483647 out of range (not enough memory)"},
    HugeCase{"set_column_count", [](Table& t) { t.setColumnCount(INT_MAX); },
             "'setColumnCount' :: count 2147483647 out of range (not enough memory)"},
    HugeCase{"set_cell_at_huge_row", [](Table& t) { t.setString(INT_MAX, 0, "x"); },
             "Table::setString() row index 2147483647 out of range (rows=64)"},
    HugeCase{"set_cell_at_huge_column", [](Table& t) { t.setInt(0, INT_MAX, 1); },
             "TableRow::setInt() column index 2147483647 out of range (size=64)"},
    HugeCase{"row_cell_at_huge_column", [](Table& t) { t.getRow(1).setDouble(INT_MAX, 1.0); },
             "TableRow::setDouble() column index 2147483647 out of range (size=64)"},
    HugeCase{"set_row_at_huge_index", [](Table& t) { t.setRow(INT_MAX, std::vector<std::string>{"x"}); },
             "Table::setRow() row index 2147483647 out of range (rows=64)"},
    HugeCase{"insert_row_at_huge_index", [](Table& t) { t.insertRow(INT_MAX, {"x"}); },
             "'insertRow' :: index 2147483647 out of range"},
    HugeCase{"insert_column_at_huge_index", [](Table& t) { t.insertColumn(INT_MAX, "x"); },
             "'insertColumn' :: index 2147483647 out of range"},
    HugeCase{"title_at_huge_index", [](Table& t) { t.setColumnTitle(INT_MAX, "x"); },
             "'setColumnTitle' :: index 2147483647 out of range"}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(TableGrowth, HugeRowCountOfAFreeRowIsRefused) {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page_size = ::sysconf(_SC_PAGESIZE);
    // With 32-byte strings this is 2147483647 × 32, about 69 GB, which a large server can have.
    // The 64-column table above needs no such check.
    const double wanted = static_cast<double>(INT_MAX) * sizeof(std::string);
    if (static_cast<double>(pages) * static_cast<double>(page_size) >= wanted) {
        GTEST_SKIP() << "this machine could hold the row";
    }
    velumo_test::LogCapture log;
    // A constructor has no return value to report failure with, so the refused count shows as a
    // row without cells plus the warning.
    const TableRow          row(nullptr, INT_MAX);
    EXPECT_EQ(row.getColumnCount(), 0);
    ASSERT_EQ(log.problems().size(), 1u);
    EXPECT_TRUE(log.contains("'TableRow' :: count 2147483647 out of range (not enough memory)"));
}

TEST(TableGrowth, LargeTablesTheMachineCanHoldStillGrow) {
    velumo_test::LogCapture log;
    Table                   table("a,b,c\n1,2,3\n", "header");
    // The table grows from one row to 100000. The checks below cover a new row's width and table
    // pointer, and that the first row kept its cells.
    table.setRowCount(100000);
    ASSERT_EQ(table.getRowCount(), 100000);
    EXPECT_EQ(table.getRow(99999).getColumnCount(), 3);
    EXPECT_EQ(table.getRow(99999).getTable(), &table);
    EXPECT_EQ(table.getString(0, 2), "3");

    table.setColumnCount(10);
    ASSERT_EQ(table.getColumnCount(), 10);
    EXPECT_EQ(table.getRow(99999).getColumnCount(), 10);
    EXPECT_EQ(table.getString(0, "c"), "3");
    // checkColumnIndex() appends a column when the title is unknown: the ten columns have indexes
    // 0 to 9, so "new" gets 10 and even the last row grows to 11 cells.
    EXPECT_EQ(table.checkColumnIndex("new"), 10);
    EXPECT_EQ(table.getRow(99999).getColumnCount(), 11);
    // Growth that succeeds must be silent; the warnings tested above belong to refused changes
    // only.
    EXPECT_TRUE(log.problems().empty());
}

} // namespace
