// The table's data model: construction, copy and move with their row back
// pointers, column titles and types, row lists and type names.
#include <gtest/gtest.h>

#include "TableComparison.h"
#include "support/LogCapture.h"
#include "velumo/data/table/Table.h"

namespace {

using velumo::Table;
using velumo::TableRow;
using Cells = std::vector<std::vector<std::string>>;

// Rows find titles through their table pointer. Copying, moving or growing a table must therefore
// leave each row pointing at the table that now holds it, or title lookups would go to the wrong
// table.
void expect_rows_bound_to(const Table& table) {
    for (const TableRow& row : table.getRows()) EXPECT_EQ(row.getTable(), &table);
}

// Gives each missing value a different number or text, so that a mix-up between types shows. The
// last row has only empty cells, and that is where the missing values appear when they are read.
Table sample() {
    Table table("t,u\n1,2\n3,4\n", "header");
    table.setColumnType(0, Table::INT);
    table.setMissingInt(-1);
    table.setMissingLong(-2);
    table.setMissingFloat(-3.5f);
    table.setMissingDouble(-4.5);
    table.setMissingString("NA");
    table.addRow(std::vector<std::string>{"", ""});
    return table;
}

// Expects a table from sample(), whose row 2 is empty. Column 0 is of type INT but is read as all
// five types: the missing value follows the getter, not the column type. -3.5 and -4.5 are exact
// in binary, so plain equality works.
void expect_missing_values_of_sample(const Table& table) {
    EXPECT_EQ(table.getInt(2, 0), -1);
    EXPECT_EQ(table.getLong(2, 0), -2);
    EXPECT_EQ(table.getFloat(2, 0), -3.5f);
    EXPECT_EQ(table.getDouble(2, 0), -4.5);
    EXPECT_EQ(table.getString(2, 0), "NA");
}

TEST(TableModel, DefaultTableIsEmpty) {
    const Table table;
    EXPECT_EQ(table.getColumnCount(), 0);
    EXPECT_EQ(table.getRowCount(), 0);
    EXPECT_EQ(table.lastRowIndex(), -1);
    EXPECT_FALSE(table.hasHeader());
}

TEST(TableModel, CopyIsDeepAndItsRowsLookTitlesUpInTheCopy) {
    Table source = sample();
    Table copy(source);
    expect_rows_bound_to(copy);
    // same_table() compares neither row pointers nor missing values, which is why the two helpers
    // are called next to it.
    EXPECT_TRUE(velumo_test::same_table(source, copy));
    expect_missing_values_of_sample(copy);

    // Changing the copy shows both properties: the source keeps "1", and the copy's row finds
    // "renamed", which exists only in the copy. A row still bound to the source would find "t"
    // instead.
    copy.getRow(0).setString("t", "changed");
    copy.setColumnTitle(0, "renamed");
    EXPECT_EQ(source.getString(0, "t"), "1");
    EXPECT_EQ(copy.getRow(0).getColumnIndex("renamed"), 0);
    EXPECT_EQ(copy.getRow(0).getColumnIndex("t"), -1);

    Table assigned;
    assigned = source;
    expect_rows_bound_to(assigned);
    EXPECT_TRUE(velumo_test::same_table(source, assigned));
    expect_missing_values_of_sample(assigned);

    Table via_copy = source.copy();
    expect_rows_bound_to(via_copy);
    expect_missing_values_of_sample(via_copy);

    // Self-assignment goes through a reference so that compilers do not warn about it. An
    // assignment that cleared its target before copying would lose the rows here.
    Table& alias = assigned;
    assigned     = alias;
    EXPECT_TRUE(velumo_test::same_table(source, assigned));
}

TEST(TableModel, MoveRebindsRowsAndEmptiesTheSource) {
    Table source = sample();
    Table moved(std::move(source));
    expect_rows_bound_to(moved);
    expect_missing_values_of_sample(moved);
    EXPECT_EQ(source.getColumnCount(), 0);  // NOLINT(bugprone-use-after-move): the state is specified
    EXPECT_EQ(source.getRowCount(), 0);
    // Titles, rows and types are held side by side, so the types must be emptied together with the
    // columns or their counts would disagree.
    EXPECT_EQ(source.getColumnTypes().size(), 0u);

    Table target;
    target = std::move(moved);
    expect_rows_bound_to(target);
    EXPECT_EQ(target.getString(1, "u"), "4");
    EXPECT_EQ(moved.getRowCount(), 0);  // NOLINT(bugprone-use-after-move)

    // Moving a table onto itself must not run the step that empties the source: all three rows
    // have to remain.
    Table& alias = target;
    target       = std::move(alias);
    EXPECT_EQ(target.getRowCount(), 3);
}

TEST(TableModel, AddColumnGrowsRowsAndSetsHeaderOnlyForATitle) {
    Table table("1\n2\n", "");
    // A column without a title leaves the header flag off, and each existing row gains an empty
    // cell. Only the titled column added next turns the flag on.
    table.addColumn();
    EXPECT_FALSE(table.hasHeader());
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"1", ""}, {"2", ""}}));
    table.addColumn("n", Table::FLOAT);
    EXPECT_TRUE(table.hasHeader());
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{Table::STRING, Table::STRING, Table::FLOAT}));
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"1", "", ""}, {"2", "", ""}}));
}

