// Rows and cells of a table: fetching, setting, adding, inserting and
// removing rows, cell reads with the missing-value rule, cell writes, print.
#include <gtest/gtest.h>

#include <functional>

#include "TableComparison.h"
#include "support/LogCapture.h"
#include "velumo/data/table/Table.h"

namespace {

using velumo::Table;
using velumo::TableRow;
using Cells = std::vector<std::vector<std::string>>;

// Exercises row and cell access on small tables built from CSV text, where the option "header"
// takes the first line as titles and an empty option leaves it as data. Tests change a table and
// compare its cells through cells_of(), or make calls under a LogCapture and check the warnings.
// Where warnings are counted, the capture has a scope of its own, so earlier ones do not add to
// the count. The lists of lambdas run in order against one shared table. A row index out of range
// is expected to warn and leave the cells as they were.
TEST(TableRows, BadRowIndexGivesAnEmptyRowAndAWarning) {
    Table table("1,2\n3,4\n", "");
    // The values just outside the valid range of 0 to 1.
    for (int bad : {-1, 2}) {
        velumo_test::LogCapture log;
        TableRow&               row = table.getRow(bad);
        EXPECT_EQ(row.getColumnCount(), 0);
        EXPECT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains("Table::getRow() row index " + std::to_string(bad) + " out of range (rows=2)"));
    }
    velumo_test::LogCapture log;
    // a caller that damages the shared empty row does not affect the next caller
    table.getRow(9).setTable(&table);
    EXPECT_EQ(table.getRow(9).getTable(), nullptr);
    // A refused setRow() also hands back an empty row, so the result can be used without a check.
    EXPECT_EQ(table.setRow(5, std::vector<std::string>{"x"}).getColumnCount(), 0);
    EXPECT_TRUE(log.contains("Table::setRow() row index 5 out of range (rows=2)"));
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"1", "2"}, {"3", "4"}}));
}

TEST(TableRows, SetRowWritesTheCommonCells) {
    Table table("a,b,c\nd,e,f\n", "");
    // Fewer values than columns leave the remaining cells alone, so b and c stay; surplus values,
    // here 4 and 5, are dropped. The width does not change either way.
    table.setRow(0, std::vector<std::string>{"x"});
    table.setRow(1, std::vector<std::string>{"1", "2", "3", "4", "5"});
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"x", "b", "c"}, {"1", "2", "3"}}));

    TableRow& second = table.getRow(1);
    // The source is a row of the same table, so its cells must still be readable while row 0 is
    // being written.
    table.setRow(0, second);
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"1", "2", "3"}, {"1", "2", "3"}}));
    table.setRow(0, table.getRow(0));  // a row set from itself stays as it is
    EXPECT_EQ(table.getString(0, 2), "3");
}

