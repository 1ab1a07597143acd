// Column structure: titles, column count, types by index, title, name or
// dictionary, insertion and removal, keeping titles, types and cells aligned.
#include <gtest/gtest.h>

#include <functional>

#include "TableComparison.h"
#include "support/LogCapture.h"
#include "velumo/data/table/Table.h"

namespace {

using velumo::Table;
using velumo::TableRow;
using Cells = std::vector<std::vector<std::string>>;

// Builds small tables, changes their columns and checks that titles, types and cells still line
// up. two_by_two() gives a fresh table titled a and b with two rows, so tests share no state, and
// expect_aligned() is called after changes that could break the match between the parts. Calls
// that should be refused run under a LogCapture, and the table is then looked at again. Steps
// inside a test build on what the earlier ones left, so their order matters.
Table two_by_two() { return Table("a,b\n1,2\n3,4\n", "header"); }

// There must be one type per title, and each row must point at this very object: the check
// compares addresses, so a pointer to another table with equal contents fails.
void expect_aligned(const Table& table) {
    EXPECT_EQ(table.getColumnTypes().size(), table.getColumnTitles().size());
    for (const TableRow& row : table.getRows()) EXPECT_EQ(row.getTable(), &table);
}

TEST(TableColumns, SetColumnTitles) {
    Table table("1,2\n3,4\n", "");
    // Three titles on two columns widen the table. The new column is STRING, and the rows already
    // there get an empty cell for it.
    table.setColumnTitles({"x", "y", "z"});
    EXPECT_EQ(table.getColumnTitles(), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(table.getColumnType(2), Table::STRING);
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"1", "2", ""}, {"3", "4", ""}}));
    EXPECT_TRUE(table.hasHeader());
    expect_aligned(table);

    table.clearColumnTitles();
    // Fewer titles do not narrow the table: the columns without one stay, with the empty titles
    // left by the clear.
    table.setColumnTitles({"only"});
    EXPECT_EQ(table.getColumnTitles(), (std::vector<std::string>{"only", "", ""}));
    EXPECT_TRUE(table.hasHeader());

    Table untitled(",\n", "");
    // Even an empty list counts as setting titles and turns the header on.
    untitled.setColumnTitles({});
    EXPECT_TRUE(untitled.hasHeader());
}

TEST(TableColumns, SetColumnTitle) {
    Table table("1,2\n", "");
    table.setColumnTitle(1, "b");
    EXPECT_EQ(table.getColumnTitles(), (std::vector<std::string>{"", "b"}));
    EXPECT_TRUE(table.hasHeader());
    velumo_test::LogCapture log;
    // Unlike setColumnTitles(), this refuses a title past the last column instead of widening the
    // table.
    table.setColumnTitle(2, "c");
    EXPECT_TRUE(log.contains("'setColumnTitle' :: index 2 out of range"));
    EXPECT_EQ(table.getColumnCount(), 2);
}

TEST(TableColumns, SetColumnCount) {
    Table table = two_by_two();
    table.addRow(TableRow());  // a short row is brought to the count too
    table.setColumnCount(3);
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"1", "2", ""}, {"3", "4", ""}, {"", "", ""}}));
    expect_aligned(table);
    // Drops the cells and columns but keeps the three rows and the header flag.
    table.setColumnCount(0);
    EXPECT_EQ(table.getColumnCount(), 0);
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{}, {}, {}}));
    EXPECT_TRUE(table.hasHeader());
    velumo_test::LogCapture log;
    // A negative count passes without a warning and leaves the rows in place.
    table.setColumnCount(-1);
    EXPECT_TRUE(log.problems().empty());
    EXPECT_EQ(table.getRowCount(), 3);
}

TEST(TableColumns, SetColumnType) {
    Table table = two_by_two();
    struct Case {
        std::function<void()> set;
        std::vector<int>      types;
        std::string           warning;
    };
    // Each types list is the state after all cases so far, so the 7 stored in the fourth line's
    // predecessor stays to the end. A number is kept as given, even one that no type name was used
    // for. Titles must match in case, so A does not find a, and a refused call leaves both types
    // alone.
    const std::vector<Case> cases = {
        {[&] { table.setColumnType(0, "Integer"); }, {1, 0}, ""},
        {[&] { table.setColumnType(0, "text"); }, {0, 0}, ""},
        {[&] { table.setColumnType(0, 7); }, {7, 0}, ""},
        {[&] { table.setColumnType("b", Table::DOUBLE); }, {7, 4}, ""},
        {[&] { table.setColumnType("b", "long"); }, {7, 2}, ""},
        {[&] { table.setColumnType("zz", "float"); }, {7, 2}, "'setColumnType' :: column 'zz' not found"},
        {[&] { table.setColumnType("A", 1); }, {7, 2}, "'setColumnType' :: column 'A' not found"},
        {[&] { table.setColumnType(2, Table::INT); }, {7, 2}, "'setColumnType' :: index 2 out of range"},
        {[&] { table.setColumnType(-1, "int"); }, {7, 2}, "'setColumnType' :: index -1 out of range"},
    };
    for (const Case& c : cases) {
        velumo_test::LogCapture log;
        c.set();
        EXPECT_EQ(table.getColumnTypes(), c.types);
        if (c.warning.empty()) {
            EXPECT_TRUE(log.problems().empty());
        } else {
            EXPECT_EQ(log.warnings().size(), 1u);
            EXPECT_TRUE(log.contains(c.warning)) << c.warning;
        }
    }
}