TEST(TableModel, AddedRowsAreFittedToTheColumnsAndBound) {
    Table other;
    Table table("a,b\n", "header");
    // Three cells go into a table of two columns, so the third is cut off; the one-cell row
    // further down is padded with "". Both rows start out bound to another table and must be
    // rebound when stored.
    TableRow long_row(&other, 3);
    long_row.setString(0, "x");
    long_row.setString(2, "dropped");
    TableRow& stored = table.addRow(long_row);
    EXPECT_EQ(stored.getTable(), &table);
    TableRow short_row(&other, 1);
    short_row.setString(0, "y");
    table.addRow(short_row);
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"x", ""}, {"y", ""}}));

    Table more;
    more.addRows(table);
    EXPECT_EQ(more.getRowCount(), 2);
    EXPECT_EQ(velumo_test::cells_of(more), (Cells{{}, {}}));  // more has no columns
    // The source list grows while it is being read, so the number of rows to add has to be fixed
    // at the start: two rows become four, in the same order.
    table.addRows(table);  // adding a table to itself doubles it
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"x", ""}, {"y", ""}, {"x", ""}, {"y", ""}}));
    expect_rows_bound_to(table);
}

TEST(TableModel, SetRowCount) {
    Table table;
    table.addColumn("a");
    table.addColumn("b");
    table.setRowCount(3);
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"", ""}, {"", ""}, {"", ""}}));
    expect_rows_bound_to(table);
    table.setString(0, 0, "kept");
    table.setRowCount(1);
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"kept", ""}}));
    // A negative count is ignored, so the one row stays.
    table.setRowCount(-1);
    EXPECT_EQ(table.getRowCount(), 1);
    // Only the rows go; the two columns remain and later rows are fitted to them.
    table.clearRows();
    EXPECT_EQ(table.getRowCount(), 0);
    EXPECT_EQ(table.getColumnCount(), 2);
}

TEST(TableModel, ColumnLookups) {
    // The trailing comma makes a fourth column with an empty title, found under "" at index 3. The
    // title "a" occurs twice, and the lookup gives the first.
    Table table("a,b,a,\n", "header");
    EXPECT_EQ(table.getColumnIndex("a"), 0);
    EXPECT_EQ(table.getColumnIndex("A"), -1);
    EXPECT_EQ(table.getColumnIndex(""), 3);
    EXPECT_EQ(table.getColumnTitle(1), "b");
    EXPECT_EQ(table.getColumnTitle(4), "");
    EXPECT_EQ(table.getColumnTitle(-1), "");
    table.setColumnType(1, Table::DOUBLE);
    EXPECT_EQ(table.getColumnType("b"), Table::DOUBLE);
    EXPECT_EQ(table.getColumnType("zz"), Table::STRING);
    // An unknown title or an index beyond the columns reads as STRING, so a caller cannot tell it
    // from a real text column by type alone.
    EXPECT_EQ(table.getColumnType(7), Table::STRING);
    EXPECT_EQ(table.checkColumnIndex("b"), 1);
    // An unknown title is added at the end: four columns become five and the new index is 4.
    EXPECT_EQ(table.checkColumnIndex("new"), 4);
    EXPECT_EQ(table.getColumnCount(), 5);
}

TEST(TableModel, ClearColumnTitlesKeepsColumnsAndTypes) {
    Table table("a,b\n1,2\n", "header");
    table.setColumnType(0, Table::INT);
    // The return value holds the old titles; afterwards they are empty strings, one per column, so
    // the column count does not change.
    EXPECT_EQ(table.clearColumnTitles(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(table.getColumnTitles(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(table.getColumnType(0), Table::INT);
    EXPECT_FALSE(table.hasHeader());
}

TEST(TableModel, SetColumnTypesFromListOrName) {
    Table table(",,\n", "");
    // A list shorter than the three columns sets the leading ones and leaves the rest as they
    // were; entries past the last column are ignored. A single name, as in the last call, applies
    // to all columns.
    table.setColumnTypes(std::vector<int>{1, 3});
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{1, 3, 0}));
    table.setColumnTypes(std::vector<int>{4, 4, 4, 4, 4});
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{4, 4, 4}));
    table.setColumnTypes("Long");
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{2, 2, 2}));
}

TEST(TableModel, TypeNames) {
    // Names match without regard to case, but spaces are not trimmed. Whatever is not recognised,
    // including non-ASCII bytes inside a name, gives 0, the code for text.
    const std::vector<std::pair<std::string, int>> cases = {
        {"int", 1},  {"INTEGER", 1}, {"Integer", 1}, {"long", 2}, {"Float", 3}, {"Double", 4},
        {"int ", 0}, {" int", 0},    {"", 0},        {"string", 0}, {"text", 0}, {"i\xC3\x91t", 0},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(velumo::parse_column_type(name), code) << "'" << name << "'";
}

TEST(TableModel, RowConstructors) {
    Table    table("a,t\n", "header");
    // Built from a table, a row gets one cell per column and can look titles up at once. Built
    // without one it finds no titles, whatever its cell count.
    TableRow bound(table);
    EXPECT_EQ(bound.getColumnCount(), 2);
    EXPECT_EQ(bound.getColumnIndex("t"), 1);
    TableRow free_row;
    EXPECT_EQ(free_row.getColumnCount(), 0);
    EXPECT_EQ(free_row.getColumnIndex("t"), -1);
    TableRow counted(nullptr, 4);
    EXPECT_EQ(counted.getColumnCount(), 4);
}

} // namespace
