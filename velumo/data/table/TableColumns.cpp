// Column structure of Table: titles, column count, types by index, title,
// name or dictionary, and column insertion and removal. Every operation keeps
// titles and types the same length, and moves each row's cells with them.
//
// Removing a column drops a row's cell at that position only when the row
// has one: a row shorter than the table keeps its cells, which then still
// sit under the titles they sat under before (the cells after the removed
// position move left together with their titles).
#include "velumo/data/table/Table.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "velumo/core/Logging.h"
#include "velumo/data/table/TableGrowth.h"

namespace velumo {

namespace {

// Grows the capacity as the vector's own growth would, so that adding
// columns one at a time stays linear.
template <typename T>
void make_room(std::vector<T>& items, size_t count) {
    if (items.capacity() >= count) return;
    items.reserve(std::max(count, 2 * items.size()));
}

} // namespace

bool Table::column_in_range(int column, const char* operation) const {
    if (column >= 0 && column < getColumnCount()) return true;
    warning("Table::", operation, "() column index ", column, " out of range (columns=", getColumnCount(), ")");
    return false;
}

void Table::setColumnTitle(int column, const std::string& title) {
    if (column < 0 || column >= getColumnCount()) {
        warning("'", "setColumnTitle", "' :: ", "index ", column, " out of range");
        return;
    }
    column_titles_[static_cast<size_t>(column)] = title;
    header_                                     = true;
}

void Table::setColumnTitles(const std::vector<std::string>& titles) {
    if (titles.size() > column_titles_.size()) {
        if (!reserve_columns(titles.size(), "setColumnTitles")) return;
        setColumnCount(static_cast<int>(titles.size()));
    }
    std::copy(titles.begin(), titles.end(), column_titles_.begin());
    header_ = true;
}

void Table::setColumnCount(int count) {
    if (count < 0) return;
    const size_t size = static_cast<size_t>(count);
    if (size > column_titles_.size() && !reserve_columns(size, "setColumnCount")) return;
    column_titles_.resize(size);
    column_types_.resize(size, STRING);
    resize_rows_to_columns();
}

bool Table::reserve_columns(size_t count, const char* operation) {
    if (!table_shape_fits(rows_.size(), count)) {
        warn_growth_refused(operation, count);
        return false;
    }
    size_t reserved_rows = 0;
    try {
        make_room(column_titles_, count);
        make_room(column_types_, count);
        for (; reserved_rows < rows_.size(); ++reserved_rows) make_room(rows_[reserved_rows].cells_, count);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // a refused growth should not keep the memory it could partly get
    column_titles_.shrink_to_fit();
    column_types_.shrink_to_fit();
    for (size_t i = 0; i < reserved_rows; ++i) rows_[i].cells_.shrink_to_fit();
    warn_growth_refused(operation, count);
    return false;
}

void Table::setColumnType(int column, int type) {
    if (column < 0 || column >= static_cast<int>(column_types_.size())) {
        warning("'", "setColumnType", "' :: ", "index ", column, " out of range");
        return;
    }
    // stored as given: codes beyond DOUBLE are the caller's business
    column_types_[static_cast<size_t>(column)] = type;
}

void Table::setColumnType(int column, const std::string& type_name) {
    setColumnType(column, parse_column_type(type_name));
}

void Table::setColumnType(const std::string& title, int type) {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warning("'", "setColumnType", "' :: ", "column '", title, "' not found");
        return;
    }
    setColumnType(column, type);
}

void Table::setColumnType(const std::string& title, const std::string& type_name) {
    setColumnType(title, parse_column_type(type_name));
}

void Table::setColumnTypes(const Table& dictionary) {
    if (dictionary.getColumnCount() < 2) return;
    for (int row = 0; row < dictionary.getRowCount(); ++row) {
        const int column = getColumnIndex(dictionary.getString(row, 0));
        if (column < 0) continue;
        setColumnType(column, parse_column_type(dictionary.getString(row, 1)));
    }
}

void Table::insertColumn(int column, const std::string& title, int type) {
    if (column < 0 || column > getColumnCount()) {
        warning("'", "insertColumn", "' :: ", "index ", column, " out of range");
        return;
    }
    const auto at = static_cast<size_t>(column);
    if (!reserve_columns(column_titles_.size() + 1, "insertColumn")) return;
    column_titles_.insert(column_titles_.begin() + column, title);
    column_types_.insert(column_types_.begin() + column, type);
    if (!title.empty()) header_ = true;
    for (TableRow& row : rows_) {
        std::vector<std::string>& cells = row.cells_;
        // a row that ends before the position first grows to it, so its new
        // empty cell lands under the new title
        if (cells.size() < at) cells.resize(at);
        cells.insert(cells.begin() + column, std::string());
    }
    bind_rows();
}

void Table::removeColumn(int column) {
    if (column < 0 || column >= getColumnCount()) {
        warning("'", "removeColumn", "' :: ", "index ", column, " out of range");
        return;
    }
    column_titles_.erase(column_titles_.begin() + column);
    column_types_.erase(column_types_.begin() + column);
    for (TableRow& row : rows_) {
        std::vector<std::string>& cells = row.cells_;
        if (static_cast<size_t>(column) < cells.size()) cells.erase(cells.begin() + column);
    }
    bind_rows();
}

void Table::removeColumn(const std::string& title) {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warning("'", "removeColumn", "' :: ", "column '", title, "' not found");
        return;
    }
    removeColumn(column);
}

} // namespace velumo