TEST(TableRows, AddRowWithValues) {
    Table fresh;
    // The first row with values gives a table without columns its width: three untitled columns of
    // type 0, which is Table::STRING.
    fresh.addRow(std::vector<std::string>{"a", "b", "c"});
    EXPECT_EQ(fresh.getColumnTitles(), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(fresh.getColumnTypes(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(velumo_test::cells_of(fresh), (Cells{{"a", "b", "c"}}));

    // A lone comma makes one row of two empty cells. The width is then settled at two, so c is
    // dropped from the next row.
    Table two(",\n", "");
    two.addRow(std::vector<std::string>{"a", "b", "c"});
    EXPECT_EQ(velumo_test::cells_of(two), (Cells{{"", ""}, {"a", "b"}}));
    EXPECT_EQ(two.addRow().getColumnCount(), 2);

    // rows added before the table had columns keep their (missing) cells
    Table late;
    late.addRow();
    late.addRow(std::vector<std::string>{"x", "y"});
    EXPECT_EQ(velumo_test::cells_of(late), (Cells{{}, {"x", "y"}}));
}

TEST(TableRows, InsertAndRemove) {
    Table table("1\n2\n", "");
    table.insertRow(0, std::vector<std::string>{"0", "dropped"});
    // Insertion takes 0 up to and including the row count, so 3 appends after the three rows
    // present by now. In the call before, "dropped" is lost because the table has one column.
    table.insertRow(3, std::vector<std::string>{"3"});
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"0"}, {"1"}, {"2"}, {"3"}}));
    // Inserting shifts rows, and each must still point at this table afterwards.
    for (const TableRow& row : table.getRows()) EXPECT_EQ(row.getTable(), &table);
    {
        velumo_test::LogCapture log;
        // Four rows make 4 the last index accepted, so 5 is the first one refused.
        table.insertRow(5, std::vector<std::string>{"x"});
        table.insertRow(-1, std::vector<std::string>{"x"});
        EXPECT_EQ(log.warnings().size(), 2u);
        EXPECT_TRUE(log.contains("'insertRow' :: index 5 out of range"));
        EXPECT_TRUE(log.contains("'insertRow' :: index -1 out of range"));
    }
    table.removeRow(1);
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"0"}, {"2"}, {"3"}}));
    velumo_test::LogCapture log;
    // Removal needs an existing row, so with three rows 3 is refused here although insertRow()
    // would take it.
    table.removeRow(3);
    EXPECT_TRUE(log.contains("Table::removeRow() row index 3 out of range (rows=3)"));
    EXPECT_EQ(table.getRowCount(), 3);

    Table no_columns;
    // Unlike addRow(), insertRow() gives a table without columns no width: the row arrives with no
    // cells and the value is lost.
    no_columns.insertRow(0, std::vector<std::string>{"a"});
    EXPECT_EQ(no_columns.getColumnCount(), 0);
    EXPECT_EQ(velumo_test::cells_of(no_columns), (Cells{{}}));
}

TEST(TableCells, MissingValueRule) {
    velumo_test::LogCapture log;  // the bad-row case warns
    // The text gives rows 0 to 2: the missing string, two empty cells, and abc beside 7. Row 5 in
    // the cases does not exist.
    Table table("n,s\nNA,NA\n,\nabc,7\n", "header");
    table.setMissingString("NA");
    // Each type gets a different number, so a getter that returned another type's missing value
    // would be noticed.
    table.setMissingInt(-1);
    table.setMissingLong(-2);
    table.setMissingFloat(-3.0f);
    table.setMissingDouble(-4.0);
    struct Case {
        int         row;
        std::string string;
        int32_t     as_int;
        int64_t     as_long;
        float       as_float;
        double      as_double;
    };
    const std::vector<Case> cases = {
        {0, "NA", -1, -2, -3.0f, -4.0},   // the missing string: missing numbers, text kept
        {1, "NA", -1, -2, -3.0f, -4.0},   // empty: the missing value for every type
        {2, "abc", 0, 0, 0.0f, 0.0},      // does not convert: 0, not the missing value
        {5, "NA", -1, -2, -3.0f, -4.0},   // bad row
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.getString(c.row, 0), c.string) << c.row;
        EXPECT_EQ(table.getInt(c.row, 0), c.as_int) << c.row;
        // Reads by title are mixed with reads by index so that both kinds of overload follow the
        // rule.
        EXPECT_EQ(table.getLong(c.row, "n"), c.as_long) << c.row;
        EXPECT_EQ(table.getFloat(c.row, 0), c.as_float) << c.row;
        EXPECT_EQ(table.getDouble(c.row, "n"), c.as_double) << c.row;
    }
    EXPECT_EQ(table.getInt(2, "s"), 7);
}

TEST(TableCells, ReadWarnings) {
    Table table("1,2,3\n", "");
    table.setMissingInt(-9);
    struct Case {
        std::function<void()>    read;
        std::vector<std::string> warnings;
    };
    // The warning names the place where the check failed. A bad column is reported by
    // TableRow::getString() even for getInt(), as the number is read through the text, while a bad
    // row is reported under the name of the Table method called.
    const std::vector<Case> cases = {
        {[&] { EXPECT_EQ(table.getInt(0, 5), -9); }, {"TableRow::getString() column index 5 out of range (size=3)"}},
        {[&] { EXPECT_EQ(table.getString(0, -1), ""); }, {"TableRow::getString() column index -1 out of range (size=3)"}},
        {[&] { EXPECT_EQ(table.getDouble(1, 0), 0.0); }, {"Table::getDouble() row index 1 out of range (rows=1)"}},
        {[&] { EXPECT_EQ(table.getString(-1, 0), ""); }, {"Table::getString() row index -1 out of range (rows=1)"}},
        // an unknown title in a read is silent, even on a bad row
        {[&] { EXPECT_EQ(table.getInt(7, "nope"), -9); }, {}},
        {[&] { EXPECT_EQ(table.getString(7, "nope"), ""); }, {}},
    };
    for (const Case& c : cases) {
        velumo_test::LogCapture log;
        c.read();
        // The count is exact, so an empty list demands that no warning was given at all.
        ASSERT_EQ(log.warnings().size(), c.warnings.size());
        for (const std::string& warning : c.warnings) EXPECT_TRUE(log.contains(warning)) << warning;
    }
}

