/*
 * Builds and compares tables for the tests beside it. same_table() checks header flag, titles and
 * types first, then turns both tables into plain string lists through cells_of() and compares
 * those, returning at the first difference. table_of() goes the other way and makes a table from
 * literal titles and cells, including rows of uneven length. No state is kept between calls.
 */
#include "TableComparison.h"

#include <algorithm>

namespace velumo_test {

std::vector<std::vector<std::string>> cells_of(const velumo::Table& table) {
    std::vector<std::vector<std::string>> cells;
    for (const velumo::TableRow& row : table.getRows()) {
        std::vector<std::string> line;
        // The loop runs to the row's own cell count, not the table's column count, so uneven rows
        // give lists of different lengths and same_table() sees the difference.
        for (int column = 0; column < row.getColumnCount(); ++column) line.push_back(row.getString(column));
        cells.push_back(line);
    }
    return cells;
}

::testing::AssertionResult same_table(const velumo::Table& expected, const velumo::Table& actual) {
    if (expected.hasHeader() != actual.hasHeader())
        return ::testing::AssertionFailure() << "header flag " << expected.hasHeader() << " vs " << actual.hasHeader();
    if (expected.getColumnTitles() != actual.getColumnTitles())
        return ::testing::AssertionFailure() << "column titles differ: " << ::testing::PrintToString(expected.getColumnTitles())
                                             << " vs " << ::testing::PrintToString(actual.getColumnTitles());
    if (expected.getColumnTypes() != actual.getColumnTypes())
        return ::testing::AssertionFailure() << "column types differ";
    const auto want = cells_of(expected);
    const auto got  = cells_of(actual);
    if (want != got)
        return ::testing::AssertionFailure() << "cells differ:\n  " << ::testing::PrintToString(want) << "\nvs\n  "
                                             << ::testing::PrintToString(got);
    return ::testing::AssertionSuccess();
}

velumo::Table table_of(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows) {
    velumo::Table table;
    size_t        columns = titles.size();
    // The widest row can add columns beyond the titles: one title and a row of two cells give two
    // columns, the second with an empty title.
    for (const auto& cells : rows) columns = std::max(columns, cells.size());
    for (size_t i = 0; i < columns; ++i) table.addColumn(i < titles.size() ? titles[i] : std::string());
    for (const auto& cells : rows) {
        // a row with fewer cells than columns keeps only its own cells
        velumo::TableRow row(&table, static_cast<int>(cells.size()));
        for (size_t i = 0; i < cells.size(); ++i) row.setString(static_cast<int>(i), cells[i]);
        // Passing the row to addRow() would fit it to the column count, so an empty row is added
        // and then overwritten with the prepared one.
        velumo::TableRow& stored = table.addRow();
        stored                   = row;
    }
    return table;
}

} // namespace velumo_test
