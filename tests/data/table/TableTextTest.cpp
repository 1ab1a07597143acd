// Reading CSV/TSV text into tables, writing tables back, guessing column
// types, option words and saving to files.
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

#include "support/LogCapture.h"
#include "TableComparison.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "velumo/data/table/Table.h"
#include "velumo/data/table/TableTextFormat.h"

namespace {

using velumo::Table;
using Cells = std::vector<std::vector<std::string>>;

// One text with the options to parse it and the table it must give. The text is a std::string
// rather than a char pointer so that a case can hold a NUL byte.
struct ReadCase {
    const char*              name;
    std::string              text;
    std::string              options;
    std::vector<std::string> titles;
    Cells                    rows;
    std::string              warning = {};  // the one warning expected; none when empty
};

// test names carry the case name; gtest would otherwise print the bytes
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class Reading : public ::testing::TestWithParam<ReadCase> {};

// The title line, or else the first line kept, fixes the number of columns. Shorter rows are
// filled with empty cells; longer ones are cut, with a warning only if a cell that is cut holds
// text: "1,2," against two titles loses nothing and stays silent.
TEST_P(Reading, GivesTitlesAndRows) {
    const ReadCase& c = GetParam();
    velumo_test::LogCapture log;
    Table                   table;
    // Success does not promise any content: "\n\n" returns true with no columns and no rows.
    EXPECT_TRUE(table.parse(c.text, c.options));
    EXPECT_EQ(table.getColumnTitles(), c.titles);
    // parse() leaves each column as STRING; guessing types is left to parseTable().
    EXPECT_EQ(table.getColumnTypes(), std::vector<int>(c.titles.size(), Table::STRING));
    // Which lines count as blank depends on the format. In CSV a line with just a comma or a
    // quoted empty cell is a row, while a tsv line of tabs alone is dropped, so "\t\t" gives no
    // row.
    EXPECT_EQ(velumo_test::cells_of(table), c.rows);
    for (const velumo::TableRow& row : table.getRows()) EXPECT_EQ(row.getTable(), &table);
    if (c.warning.empty()) {
        EXPECT_TRUE(log.problems().empty());
    } else {
        ASSERT_EQ(log.problems().size(), 1u);
        EXPECT_NE(log.warnings().front().find(c.warning), std::string::npos) << log.warnings().front();
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Reading, ::testing::Values(
    ReadCase{"header", "a,b\nx,y\n", "header", {"a", "b"}, {{"x", "y"}}},
    ReadCase{"no_header", "a,b\nx,y\n", "", {"", ""}, {{"a", "b"}, {"x", "y"}}},
    ReadCase{"first_line_fixes_width", "a,b,c\nd\ne,f,g,h\n", "", {"", "", ""},
             {{"a", "b", "c"}, {"d", "", ""}, {"e", "f", "g"}},
             "'parse' :: line 3 has more cells than the 3 column(s); extra cells were dropped"},
    ReadCase{"title_line_fixes_width", "a,b\n1\n1,2,3\n", "header", {"a", "b"}, {{"1", ""}, {"1", "2"}},
             "'parse' :: line 3 has more cells than the 2 column(s); extra cells were dropped"},
    // one warning for the whole text, naming the first line cut; lines count
    // as an editor shows them, skipped blank lines and quoted line feeds included
    ReadCase{"several_lines_cut", "a,b\n\n\"x\ny\",2\n1,2\n1,2,3\n4,5,6,7\n", "header", {"a", "b"},
             {{"x\ny", "2"}, {"1", "2"}, {"1", "2"}, {"4", "5"}},
             "'parse' :: line 6 has more cells than the 2 column(s); extra cells were dropped"},
    ReadCase{"tsv_line_cut", "a\tb\n1\t2\t3\n", "tsv", {"", ""}, {{"a", "b"}, {"1", "2"}},
             "'parse' :: line 2 has more cells than the 2 column(s); extra cells were dropped"},
    ReadCase{"tsv_several_lines_cut", "h\n\t\n1\n2\t3\n4\t5\t6\n", "tsv header", {"h"}, {{"1"}, {"2"}, {"4"}},
             "'parse' :: line 4 has more cells than the 1 column(s); extra cells were dropped"},
    ReadCase{"tsv_shorter_lines_not_cut", "a\tb\tc\n1\n\t\t\n", "tsv", {"", "", ""},
             {{"a", "b", "c"}, {"1", "", ""}}},
    ReadCase{"extra_empty_cells_lose_nothing", "a,b\n1,2,\n3,4,,\"\"\n", "header", {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
    ReadCase{"tsv_extra_empty_cells_lose_nothing", "a\tb\n1\t2\t\t\n", "tsv", {"", ""}, {{"a", "b"}, {"1", "2"}}},
    ReadCase{"blank_line_dropped_comma_line_kept", "x\n\n,\ny", "", {""}, {{"x"}, {""}, {"y"}}},
    ReadCase{"quoted_separator_and_quotes", "\"a,b\",\"say \"\"hi\"\"\"\n", "", {"", ""}, {{"a,b", "say \"hi\""}}},
    ReadCase{"line_feed_in_quotes", "\"line1\nline2\",x", "", {"", ""}, {{"line1\nline2", "x"}}},
    ReadCase{"quote_inside_field", "ab\"cd\"ef", "", {""}, {{"abcdef"}}},
    ReadCase{"text_after_closing_quote", "\"ab\"cd", "", {""}, {{"abcd"}}},
    ReadCase{"quoted_stretch_hides_separator", "ab\"c,d\"e", "", {""}, {{"abc,de"}}},
    ReadCase{"unclosed_quote_runs_to_end", "\"abc", "", {""}, {{"abc"}}},
    ReadCase{"lone_quote_is_one_empty_cell", "\"", "", {""}, {{""}}},
    ReadCase{"crlf_line_ends", "a\r\nb\r\n", "", {""}, {{"a"}, {"b"}}},
    ReadCase{"unquoted_cr_dropped", "a\rb", "", {""}, {{"ab"}}},
    ReadCase{"quoted_cr_kept", "\"a\rb\",\"c\r\"\n", "", {"", ""}, {{"a\rb", "c\r"}}},
    ReadCase{"trailing_separator", "a,b,", "", {"", "", ""}, {{"a", "b", ""}}},
    ReadCase{"leading_separator", ",a", "", {"", ""}, {{"", "a"}}},
    ReadCase{"quoted_empty_line_kept", "x\n\"\"\ny\n", "", {""}, {{"x"}, {""}, {"y"}}},
    ReadCase{"inner_nul_is_data", std::string("a\0b,c\n", 6), "", {"", ""}, {{std::string("a\0b", 3), "c"}}},
    ReadCase{"header_keeps_empty_titles", ",b\n1,2\n", "header", {"", "b"}, {{"1", "2"}}},
    ReadCase{"only_blank_lines", "\n\n", "", {}, {}},
    ReadCase{"tsv", "a\tb\t\n\t\t\n c \n", "tsv", {"", "", ""}, {{"a", "b", ""}, {" c ", "", ""}}},
    ReadCase{"tsv_quotes_are_bytes", "\"a\"\tb,c\n", "tsv", {"", ""}, {{"\"a\"", "b,c"}}},
    ReadCase{"tsv_crlf", "h1\th2\r\n1\t2\r\n", "header, tsv", {"h1", "h2"}, {{"1", "2"}}},
    ReadCase{"option_words_are_case_sensitive", "a\tb,c\n", "TSV", {"", ""}, {{"a\tb", "c"}}}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(TableParse, EmptyTextFailsAndClears) {
    // Starts with titles, a row and the header flag set, so the checks below show that a failed
    // parse also clears the old contents.
    Table table("a,b\n1,2\n", "header");
    EXPECT_FALSE(table.parse("", "header"));
    EXPECT_EQ(table.getColumnCount(), 0);
    EXPECT_EQ(table.getRowCount(), 0);
    EXPECT_FALSE(table.hasHeader());
}

TEST(TableParse, HeaderOptionOnTextWithoutLinesLeavesNoHeader) {
    Table table;
    // A lone line feed is not empty text, so the call succeeds, yet no line is left to take titles
    // from and the flag stays off.
    EXPECT_TRUE(table.parse("\n", "header"));
    EXPECT_FALSE(table.hasHeader());
    EXPECT_EQ(table.getColumnCount(), 0);
}

TEST(TableParse, KeepsMissingValues) {
    Table table;
    // Set before parse(), which replaces the contents but not these settings; the empty first cell
    // of ",5" then reads as "NA" or -1.
    table.setMissingString("NA");
    table.setMissingInt(-1);
    table.parse("a,b\n,5\n", "header");
    EXPECT_EQ(table.getString(0, "a"), "NA");
    EXPECT_EQ(table.getInt(0, "a"), -1);
}

struct WriteCase {
    const char* name;
    Table       table;
    std::string options;
    std::string text;
};

Table one_column(std::vector<std::string> cells) {
    Table table;
    table.addColumn();
    for (const std::string& cell : cells) table.addRow(std::vector<std::string>{cell});
    return table;
}

Table titled(std::vector<std::string> titles, Cells rows) {
    Table table;
    // Setting titles also turns on the header flag. Writing a title line needs both that flag and
    // the "header" option: the header_needs_flag table was parsed without the option, so it writes
    // none.
    table.setColumnTitles(titles);
    for (const auto& row : rows) table.addRow(row);
    return table;
}

// test names carry the case name; gtest would otherwise print the bytes
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class Writing : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Writing, GivesText) {
    const WriteCase&        c = GetParam();
    velumo_test::LogCapture log;  // tsv cases that cannot read back warn
    // A cell is quoted when it holds the separator, a line break or, in CSV, a quote; blanks do
    // not call for quotes. An empty cell that is the whole row is written as two quotes, because a
    // blank line would be dropped on reading.
    EXPECT_EQ(c.table.toString(c.options), c.text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Writing, ::testing::Values(
    WriteCase{"quotes_doubled", one_column({"say \"hi\""}), "", "\"say \"\"hi\"\"\"\n"},
    WriteCase{"comma_in_tsv_unquoted", one_column({"a,b"}), "tsv", "a,b\n"},
    WriteCase{"quote_in_tsv_unquoted", one_column({"say \"hi\""}), "tsv", "say \"hi\"\n"},
    WriteCase{"tab_in_tsv_quoted", one_column({"a\tb"}), "tsv", "\"a\tb\"\n"},
    WriteCase{"cr_quoted", one_column({"a\rb"}), "", "\"a\rb\"\n"},
    WriteCase{"blanks_not_quoted", one_column({" a "}), "", " a \n"},
    WriteCase{"lone_empty_cell_quoted", one_column({"x", "", "y"}), "", "x\n\"\"\ny\n"},
    WriteCase{"header_written", titled({"a", "b"}, {{"1", "2"}}), "header", "a,b\n1,2\n"},
    WriteCase{"header_needs_option", titled({"a", "b"}, {{"1", "2"}}), "", "1,2\n"},
    WriteCase{"header_needs_flag", Table("1,2\n", ""), "header", "1,2\n"},
    WriteCase{"tsv_header", titled({"a", "b"}, {{"1", ""}}), "tsv,header", "a\tb\n1\t\n"}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(TableWrite, WarnsWhenTsvCannotCarryARow) {
    velumo_test::LogCapture log;
    // Row 2 has a tab inside a cell, and the quotes put around it are plain bytes to the tsv
    // reader, which would split it. Row 3 writes only a blank and a tab, so its line looks blank.
    // Row 1 reads back well, hence a count of 2 in one warning.
    const std::string       text = titled({"a", "b"}, {{"1", "2"}, {"x\ty", "z"}, {" ", ""}}).toString("tsv");
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("'toString' :: 2 row(s)"));
    EXPECT_EQ(text, "1\t2\n\"x\ty\"\tz\n \t\n");
}

// Hand-made tables that must come back unchanged through write and read.
struct RoundTripCase {
    const char* name;
    // Used for writing and again for reading; with different words the separator or the title line
    // would not match.
    std::string options;
    Table       table;
};

// test names carry the case name; gtest would otherwise print the bytes
void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, WriteThenReadGivesTheSameTable) {
    const RoundTripCase&    c = GetParam();
    velumo_test::LogCapture log;
    // The second table is built from the written text alone, so a quoting rule changed only in the
    // writer or only in the reader shows up here.
    const Table             again(c.table.toString(c.options), c.options);
    EXPECT_TRUE(velumo_test::same_table(c.table, again)) << c.table.toString(c.options);
    // A silent log also means that the tsv cases hold no row that toString() counts as lost.
    EXPECT_TRUE(log.problems().empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RoundTrip, ::testing::Values(
    RoundTripCase{"quotes_inside_fields", "header",
                  titled({"q\"t", "b"}, {{"say \"hi\"", "\"\""}, {"a\"", "\"b"}})},
    RoundTripCase{"separators_in_fields", "header", titled({"a,b", "c"}, {{",", ",,x,"}, {"1,5", "2"}})},
    RoundTripCase{"line_feeds_in_fields", "header",
                  titled({"a", "b"}, {{"line1\nline2", "\n"}, {"crlf\r\nend", "x\r"}, {"a\rb", "tail\r"}})},
    RoundTripCase{"missing_values", "header", titled({"a", "b", "c"}, {{"", "", ""}, {"1", "", "3"}, {"", "2", ""}})},
    RoundTripCase{"one_column_with_empty_cells", "header", titled({"only"}, {{"x"}, {""}, {""}, {"y"}})},
    RoundTripCase{"untitled_one_column", "", one_column({"", "a", ""})},
    RoundTripCase{"blanks_kept", "header", titled({" a ", "b"}, {{"  ", " x"}})},
    RoundTripCase{"utf8", "header", titled({"\xC3\xA9t\xC3\xA9", "b"}, {{"\xCA\xA4", "\xE2\x82\xAC"}})},
    RoundTripCase{"tsv_tabs_at_line_end", "tsv,header", titled({"a", "b", "c"}, {{"1", "", ""}, {"x", "y", ""}})},
    RoundTripCase{"tsv_quotes_and_commas", "tsv header", titled({"a", "b"}, {{"\"q\"", "1,2"}, {"\"", ","}})},
    RoundTripCase{"tsv_missing_values", "tsv header", titled({"a", "b"}, {{"", "2"}, {"1", ""}})}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ParseTable, GuessesColumnTypes) {
    struct Case {
        std::string      text;
        std::vector<int> types;
    };
    // Guessing takes the first of INT, FLOAT and STRING that fits each non-empty cell of a column.
    // In the first case column 1 holds "1", "-3" and an empty cell, so it is INT; "2.5" makes
    // column 2 FLOAT, though its "4" would fit INT. A number outside the range of a float stays
    // text.
    const std::vector<Case> cases = {
        {"1,2.5,x\n-3,4,y\n,,z\n", {Table::INT, Table::FLOAT, Table::STRING}},
        {"1\n99999999999\n", {Table::FLOAT}},  // beyond 32 bits
        {"1e-60\n", {Table::STRING}},          // underflows a float
        {"1e39\n", {Table::STRING}},           // overflows a float
        {"0x10\n", {Table::FLOAT}},            // a whole float, not a base-10 integer
        {" 7\n+8\n", {Table::INT}},            // leading blank and sign allowed
        {"7 \n", {Table::STRING}},             // the conversion must reach the end
        {",x\n,y\n", {Table::INT, Table::STRING}},  // a column of empty cells
        {"1.5\nnan\n", {Table::FLOAT}},
    };
    for (const Case& c : cases) {
        // parseTable() returns a raw pointer that the caller owns; the unique_ptr deletes the
        // table at the end of each pass.
        std::unique_ptr<Table> table(velumo::parseTable(c.text, ""));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->getColumnTypes(), c.types) << c.text;
    }
    // Without rows there is nothing to judge by and the columns stay STRING, unlike a column whose
    // rows are all empty, which becomes INT.
    std::unique_ptr<Table> header_only(velumo::parseTable("a,b\n", "header"));
    EXPECT_EQ(header_only->getColumnTypes(), (std::vector<int>{Table::STRING, Table::STRING}));
}

TEST(TableOptions, WordsAreWholeTokens) {
    struct Case {
        std::string options;
        bool        header;
        char        separator;
    };
    // Commas and blanks part words; a tab does not, so "header\ttsv" is a single unknown word.
    // Words match whole and with case: "headers" and "TSV" count for nothing.
    const std::vector<Case> cases = {
        {"header,tsv", true, '\t'}, {"tsv header", true, '\t'}, {"header, tsv", true, '\t'},
        {"TSV", false, ','},        {"tsv2", false, ','},       {"headers", false, ','},
        {"csv", false, ','},        {"header\ttsv", false, ','}, {"", false, ','},
        {"xtsv,header", true, ','},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(velumo::has_option(c.options, "header"), c.header) << c.options;
        EXPECT_EQ(velumo::separator_from_options(c.options), c.separator) << c.options;
    }
}

TEST(TableOptions, CompletedFromFileExtension) {
    // The extension is matched without regard to case, and its format word is added after the
    // given options.
    EXPECT_EQ(velumo::options_for_file("data.CSV", "header"), "header csv");
    EXPECT_EQ(velumo::options_for_file("t.txt", ""), "tsv");
    // A format word already given wins over the extension.
    EXPECT_EQ(velumo::options_for_file("t.tsv", "csv"), "csv");
    EXPECT_EQ(velumo::options_for_file("notes", "header"), "header");
    // Only the last path part is searched for an extension: the dot here belongs to the folder, so
    // nothing is added.
    EXPECT_EQ(velumo::options_for_file("dir.tsv/notes", ""), "");
}

TEST(TableTextHelpers, TrimAndEscape) {
    // Only the ends are trimmed; the blank between "ab" and "c" stays.
    EXPECT_EQ(velumo::trim_whitespace(" \t\r\nab c\n "), "ab c");
    EXPECT_EQ(velumo::trim_whitespace(" \t "), "");
    // The function gets one cell and cannot tell whether it is alone in its row, so the quotes
    // that toString() writes for a lone empty cell are not added here.
    EXPECT_EQ(velumo::escape_field("", ','), "");
    EXPECT_EQ(velumo::escape_field("a\nb", '\t'), "\"a\nb\"");
}

TEST(TableSave, WritesTheTextAndReportsSuccess) {
    velumo_test::TempDir dir;
    const Table          table = titled({"a", "b"}, {{"1", "x,y"}});
    // The options reach the written text: the title line appears, and only the cell with a comma
    // is quoted.
    EXPECT_TRUE(table.save((dir / "t.csv").string(), "header"));
    EXPECT_EQ(velumo_test::read_file(dir / "t.csv"), "a,b\n1,\"x,y\"\n");
}

// Covers two ways to fail: a path that runs through a plain file, and an existing file that may
// not be written.
TEST(TableSave, ReportsAFailedWriteAndKeepsTheOldFile) {
    velumo_test::TempDir dir;
    velumo_test::LogCapture log;
    // a missing folder would be created; a file in its place cannot be
    velumo_test::write_file(dir / "not-a-folder", "");
    EXPECT_FALSE(Table("1\n", "").save((dir / "not-a-folder" / "t.csv").string(), ""));
    EXPECT_TRUE(log.contains("Failed to write to file: " + (dir / "not-a-folder" / "t.csv").string()));

    // neither the folder nor the file may be written
    velumo_test::write_file(dir / "t.csv", "old\n");
    ::chmod((dir / "t.csv").c_str(), 0444);
    ::chmod(dir.path().c_str(), 0555);
    // File modes do not hold back root, so with root rights the save could succeed; it is run
    // without them. The result comes wrapped, so that failing to give up root can be told from
    // save() returning false.
    const auto written =
        velumo_test::run_without_root([&] { return Table("new\n", "").save((dir / "t.csv").string(), ""); });
    ASSERT_TRUE(written.has_value()) << "could not give up root";
    EXPECT_FALSE(*written);
    // A save that emptied the file before failing would be caught here.
    EXPECT_EQ(velumo_test::read_file(dir / "t.csv"), "old\n");
}

} // namespace