TEST(TableColumns, SetColumnTypesFromDictionary) {
    Table table("a,b,c\n", "header");
    const Table dictionary("a,int\nzz,double\nc,float\nc,Double\n", "");
    velumo_test::LogCapture log;
    // The rows are applied from top to bottom: c becomes float, then Double, and the later one
    // stands. zz is no column and is passed over silently, and b, which is not listed, stays
    // STRING.
    table.setColumnTypes(dictionary);
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{Table::INT, Table::STRING, Table::DOUBLE}));
    EXPECT_TRUE(log.problems().empty());

    Table narrow("a\n", "");
    table.setColumnTypes(narrow);  // one column: no type names to read
    // Still the INT set from the first dictionary.
    EXPECT_EQ(table.getColumnType(0), Table::INT);
}

TEST(TableColumns, InsertColumn) {
    Table table = two_by_two();
    // Gives b a type of its own, so the insert before it must carry that type from index 1 to 2.
    table.setColumnType(1, Table::INT);
    table.insertColumn(0, "id", Table::LONG);
    EXPECT_EQ(table.getColumnTitles(), (std::vector<std::string>{"id", "a", "b"}));
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{Table::LONG, Table::STRING, Table::INT}));
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"", "1", "2"}, {"", "3", "4"}}));
    // An index equal to the column count appends. The table then has four columns, so 5 is refused
    // below.
    table.insertColumn(3);
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"", "1", "2", ""}, {"", "3", "4", ""}}));
    // Reading by title shows that the lookup follows b to its new index 2.
    EXPECT_EQ(table.getInt(1, "b"), 4);
    expect_aligned(table);

    velumo_test::LogCapture log;
    table.insertColumn(5, "x");
    table.insertColumn(-1);
    EXPECT_TRUE(log.contains("'insertColumn' :: index 5 out of range"));
    EXPECT_TRUE(log.contains("'insertColumn' :: index -1 out of range"));
    EXPECT_EQ(table.getColumnCount(), 4);
}

TEST(TableColumns, InsertColumnSetsTheHeaderOnlyForATitle) {
    Table table("1\n", "");
    table.insertColumn(0);
    EXPECT_FALSE(table.hasHeader());
    table.insertColumn(0, "id");
    EXPECT_TRUE(table.hasHeader());
}

TEST(TableColumns, RemoveColumn) {
    Table table = two_by_two();
    // With b alone set to FLOAT, the type left after the removal shows whether the right entry was
    // taken out.
    table.setColumnType(1, Table::FLOAT);
    table.removeColumn(0);
    EXPECT_EQ(table.getColumnTitles(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(table.getColumnTypes(), (std::vector<int>{Table::FLOAT}));
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"2"}, {"4"}}));
    expect_aligned(table);

    velumo_test::LogCapture log;
    // One column is left, so index 1 is just out of range, and the title a went with its column.
    table.removeColumn(1);
    table.removeColumn("a");
    EXPECT_TRUE(log.contains("'removeColumn' :: index 1 out of range"));
    EXPECT_TRUE(log.contains("'removeColumn' :: column 'a' not found"));
    // Removing the last column keeps the header flag, as setColumnCount(0) does.
    table.removeColumn("b");
    EXPECT_EQ(table.getColumnCount(), 0);
    EXPECT_TRUE(table.hasHeader());
}

// Rows shorter than the table arise when addRow with values gives a table
// without columns its first columns. Cells must stay under their titles.
TEST(TableColumns, ShortRowsStayAlignedWithTheirTitles) {
    Table table;
    table.addRow(std::vector<std::string>{});  // no columns yet: no cells
    table.addRow(std::vector<std::string>{"a", "b", "c"});
    // Placed directly in the row vector, so the table does not bring it to the full width of
    // three.
    table.getRows().push_back(TableRow(&table, 1));  // a row holding just column 0
    table.getRows().back().setString(0, "p");

    // Rows 0 and 2 have no cell at index 2, so just the full row loses one and the short rows stay
    // short.
    table.removeColumn(2);
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{}, {"a", "b"}, {"p"}}));
    // Short rows are filled up with empty cells, so p stays under column 0 and the new column is
    // at index 2 in each row. The rows now have equal width, and the next removal takes one cell
    // from each.
    table.insertColumn(2, "new");
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"", "", ""}, {"a", "b", ""}, {"p", "", ""}}));
    table.removeColumn(0);
    EXPECT_EQ(velumo_test::cells_of(table), (Cells{{"", ""}, {"b", ""}, {"", ""}}));
    expect_aligned(table);
}

} // namespace
