// Tallies, ranks, dictionaries and row maps of table columns.
#include <gtest/gtest.h>

#include <map>

#include "TableComparison.h"
#include "support/LogCapture.h"
#include "velumo/data/table/Table.h"

namespace {

using velumo::Table;
using velumo::TableRow;
using velumo_test::table_of;

// unordered maps print in no fixed order; compare them as ordered ones
template <typename T>
std::map<std::string, T> sorted(const std::unordered_map<std::string, T>& map) {
    return {map.begin(), map.end()};
}

TEST(TableTallies, CountsEachValue) {
    EXPECT_EQ(sorted(table_of({"v"}, {{"x"}, {"y"}, {"x"}}).getTally(0)), (std::map<std::string, int32_t>{{"x", 2}, {"y", 1}}));
    Table blanks = table_of({"v"}, {{""}, {""}});
    EXPECT_EQ(sorted(blanks.getTally("v")), (std::map<std::string, int32_t>{{"", 2}}));
    // The substitute is applied when cells are read, not when rows are added, so the same two
    // blanks move from "" to "NA".
    blanks.setMissingString("NA");
    EXPECT_EQ(sorted(blanks.getTally("v")), (std::map<std::string, int32_t>{{"NA", 2}}));
}

TEST(TableTallies, OrderRanksDistinctValuesByBytes) {
    using Ranks = std::map<std::string, int32_t>;
    // Ranks start at 0 and count distinct values: the second "b" takes no rank of its own, and
    // "ab" follows its prefix "a".
    EXPECT_EQ(sorted(table_of({"v"}, {{"b"}, {"a"}, {"b"}, {"ab"}}).getOrder(0)), (Ranks{{"a", 0}, {"ab", 1}, {"b", 2}}));
    EXPECT_EQ(sorted(table_of({"v"}, {{"a"}, {"B"}, {"9"}, {"10"}}).getOrder("v")),
              (Ranks{{"10", 0}, {"9", 1}, {"B", 2}, {"a", 3}}));
    EXPECT_EQ(sorted(table_of({"v"}, {{"s"}, {"s"}}).getOrder(0)), (Ranks{{"s", 0}}));
    EXPECT_TRUE(table_of({"v"}, {}).getOrder(0).empty());
}

TEST(TableTallies, DictionariesKeepTheLastRowsValue) {
    // Key "k" occurs twice, so its second row must win. The last row has an empty key, which is
    // stored under the missing string "NA".
    Table table = table_of({"k", "v"}, {{"k", "1"}, {"k", "2"}, {"bad", "abc"}, {"none", ""}, {"", "5.5"}});
    table.setMissingInt(-1);
    table.setMissingFloat(-2.0f);
    table.setMissingString("NA");
    // As ints, "abc" does not convert and gives 0, the empty value gives the missing -1, and "5.5"
    // is cut to 5.
    EXPECT_EQ(sorted(table.getIntDict(0, 1)),
              (std::map<std::string, int32_t>{{"k", 2}, {"bad", 0}, {"none", -1}, {"NA", 5}}));
    EXPECT_EQ(sorted(table.getFloatDict("k", "v")),
              (std::map<std::string, float>{{"k", 2.0f}, {"bad", 0.0f}, {"none", -2.0f}, {"NA", 5.5f}}));
    EXPECT_EQ(sorted(table.getStringDict(0, 1)),
              (std::map<std::string, std::string>{{"k", "2"}, {"bad", "abc"}, {"none", "NA"}, {"NA", "5.5"}}));
}

TEST(TableTallies, ValueColumnIsReadBeforeTheKeyColumn) {
    // One row without cells makes both reads fail, so the order of the two warnings shows which
    // column is read first.
    Table table = table_of({"k", "v"}, {{}});
    velumo_test::LogCapture log;
    table.getStringDict(0, 1);
    // Stops the test on a wrong count, since the next lines index the list.
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_NE(log.warnings()[0].find("column index 1 out of range (size=0)"), std::string::npos);
    EXPECT_NE(log.warnings()[1].find("column index 0 out of range (size=0)"), std::string::npos);
}

TEST(TableTallies, UnknownTitles) {
    const Table table = table_of({"k", "v"}, {{"a", "1"}});
    for (const std::string name : {"getIntDict", "getFloatDict", "getStringDict"}) {
        velumo_test::LogCapture log;
        // The unknown title stands in the key place for getFloatDict and in the value place for
        // the other two; either way the map is empty and there is a single warning.
        const size_t size = name == "getIntDict"     ? table.getIntDict("k", "zz").size()
                            : name == "getFloatDict" ? table.getFloatDict("zz", "v").size()
                                                     : table.getStringDict("k", "zz").size();
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains("'" + name + "' :: column not found")) << name;
    }
    Table                   mutable_table = table;
    velumo_test::LogCapture log;
    EXPECT_TRUE(table.getTally("zz").empty());
    EXPECT_TRUE(table.getOrder("zz").empty());
    EXPECT_TRUE(mutable_table.getRowMap("zz").empty());
    EXPECT_TRUE(log.contains("'getTally' :: column 'zz' not found"));
    EXPECT_TRUE(log.contains("'getOrder' :: column 'zz' not found"));
    EXPECT_TRUE(log.contains("'getRowMap' :: column 'zz' not found"));
}

TEST(TableTallies, RowMapKeysTheStoredTextAndKeepsTheLaterRow) {
    Table table = table_of({"k"}, {{""}, {"a"}, {"a"}});
    table.setMissingString("NA");
    const auto map = table.getRowMap("k");
    ASSERT_EQ(map.size(), 2u);
    // The values are the addresses of rows inside the table, so the map is of use only while those
    // rows stay in place. Row 2 has replaced row 1 under "a".
    EXPECT_EQ(map.at(""), &table.getRows()[0]);
    EXPECT_EQ(map.at("a"), &table.getRows()[2]);
    // the tally of the same column counts the empty cell under the missing string
    EXPECT_EQ(table.getTally(0).count("NA"), 1u);
}

} // namespace
