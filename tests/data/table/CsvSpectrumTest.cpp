// Every file of the csv-spectrum conformance set, read with a header line,
// must give the rows of its expected/*.json, and survive a write and re-read.
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "ExpectedRows.h"
#include "TableComparison.h"
#include "support/TestPaths.h"
#include "velumo/data/table/Table.h"

namespace {

namespace fs = std::filesystem;
using velumo::Table;

// Registers two parameterized cases for each .csv fixture in the csv-spectrum folder: one compares
// the parsed cells with the JSON, the other writes the table and reads it back. spectrum_files()
// supplies the names, and each case loads its file again from the name. A cell that matches an
// entry in known_differences by file, row and column is held to read_as instead of the JSON value,
// and why becomes the failure message. Row numbers there count data rows from 0, after the header
// line.
struct KnownDifference {
    std::string file;
    int         row;
    std::string column;
    std::string read_as;
    std::string why;
};

// Where our reader is meant to give something other than the expected file.
const std::vector<KnownDifference> known_differences = {
    {"location_coordinates.csv", 0, "Contact Phone Number", "2095257564",
     "the expected file disagrees with its own CSV, which holds 2095257564"},
    {"location_coordinates.csv", 0, "Location Coordinates", "37\xEF\xBF\xBD" "36'37.8N 121\xEF\xBF\xBD" "2'17.9W",
     "a double quote anywhere in an unquoted field opens a quoted stretch and is itself dropped, so the "
     "inch marks of 37.8\"N and 17.9\"W disappear (the text between them, with no comma, stays)"},
};

// All three keys must match exactly. The pointer refers into the constant list above, so callers
// do not own it; nullptr means the JSON value applies.
const KnownDifference* known_difference(const std::string& file, int row, const std::string& column) {
    for (const KnownDifference& difference : known_differences) {
        if (difference.file == file && difference.row == row && difference.column == column) return &difference;
    }
    return nullptr;
}

fs::path spectrum_dir() { return velumo_test::fixtures_dir() / "csv-spectrum"; }

std::vector<std::string> spectrum_files() {
    // runs while tests are listed: a missing fixture folder must not abort the
    // listing, CsvSpectrumSet.IsPresent reports it instead
    std::set<std::string> names;
    std::error_code       ec;
    // These overloads report failure through ec instead of throwing, and the condition tests ec
    // first, so a failed open or step ends the loop.
    for (fs::directory_iterator it(spectrum_dir(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".csv") names.insert(it->path().filename().string());
    }
    return {names.begin(), names.end()};
}

class CsvSpectrum : public ::testing::TestWithParam<std::string> {};

TEST_P(CsvSpectrum, ReadsTheExpectedRows) {
    const std::string file = GetParam();
    const Table       table(velumo_test::read_file(spectrum_dir() / file), "header");
    const fs::path    expected_path = spectrum_dir() / "expected" / (fs::path(file).stem().string() + ".json");
    const auto        expected      = velumo_test::read_expected_rows(velumo_test::read_file(expected_path));
    ASSERT_TRUE(expected.has_value()) << "unreadable " << expected_path;

    ASSERT_TRUE(table.hasHeader());
    // ASSERT, because the loop indexes the expected rows by table row and would read past their
    // end if the counts differed.
    ASSERT_EQ(table.getRowCount(), static_cast<int>(expected->size()));
    for (int row = 0; row < table.getRowCount(); ++row) {
        const auto& want = (*expected)[static_cast<size_t>(row)];
        // The loop below visits just the columns named in the JSON, so a surplus table column
        // shows up in this count alone.
        EXPECT_EQ(table.getRows()[static_cast<size_t>(row)].getColumnCount(), static_cast<int>(want.size())) << "row " << row;
        for (const auto& [column, value] : want) {
            ASSERT_GE(table.getColumnIndex(column), 0) << "no column '" << column << "'";
            const std::string      read       = table.getString(row, column);
            const KnownDifference* difference = known_difference(file, row, column);
            if (difference == nullptr) {
                EXPECT_EQ(read, value) << "row " << row << ", column '" << column << "'";
            } else {
                // An entry whose read_as equals the JSON value fails here, so it cannot linger
                // once the two agree.
                EXPECT_NE(difference->read_as, value) << "listed difference no longer differs";
                EXPECT_EQ(read, difference->read_as) << difference->why;
            }
        }
    }
}

TEST_P(CsvSpectrum, WriteThenReadGivesTheSameTable) {
    const Table table(velumo_test::read_file(spectrum_dir() / GetParam()), "header");
    const Table again(table.toString("header"), "header");
    EXPECT_TRUE(velumo_test::same_table(table, again));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CsvSpectrum, ::testing::ValuesIn(spectrum_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the extension goes with its dot: location_coordinates.csv
                             // becomes location_coordinates.
                             return fs::path(info.param).stem().string();
                         });

// An absent folder gives an empty list, so the fixed count catches that as well as a file lost or
// added.
TEST(CsvSpectrumSet, IsPresent) { EXPECT_EQ(spectrum_files().size(), 12u); }

} // namespace
