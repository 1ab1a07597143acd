// Typed reads and writes of single cells through TableRow, by index and by
// title, with their warnings.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

#include "support/LogCapture.h"
#include "velumo/data/table/Table.h"

namespace {

using velumo::Table;
using velumo::TableRow;

// A one-row table whose single cell holds `text`.
Table cell(const std::string& text) {
    // The text goes in as a finished cell and is not parsed, so "1,5" stays one cell instead of
    // being split at the comma.
    Table table;
    table.addColumn("c");
    table.addRow(std::vector<std::string>{text});
    return table;
}

// One cell text and what each of the four numeric getters must return for it.
struct ReadCase {
    std::string text;
    int32_t     as_int;
    int64_t     as_long;
    float       as_float;
    double      as_double;
};

TEST(TableRowRead, ConvertsLeadingNumbersAndGivesZeroOtherwise) {
    // Integer reads take the leading digits and stop at the first other character, so "1e39" gives
    // 1 and "0x1A" gives 0, while float and double reads accept exponents and hex ("0x1p4" is 1 ×
    // 2^4 = 16). A value too large for the type gives 0 and is not clamped: 99999999999 is above
    // 2147483647, so getInt() returns 0 while getLong() returns it in full. A float read also
    // gives 0 for 1e39 and 1e-60, which a double can hold.
    const double inf = std::numeric_limits<double>::infinity();
    // clang-format off
    const std::vector<ReadCase> cases = {
        {"42",          42,  42,          42.0f,  42.0},
        {"",            0,   0,           0.0f,   0.0},
        {"x",           0,   0,           0.0f,   0.0},
        {" 7",          7,   7,           7.0f,   7.0},
        {"3.9",         3,   3,           3.9f,   3.9},
        {"12abc",       12,  12,          12.0f,  12.0},
        {"99999999999", 0,   99999999999, 99999999999.0f, 99999999999.0},
        {"2147483647",  2147483647, 2147483647, 2147483647.0f, 2147483647.0},
        {"-2147483649", 0,   -2147483649, -2147483649.0f, -2147483649.0},
        {"99999999999999999999", 0, 0,    1e20f,  1e20},
        {"-0",          0,   0,           -0.0f,  -0.0},
        {"+5",          5,   5,           5.0f,   5.0},
        {"0x1A",        0,   0,           26.0f,  26.0},
        {"1,5",         1,   1,           1.0f,   1.0},
        {"1e39",        1,   1,           0.0f,   1e39},
        {"1e-60",       1,   1,           0.0f,   1e-60},
        {"1e309",       1,   1,           0.0f,   0.0},
        {"0x1p4",       0,   0,           16.0f,  16.0},
        {"inf",         0,   0,           INFINITY, inf},
    };
    // clang-format on
    for (const ReadCase& c : cases) {
        // A new capture for each case ties any message to the cell text that caused it.
        velumo_test::LogCapture log;
        Table                   table = cell(c.text);
        TableRow&               row   = table.getRow(0);
        EXPECT_EQ(row.getInt(0), c.as_int) << "'" << c.text << "'";
        EXPECT_EQ(row.getLong(0), c.as_long) << "'" << c.text << "'";
        // -0.0 equals 0.0 in this comparison, so the "-0" case does not check the sign.
        EXPECT_EQ(row.getFloat(0), c.as_float) << "'" << c.text << "'";
        EXPECT_EQ(row.getDouble(0), c.as_double) << "'" << c.text << "'";
        EXPECT_EQ(row.getString(0), c.text);
        EXPECT_TRUE(log.problems().empty()) << "a cell that does not convert is silent";
    }
    // NaN is not equal to itself, so it cannot be a row of the table above and needs isnan().
    EXPECT_TRUE(std::isnan(cell("nan").getRow(0).getFloat(0)));
}

TEST(TableRowRead, IgnoresTheProcessLocale) {
    // a locale with a decimal comma must not turn "2.5" into 2
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale() call may overwrite the string the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // When setlocale() fails it leaves the locale unchanged, so skipping here needs no restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    Table table = cell("2.5");
    EXPECT_EQ(table.getDouble(0, 0), 2.5);
    // The write is checked too: formatting that followed the locale would store "0,25".
    table.setDouble(0, 0, 0.25);
    EXPECT_EQ(table.getString(0, 0), "0.25");
    // The locale belongs to the whole process. The checks above are EXPECTs, which do not leave
    // the test on failure, so this line is still reached.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TableRowWrite, StoresDecimalText) {
    Table     table = cell("");
    TableRow& row   = table.getRow(0);
    // A write to run and the exact text the cell must hold afterwards.
    struct Case {
        std::function<void()> write;
        std::string           stored;
    };
    // Floats are written with up to nine significant digits and doubles with up to 17, enough to
    // read the same value back, so 0.1f is stored as "0.100000001" while 3.0f is just "3".
    // -9007199254740993 is -(2^53 + 1), which a double cannot hold, so setLong() must not convert
    // through one.
    const std::vector<Case> cases = {
        {[&] { row.setFloat(0, 0.1f); }, "0.100000001"},
        {[&] { row.setFloat(0, 3.0f); }, "3"},
        {[&] { row.setFloat(0, 1e20f); }, "1.00000002e+20"},
        {[&] { row.setDouble(0, 0.1); }, "0.10000000000000001"},
        {[&] { row.setDouble(0, 2.5); }, "2.5"},
        {[&] { row.setInt(0, -7); }, "-7"},
        {[&] { row.setLong(0, -9007199254740993); }, "-9007199254740993"},
        {[&] { row.setString(0, " a,b "); }, " a,b "},
        {[&] { row.setInt("c", 12); }, "12"},
    };
    // All cases write to the same cell, each replacing the text of the one before.
    for (const Case& c : cases) {
        c.write();
        EXPECT_EQ(row.getString(0), c.stored);
    }
    // what a float or double setter writes reads back as the same value
    row.setFloat(0, 1.0f / 3.0f);
    // One third has no exact binary or decimal form, so exact equality holds only if enough digits
    // were stored.
    EXPECT_EQ(row.getFloat(0), 1.0f / 3.0f);
    row.setDouble(0, 1.0 / 3.0);
    EXPECT_EQ(row.getDouble(0), 1.0 / 3.0);
}

TEST(TableRowIndex, OutOfRangeWarnsWithIndexAndSize) {
    Table     table("1,2,3\n", "");
    TableRow& row = table.getRow(0);
    // The call carries its own check of the returned value; the loop below checks only the log.
    struct Case {
        std::function<void()> call;
        std::string           message;
    };
    // The row has three cells, so 3 is the first index past the end. Negative indexes must be
    // caught as well, and the number is reported as it was passed. Reads return zero or an empty
    // string.
    const std::vector<Case> cases = {
        {[&] { EXPECT_EQ(row.getInt(-1), 0); }, "TableRow::getInt() column index -1 out of range (size=3)"},
        {[&] { EXPECT_EQ(row.getLong(3), 0); }, "TableRow::getLong() column index 3 out of range (size=3)"},
        {[&] { EXPECT_EQ(row.getFloat(3), 0.0f); }, "TableRow::getFloat() column index 3 out of range (size=3)"},
        {[&] { EXPECT_EQ(row.getDouble(9), 0.0); }, "TableRow::getDouble() column index 9 out of range (size=3)"},
        {[&] { EXPECT_EQ(row.getString(3), ""); }, "TableRow::getString() column index 3 out of range (size=3)"},
        {[&] { row.setString(3, "x"); }, "TableRow::setString() column index 3 out of range (size=3)"},
        {[&] { row.setInt(-2, 1); }, "TableRow::setInt() column index -2 out of range (size=3)"},
        {[&] { row.setLong(3, 1); }, "TableRow::setLong() column index 3 out of range (size=3)"},
        {[&] { row.setFloat(3, 1); }, "TableRow::setFloat() column index 3 out of range (size=3)"},
        {[&] { row.setDouble(3, 1); }, "TableRow::setDouble() column index 3 out of range (size=3)"},
    };
    for (const Case& c : cases) {
        velumo_test::LogCapture log;
        c.call();
        // Exactly one warning is allowed, and the ASSERT also protects front() below from an empty
        // list.
        ASSERT_EQ(log.warnings().size(), 1u) << c.message;
        EXPECT_TRUE(log.contains(c.message)) << log.warnings().front();
    }
    // Joining the three cells shows in one comparison that none of the refused writes changed a
    // neighbouring cell.
    EXPECT_EQ(row.getString(0) + row.getString(1) + row.getString(2), "123");
}

TEST(TableRowTitle, FindsExactTitlesThroughItsTable) {
    Table table("a,b\n1,2\n", "header");
    TableRow& row = table.getRow(0);
    EXPECT_EQ(row.getString("b"), "2");
    EXPECT_EQ(row.getInt("a"), 1);

    struct Case {
        std::function<void()> call;
        std::string           message;
    };
    // Titles must match exactly, so "B" does not find "b". A title that is not found gives its own
    // message and no index warning on top, which the count of one in the loop checks.
    const std::vector<Case> cases = {
        {[&] { EXPECT_EQ(row.getString("B"), ""); }, "TableRow::getString() column 'B' not found"},
        {[&] { EXPECT_EQ(row.getInt("x"), 0); }, "TableRow::getInt() column 'x' not found"},
        {[&] { EXPECT_EQ(row.getLong("x"), 0); }, "TableRow::getLong() column 'x' not found"},
        {[&] { EXPECT_EQ(row.getFloat("x"), 0.0f); }, "TableRow::getFloat() column 'x' not found"},
        {[&] { EXPECT_EQ(row.getDouble("x"), 0.0); }, "TableRow::getDouble() column 'x' not found"},
        {[&] { row.setString("x", "9"); }, "TableRow::setString() column 'x' not found"},
        {[&] { row.setInt("x", 9); }, "TableRow::setInt() column 'x' not found"},
        {[&] { row.setLong("x", 9); }, "TableRow::setLong() column 'x' not found"},
        {[&] { row.setFloat("x", 9); }, "TableRow::setFloat() column 'x' not found"},
        {[&] { row.setDouble("x", 9); }, "TableRow::setDouble() column 'x' not found"},
    };
    for (const Case& c : cases) {
        velumo_test::LogCapture log;
        c.call();
        ASSERT_EQ(log.warnings().size(), 1u) << c.message;
        EXPECT_TRUE(log.contains(c.message)) << log.warnings().front();
    }
    // The setters with an unknown title must not have added a column or written to an existing
    // one: cells "1" and "2" are unchanged.
    EXPECT_EQ(table.getString(0, 0) + table.getString(0, 1), "12");
}

TEST(TableRowTitle, FreeRowsFindNoTitle) {
    velumo_test::LogCapture log;
    // Without a table there are no titles to search, so each lookup fails. The typed read then
    // behaves as it does for an unknown title: it returns 0 and warns.
    TableRow                row;
    EXPECT_EQ(row.getColumnIndex("a"), -1);
    EXPECT_EQ(row.getInt("a"), 0);
    EXPECT_TRUE(log.contains("TableRow::getInt() column 'a' not found"));
}

TEST(TableRowTitle, TitleBeyondAShortRowGivesTheIndexWarning) {
    Table table;
    table.addRow(TableRow());  // no columns yet: a row without cells
    table.addRow(std::vector<std::string>{"x", "y"});
    // Neither the two-cell row nor this title widens the first row, which stays at zero cells. "b"
    // is therefore found at index 1, but row 0 has no such cell, and the index warning is the one
    // that applies.
    table.setColumnTitle(1, "b");
    velumo_test::LogCapture log;
    EXPECT_EQ(table.getRow(0).getString("b"), "");
    EXPECT_TRUE(log.contains("TableRow::getString() column index 1 out of range (size=0)"));
    EXPECT_FALSE(log.contains("not found"));
}

TEST(TableRowWrite, WritesThroughAStoredRowChangeTheTable) {
    Table table("a,b\n1,2\n", "header");
    // getRow() gives access to the stored row itself, so the write shows in later reads by index
    // and by title. A getRow() that returned a copy would lose it.
    table.getRow(0).setInt("b", 5);
    EXPECT_EQ(table.getRow(0).getString(1), "5");
    EXPECT_EQ(table.getInt(0, "b"), 5);
}

} // namespace
