// Whole rows and columns of a Table as typed lists, and a column's distinct
// values.
//
// A column read never rejects its column index as a whole: each row that
// lacks the cell warns and contributes the missing value, so a short row in
// the middle of the data shows up once per row instead of hiding the column.
#include <set>

#include "velumo/data/table/Table.h"
#include "velumo/data/table/TableMessages.h"

namespace velumo {

namespace {

// One entry per row: the missing value for an empty cell (or a row without
// the cell) and for the missing string; otherwise the row's own conversion.
template <typename T, typename Convert>
std::vector<T> read_column(const std::vector<TableRow>& rows, int column, const std::string& missing_string, T missing,
                           Convert convert) {
    std::vector<T> values;
    values.reserve(rows.size());
    for (const TableRow& row : rows) {
        const std::string text = row.getString(column);
        values.push_back(text.empty() || text == missing_string ? missing : convert(row, column));
    }
    return values;
}

template <typename T, typename ReadCell>
std::vector<T> read_row(const Table& table, int row, const char* operation, ReadCell read_cell) {
    if (!table.row_in_range(row, operation)) return {};
    const int      count = table.getRows()[static_cast<size_t>(row)].getColumnCount();
    std::vector<T> values;
    values.reserve(static_cast<size_t>(count));
    for (int column = 0; column < count; ++column) values.push_back(read_cell(row, column));
    return values;
}

} // namespace

// ---- rows -------------------------------------------------------------------

std::vector<std::string> Table::getStringRow(int row) const {
    return read_row<std::string>(*this, row, "getStringRow", [this](int r, int c) { return getString(r, c); });
}

std::vector<int32_t> Table::getIntRow(int row) const {
    return read_row<int32_t>(*this, row, "getIntRow", [this](int r, int c) { return getInt(r, c); });
}

std::vector<int64_t> Table::getLongRow(int row) const {
    return read_row<int64_t>(*this, row, "getLongRow", [this](int r, int c) { return getLong(r, c); });
}

std::vector<float> Table::getFloatRow(int row) const {
    return read_row<float>(*this, row, "getFloatRow", [this](int r, int c) { return getFloat(r, c); });
}

std::vector<double> Table::getDoubleRow(int row) const {
    return read_row<double>(*this, row, "getDoubleRow", [this](int r, int c) { return getDouble(r, c); });
}

// ---- columns ----------------------------------------------------------------

std::vector<std::string> Table::getStringColumn(int column) const {
    std::vector<std::string> values;
    values.reserve(rows_.size());
    for (const TableRow& row : rows_) {
        // only an empty cell is replaced: a cell holding the missing string is that text anyway
        std::string text = row.getString(column);
        values.push_back(text.empty() ? missing_string_ : std::move(text));
    }
    return values;
}

std::vector<int32_t> Table::getIntColumn(int column) const {
    return read_column<int32_t>(rows_, column, missing_string_, missing_int_,
                                [](const TableRow& row, int c) { return row.getInt(c); });
}

std::vector<int64_t> Table::getLongColumn(int column) const {
    return read_column<int64_t>(rows_, column, missing_string_, missing_long_,
                                [](const TableRow& row, int c) { return row.getLong(c); });
}

std::vector<float> Table::getFloatColumn(int column) const {
    return read_column<float>(rows_, column, missing_string_, missing_float_,
                              [](const TableRow& row, int c) { return row.getFloat(c); });
}

std::vector<double> Table::getDoubleColumn(int column) const {
    return read_column<double>(rows_, column, missing_string_, missing_double_,
                               [](const TableRow& row, int c) { return row.getDouble(c); });
}

std::vector<std::string> Table::getStringColumn(const std::string& title) const {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("getStringColumn", title);
        return {};
    }
    return getStringColumn(column);
}

std::vector<int32_t> Table::getIntColumn(const std::string& title) const {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("getIntColumn", title);
        return {};
    }
    return getIntColumn(column);
}

std::vector<int64_t> Table::getLongColumn(const std::string& title) const {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("getLongColumn", title);
        return {};
    }
    return getLongColumn(column);
}

std::vector<float> Table::getFloatColumn(const std::string& title) const {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("getFloatColumn", title);
        return {};
    }
    return getFloatColumn(column);
}

std::vector<double> Table::getDoubleColumn(const std::string& title) const {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("getDoubleColumn", title);
        return {};
    }
    return getDoubleColumn(column);
}

// ---- unique values ----------------------------------------------------------

std::vector<std::string> Table::getUnique(int column) const {
    std::vector<std::string> values;
    std::set<std::string>    seen;
    for (int row = 0; row < getRowCount(); ++row) {
        std::string value = getString(row, column);
        if (seen.insert(value).second) values.push_back(std::move(value));
    }
    return values;
}

std::vector<std::string> Table::getUnique(const std::string& title) const {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("getUnique", title);
        return {};
    }
    return getUnique(column);
}

} // namespace velumo