TEST(TableCells, WritesAndTheirWarnings) {
    Table table("a,b\n1,2\n", "header");
    table.setInt(0, 0, -42);
    // This is 2^53 + 1, which a double cannot hold, so the exact digits show that the value is not
    // passed through one.
    table.setLong(0, "b", 9007199254740993);
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"-42", "9007199254740993"}}));
    table.setFloat(0, "a", 0.5f);
    table.setDouble(0, 1, 0.25);
    table.setString(0, "a", "s");
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"s", "0.25"}}));

    struct Case {
        std::function<void()> write;
        std::string           warning;
    };
    // A prefix of Table marks a bad row and TableRow a bad column or title. Each refused write
    // must give exactly one warning.
    const std::vector<Case> cases = {
        {[&] { table.setInt(1, 0, 1); }, "Table::setInt() row index 1 out of range (rows=1)"},
        {[&] { table.setLong(0, 2, 1); }, "TableRow::setLong() column index 2 out of range (size=2)"},
        {[&] { table.setFloat(0, "zz", 1); }, "TableRow::setFloat() column 'zz' not found"},
        {[&] { table.setDouble(-1, "a", 1); }, "Table::setDouble() row index -1 out of range (rows=1)"},
        // an unknown title on a bad row: only the row warning
        {[&] { table.setInt(4, "zz", 1); }, "Table::setInt() row index 4 out of range (rows=1)"},
        {[&] { table.setString(0, "zz", "x"); }, "TableRow::setString() column 'zz' not found"},
    };
    for (const Case& c : cases) {
        velumo_test::LogCapture log;
        c.write();
        ASSERT_EQ(log.warnings().size(), 1u) << c.warning;
        EXPECT_TRUE(log.contains(c.warning)) << log.warnings().front();
    }
    // None of the refused writes may have touched a cell.
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"s", "0.25"}}));
}

// Runs print() under a capture of its own and returns the console lines from after the tag on. The
// tag is 17 characters long, which is what tag + 17 skips; a line without it is kept whole.
std::vector<std::string> printed(const Table& table) {
    velumo_test::LogCapture log;
    table.print();
    std::vector<std::string> lines;
    for (const std::string& line : log.console()) {
        const size_t tag = line.find("VELUMO.CONSOLE : ");
        lines.push_back(tag == std::string::npos ? line : line.substr(tag + 17));
    }
    return lines;
}

TEST(TablePrint, DrawsAGrid) {
    Table table;
    // A column is as wide as its longest title or cell. 123 makes the first 3 wide and bb makes
    // the second 2 wide; with a space on each side the rules have 5 and 4 dashes.
    table.setColumnTitles({"a", "bb"});
    table.addRow(std::vector<std::string>{"123", ""});
    EXPECT_EQ(printed(table), (std::vector<std::string>{"+-----+----+", "| a   | bb |", "+-----+----+",
                                                         "| 123 |    |", "+-----+----+"}));

    // Without titles there is neither a heading line nor a rule beneath one.
    Table plain("x,yz\n", "");
    plain.addRow(TableRow());  // shorter than the table: printed as empty cells
    EXPECT_EQ(printed(plain), (std::vector<std::string>{"+---+----+", "| x | yz |", "|   |    |", "+---+----+"}));

    Table no_columns;
    // With no columns each line shrinks to its left border: a rule, one row, a rule.
    no_columns.addRow();
    EXPECT_EQ(printed(no_columns), (std::vector<std::string>{"+", "|", "+"}));
}

} // namespace
