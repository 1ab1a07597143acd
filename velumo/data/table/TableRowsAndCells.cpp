// Row- and cell-level operations of Table: fetching, setting, adding,
// inserting and removing rows, typed cell reads and writes, and printing.
//
// Typed reads give the table's missing value for a bad row, a cell beyond
// the row's end, an empty cell or a cell equal to the missing string; text
// that does not convert reads as 0, not as the missing value, so a typo in
// the data stays visible.
#include "velumo/data/table/Table.h"

#include <algorithm>

#include "velumo/core/Logging.h"

namespace velumo {

namespace {

// Handed out for a bad row index so callers always get a usable reference;
// it has no cells, so writes into it only meet column-index warnings.
TableRow& empty_row_for_get() {
    static TableRow row;
    return row;
}

TableRow& empty_row_for_set() {
    static TableRow row;
    return row;
}

void copy_values(std::vector<std::string>& cells, const std::vector<std::string>& values) {
    const size_t common = std::min(cells.size(), values.size());
    std::copy_n(values.begin(), common, cells.begin());
}

} // namespace

bool Table::row_in_range(int row, const char* operation) const {
    if (row >= 0 && row < getRowCount()) return true;
    warning("Table::", operation, "() row index ", row, " out of range (rows=", getRowCount(), ")");
    return false;
}

// ---- rows ------------------------------------------------------------------

TableRow& Table::getRow(int row) {
    if (!row_in_range(row, "getRow")) {
        // a caller may have written into it: hand it out without cells again
        empty_row_for_get() = TableRow();
        return empty_row_for_get();
    }
    return rows_[static_cast<size_t>(row)];
}

TableRow& Table::setRow(int row, const std::vector<std::string>& values) {
    if (!row_in_range(row, "setRow")) {
        empty_row_for_set() = TableRow();
        return empty_row_for_set();
    }
    TableRow& target = rows_[static_cast<size_t>(row)];
    copy_values(target.cells_, values);
    return target;
}

TableRow& Table::setRow(int row, const TableRow& source) {
    if (!row_in_range(row, "setRow")) {
        empty_row_for_set() = TableRow();
        return empty_row_for_set();
    }
    TableRow& target = rows_[static_cast<size_t>(row)];
    // source may be the target itself, so take a copy of its cells first
    const std::vector<std::string> values = source.cells_;
    copy_values(target.cells_, values);
    return target;
}

TableRow& Table::addRow() { return addRow(TableRow(this, getColumnCount())); }

TableRow& Table::addRow(const std::vector<std::string>& values) {
    if (column_titles_.empty() && !values.empty()) {
        // the first values give an untyped, untitled table its columns; rows
        // already present keep their (empty) cells
        column_titles_.assign(values.size(), std::string());
        column_types_.assign(values.size(), STRING);
    }
    TableRow row(this, getColumnCount());
    copy_values(row.cells_, values);
    return addRow(row);
}

void Table::insertRow(int row, const std::vector<std::string>& values) {
    if (row < 0 || row > getRowCount()) {
        warning("'", "insertRow", "' :: ", "index ", row, " out of range");
        return;
    }
    TableRow fresh(this, getColumnCount());
    copy_values(fresh.cells_, values);
    rows_.insert(rows_.begin() + row, std::move(fresh));
}

void Table::removeRow(int row) {
    if (!row_in_range(row, "removeRow")) return;
    rows_.erase(rows_.begin() + row);
}

// ---- typed reads -----------------------------------------------------------

bool Table::present_cell(int row, int column, const char* operation, std::string& text) const {
    if (!row_in_range(row, operation)) return false;
    text = rows_[static_cast<size_t>(row)].getString(column);
    return !text.empty() && text != missing_string_;
}

std::string Table::getString(int row, int column) const {
    if (!row_in_range(row, "getString")) return missing_string_;
    std::string text = rows_[static_cast<size_t>(row)].getString(column);
    return text.empty() ? missing_string_ : text;
}

int32_t Table::getInt(int row, int column) const {
    std::string text;
    if (!present_cell(row, column, "getInt", text)) return missing_int_;
    return rows_[static_cast<size_t>(row)].getInt(column);
}

int64_t Table::getLong(int row, int column) const {
    std::string text;
    if (!present_cell(row, column, "getLong", text)) return missing_long_;
    return rows_[static_cast<size_t>(row)].getLong(column);
}

float Table::getFloat(int row, int column) const {
    std::string text;
    if (!present_cell(row, column, "getFloat", text)) return missing_float_;
    return rows_[static_cast<size_t>(row)].getFloat(column);
}

double Table::getDouble(int row, int column) const {
    std::string text;
    if (!present_cell(row, column, "getDouble", text)) return missing_double_;
    return rows_[static_cast<size_t>(row)].getDouble(column);
}

// An unknown title in a read is silent and gives the missing value, without
// even checking the row: reads by title are often probes.
std::string Table::getString(int row, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? missing_string_ : getString(row, column);
}

int32_t Table::getInt(int row, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? missing_int_ : getInt(row, column);
}

int64_t Table::getLong(int row, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? missing_long_ : getLong(row, column);
}

float Table::getFloat(int row, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? missing_float_ : getFloat(row, column);
}

double Table::getDouble(int row, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? missing_double_ : getDouble(row, column);
}

// ---- typed writes ----------------------------------------------------------

void Table::setString(int row, int column, const std::string& value) {
    if (row_in_range(row, "setString")) rows_[static_cast<size_t>(row)].setString(column, value);
}

void Table::setInt(int row, int column, int32_t value) {
    if (row_in_range(row, "setInt")) rows_[static_cast<size_t>(row)].setInt(column, value);
}

void Table::setLong(int row, int column, int64_t value) {
    if (row_in_range(row, "setLong")) rows_[static_cast<size_t>(row)].setLong(column, value);
}

void Table::setFloat(int row, int column, float value) {
    if (row_in_range(row, "setFloat")) rows_[static_cast<size_t>(row)].setFloat(column, value);
}

void Table::setDouble(int row, int column, double value) {
    if (row_in_range(row, "setDouble")) rows_[static_cast<size_t>(row)].setDouble(column, value);
}

// Writes by title check the row first and then resolve the title through the
// row, whose messages name the operation.
void Table::setString(int row, const std::string& title, const std::string& value) {
    if (row_in_range(row, "setString")) rows_[static_cast<size_t>(row)].setString(title, value);
}

void Table::setInt(int row, const std::string& title, int32_t value) {
    if (row_in_range(row, "setInt")) rows_[static_cast<size_t>(row)].setInt(title, value);
}

void Table::setLong(int row, const std::string& title, int64_t value) {
    if (row_in_range(row, "setLong")) rows_[static_cast<size_t>(row)].setLong(title, value);
}

void Table::setFloat(int row, const std::string& title, float value) {
    if (row_in_range(row, "setFloat")) rows_[static_cast<size_t>(row)].setFloat(title, value);
}

void Table::setDouble(int row, const std::string& title, double value) {
    if (row_in_range(row, "setDouble")) rows_[static_cast<size_t>(row)].setDouble(title, value);
}

// ---- printing --------------------------------------------------------------

namespace {

std::string rule_line(const std::vector<size_t>& widths) {
    std::string line = "+";
    for (size_t width : widths) line += std::string(width + 2, '-') + "+";
    return line;
}

// Widths count bytes, so multi-byte UTF-8 text looks narrower than its column.
std::string cell_line(const std::vector<size_t>& widths, const std::vector<std::string>& cells) {
    std::string line = "|";
    for (size_t i = 0; i < widths.size(); ++i) {
        const std::string& text = i < cells.size() ? cells[i] : std::string();
        line += " " + text + std::string(widths[i] - std::min(widths[i], text.size()), ' ') + " |";
    }
    return line;
}

} // namespace

void Table::print() const {
    std::vector<size_t> widths(column_titles_.size(), 0);
    for (size_t i = 0; i < widths.size(); ++i) {
        if (header_) widths[i] = column_titles_[i].size();
    }
    for (const TableRow& row : rows_) {
        const size_t shared = std::min(row.cells_.size(), widths.size());
        for (size_t i = 0; i < shared; ++i) widths[i] = std::max(widths[i], row.cells_[i].size());
    }
    const std::string rule = rule_line(widths);
    console(rule);
    if (header_) {
        console(cell_line(widths, column_titles_));
        console(rule);
    }
    for (const TableRow& row : rows_) console(cell_line(widths, row.cells_));
    console(rule);
}

} // namespace velumo
