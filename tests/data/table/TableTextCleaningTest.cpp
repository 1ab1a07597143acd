// trim, plain replace and token removal over the whole table, a column index
// and a column title.
#include <gtest/gtest.h>

#include "TableComparison.h"
#include "support/LogCapture.h"
#include "support/TextJoin.h"
#include "velumo/data/table/Table.h"

namespace {

using velumo::Table;
using velumo_test::cells_of;
using velumo_test::joined;
using velumo_test::table_of;
using Cells = std::vector<std::vector<std::string>>;

// edit gets the table and a column index; before and after are the text of the single cell around
// that call.
struct EditCase {
    const char*                       name;
    std::string                       before;
    std::function<void(Table&, int)> edit;
    std::string                       after;
};

// Every edit on a one-cell column, through the index form; the whole-table
// and title forms are checked to agree with it below.
const std::vector<EditCase> kEdits = {
    {"trim_ends", "  a b \r\n", [](Table& t, int c) { t.trim(c); }, "a b"},
    {"trim_blanks_only", " \t \t", [](Table& t, int c) { t.trim(c); }, ""},
    {"trim_keeps_vt_ff", "\v a \f", [](Table& t, int c) { t.trim(c); }, "\v a \f"},
    {"remove_tokens", "a,b;c", [](Table& t, int c) { t.removeTokens(",;", c); }, "abc"},
    {"remove_no_tokens", "a,b", [](Table& t, int c) { t.removeTokens("", c); }, "a,b"},
    {"remove_utf8_bytes", "\xc3\xa9\xc3\xa0", [](Table& t, int c) { t.removeTokens("\xc3\xa9", c); }, "\xa0"},
    {"replace_not_again", "aa", [](Table& t, int c) { t.replace("a", "aa", c); }, "aaaa"},
    {"replace_empty_find", "abc", [](Table& t, int c) { t.replace("", "x", c); }, "abc"},
    {"replace_no_overlap", "aaa", [](Table& t, int c) { t.replace("aa", "b", c); }, "ba"},
    {"replace_groups", "ab-cd", [](Table& t, int c) { t.replaceAll("(\\w+)-(\\w+)", "$2 $1", c); }, "cd ab"},
    {"replace_empty_matches", "ab", [](Table& t, int c) { t.replaceAll("x*", "-", c); }, "-a-b-"},
    {"replace_whole_and_dollar", "a1", [](Table& t, int c) { t.replaceAll("\\d", "[$&$$]", c); }, "a[1$]"},
};

// Matches are found from left to right and replaced text is not searched again: "aaa" with "aa" to
// "b" gives "ba". The pattern x* matches the empty text before each letter of "ab" and at its end,
// hence "-a-b-". Tokens are single bytes: removing \xc3 and \xa9 from \xc3\xa9\xc3\xa0 leaves
// \xa0.
TEST(TableTextCleaning, EditsOfOneCell) {
    for (const EditCase& edit : kEdits) {
        Table                   table = table_of({"v"}, {{edit.before}});
        velumo_test::LogCapture log;
        edit.edit(table, 0);
        EXPECT_EQ(table.getString(0, 0), edit.after) << edit.name;
        // Edits that change nothing, such as an empty search text, must also stay silent.
        EXPECT_TRUE(log.problems().empty()) << edit.name;
    }
}

TEST(TableTextCleaning, WholeTableAndTitleFormsReachTheirCells) {
    // The second row is one cell short; the whole-table form edits the cells a row has and adds
    // none.
    Table all = table_of({"a", "b"}, {{" 1 ", " 2 "}, {" 3 "}});
    all.trim();
    EXPECT_EQ(cells_of(all), (Cells{{"1", "2"}, {"3"}}));

    Table one = table_of({"a", "b"}, {{"x,y", "x,y"}});
    // Column b becomes "xy" while a keeps its comma; the next two calls turn a from "x,y" into
    // "z,y" and then "z,Y".
    one.removeTokens(",", "b");
    one.replace("x", "z", "a");
    one.replaceAll("y", "Y", "a");
    EXPECT_EQ(cells_of(one), (Cells{{"z,Y", "xy"}}));
    one.replace("z", "_");
    one.removeTokens("Y");
    // The anchor holds for each cell by itself, so "xy" becomes "<y" although it is not the first
    // cell of the row.
    one.replaceAll("^x", "<");
    EXPECT_EQ(cells_of(one), (Cells{{"_,", "<y"}}));
}

TEST(TableTextCleaning, UnknownTitleWarnsAndChangesNothing) {
    // Each of the four edits would change this cell if it ran, so an unchanged table shows that
    // all of them stopped at the unknown title.
    const Cells cells = {{" a "}};
    Table       table = table_of({"v"}, cells);
    velumo_test::LogCapture log;
    table.trim("zz");
    table.replace("a", "b", "zz");
    table.removeTokens("a", "zz");
    table.replaceAll("a", "b", "zz");
    EXPECT_EQ(cells_of(table), cells);
    EXPECT_EQ(log.warnings().size(), 4u);
    for (const char* name : {"trim", "replace", "removeTokens", "replaceAll"}) {
        EXPECT_TRUE(log.contains(joined("'", name, "' :: column 'zz' not found"))) << name;
    }
}

TEST(TableTextCleaning, BadIndexWarnsTwicePerRowAndChangesNothing) {
    const Cells cells = {{"a"}, {"b"}};
    for (const auto& edit : std::vector<std::function<void(Table&)>>{
             [](Table& t) { t.trim(3); }, [](Table& t) { t.replaceAll("x*", "-", 3); }}) {
        Table                   table = table_of({"v"}, cells);
        velumo_test::LogCapture log;
        // Each edit reads the cell and writes it back, and both steps warn: 2 rows times 2
        // warnings make the 4 below. The row is not widened to reach column 3.
        edit(table);
        EXPECT_EQ(cells_of(table), cells);
        EXPECT_EQ(log.warnings().size(), 4u);
        EXPECT_TRUE(log.contains("TableRow::getString() column index 3 out of range (size=1)"));
        EXPECT_TRUE(log.contains("TableRow::setString() column index 3 out of range (size=1)"));
    }
}

} // namespace
