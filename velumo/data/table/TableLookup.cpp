// Rows of a Table found by the exact text of one cell.
//
// findRowIndex, findRow and findRowIndices compare the cell as getString
// reads it (an empty cell is the missing string); findRows compares the text
// as stored. They differ only once a missing string is set: then searching
// for it finds empty cells through the first three, and searching for ""
// finds them through findRows. Unknown titles give the empty answer silently.
#include "velumo/data/table/Table.h"

namespace velumo {

int Table::findRowIndex(const std::string& value, int column) const {
    for (int row = 0; row < getRowCount(); ++row) {
        if (getString(row, column) == value) return row;
    }
    return -1;
}

int Table::findRowIndex(const std::string& value, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? -1 : findRowIndex(value, column);
}

TableRow* Table::findRow(const std::string& value, int column) {
    const int row = findRowIndex(value, column);
    return row < 0 ? nullptr : &rows_[static_cast<size_t>(row)];
}

TableRow* Table::findRow(const std::string& value, const std::string& title) {
    const int row = findRowIndex(value, title);
    return row < 0 ? nullptr : &rows_[static_cast<size_t>(row)];
}

std::vector<int> Table::findRowIndices(const std::string& value, int column) const {
    std::vector<int> found;
    for (int row = 0; row < getRowCount(); ++row) {
        if (getString(row, column) == value) found.push_back(row);
    }
    return found;
}

std::vector<int> Table::findRowIndices(const std::string& value, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? std::vector<int>() : findRowIndices(value, column);
}

std::vector<TableRow*> Table::findRows(const std::string& value, int column) {
    std::vector<TableRow*> found;
    for (TableRow& row : rows_) {
        if (row.getString(column) == value) found.push_back(&row);
    }
    return found;
}

std::vector<TableRow*> Table::findRows(const std::string& value, const std::string& title) {
    const int column = getColumnIndex(title);
    return column < 0 ? std::vector<TableRow*>() : findRows(value, column);
}

std::vector<TableRow*> Table::getRowsAt(const std::vector<int>& indices) {
    std::vector<TableRow*> found;
    for (int row : indices) {
        if (row >= 0 && row < getRowCount()) found.push_back(&rows_[static_cast<size_t>(row)]);
    }
    return found;
}

} // namespace velumo
