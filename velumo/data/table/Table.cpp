// The table's data model: construction, copy and move, the column list and
// type codes, the row list and its back pointers.
#include "velumo/data/table/Table.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "velumo/data/table/TableGrowth.h"

namespace velumo {

// Keeps titles, type codes and rows in step while a table is built, copied, moved and grown.
// Titles and types are parallel lists, and each row holds its own cells plus a pointer back to its
// table. Operations that give the rows a new home or change their number or width therefore end
// with those pointers set to this table. Adding a column and raising the row count can be refused
// with a warning, which leaves the table as it was.
Table::Table(const std::string& text, const std::string& options) { parse(text, options); }

Table::Table(const Table& other)
    : column_titles_(other.column_titles_), column_types_(other.column_types_), rows_(other.rows_),
      header_(other.header_), missing_int_(other.missing_int_), missing_long_(other.missing_long_),
      missing_float_(other.missing_float_), missing_double_(other.missing_double_),
      missing_string_(other.missing_string_) {
    // Whatever owner the copied rows carry, title lookups must go through this table and not the
    // source.
    bind_rows();
}

Table& Table::operator=(const Table& other) {
    if (this == &other) return *this;
    // Copying into a local first means that running out of memory leaves this table untouched; the
    // move that follows cannot throw and re-points the rows.
    Table copy(other);
    *this = std::move(copy);
    return *this;
}

Table::Table(Table&& other) noexcept
    : column_titles_(std::move(other.column_titles_)), column_types_(std::move(other.column_types_)),
      rows_(std::move(other.rows_)), header_(other.header_), missing_int_(other.missing_int_),
      missing_long_(other.missing_long_), missing_float_(other.missing_float_),
      missing_double_(other.missing_double_), missing_string_(std::move(other.missing_string_)) {
    // a moved-from vector is only "valid but unspecified": make it plainly empty
    other.column_titles_.clear();
    other.column_types_.clear();
    other.rows_.clear();
    bind_rows();
}

Table& Table::operator=(Table&& other) noexcept {
    // Without this test a self-move would reach the clear calls below and empty the table.
    if (this == &other) return *this;
    column_titles_  = std::move(other.column_titles_);
    column_types_   = std::move(other.column_types_);
    rows_           = std::move(other.rows_);
    header_         = other.header_;
    missing_int_    = other.missing_int_;
    missing_long_   = other.missing_long_;
    missing_float_  = other.missing_float_;
    missing_double_ = other.missing_double_;
    missing_string_ = std::move(other.missing_string_);
    other.column_titles_.clear();
    other.column_types_.clear();
    other.rows_.clear();
    bind_rows();
    return *this;
}

void Table::bind_rows() {
    for (TableRow& row : rows_) row.table_ = this;
}

// ---- columns ---------------------------------------------------------------

std::string Table::getColumnTitle(int column) const {
    if (column < 0 || column >= getColumnCount()) return {};
    return column_titles_[static_cast<size_t>(column)];
}

// Titles are compared exactly, case included; among duplicates the leftmost column wins.
int Table::getColumnIndex(const std::string& title) const {
    const auto found = std::find(column_titles_.begin(), column_titles_.end(), title);
    if (found == column_titles_.end()) return -1;
    return static_cast<int>(found - column_titles_.begin());
}

// The columns themselves stay, with empty titles, so types and cells keep their positions.
std::vector<std::string> Table::clearColumnTitles() {
    std::vector<std::string> old = column_titles_;
    for (std::string& title : column_titles_) title.clear();
    header_ = false;
    return old;
}

int Table::getColumnType(int column) const {
    if (column < 0 || column >= static_cast<int>(column_types_.size())) return STRING;
    return column_types_[static_cast<size_t>(column)];
}

// An unknown title becomes index -1, which the overload by index answers with STRING.
int Table::getColumnType(const std::string& title) const { return getColumnType(getColumnIndex(title)); }

std::vector<int> Table::getColumnTypes() const { return column_types_; }

void Table::setColumnTypes(const std::vector<int>& types) {
    // Surplus types are ignored and columns beyond the list keep theirs: two types given to a
    // table of five columns change the first two only.
    const size_t common = std::min(types.size(), column_types_.size());
    std::copy_n(types.begin(), common, column_types_.begin());
}

void Table::setColumnTypes(const std::string& type_name) {
    std::fill(column_types_.begin(), column_types_.end(), parse_column_type(type_name));
}

void Table::addColumn(const std::string& title, int type) {
    // With the room reserved first, adding the type cannot fail once the title is in, so the two
    // lists keep equal lengths.
    if (!reserve_columns(column_titles_.size() + 1, "addColumn")) return;
    column_titles_.push_back(title);
    column_types_.push_back(type);
    if (!title.empty()) header_ = true;
    resize_rows_to_columns();
}

int Table::checkColumnIndex(const std::string& title) {
    const int column = getColumnIndex(title);
    if (column >= 0) return column;
    const int count = getColumnCount();
    addColumn(title, STRING);
    // A refused addColumn leaves the count unchanged. Otherwise the new column is the last one,
    // whose index is the old count: with three columns before, it is 3.
    return getColumnCount() > count ? count : -1;
}

void Table::resize_rows_to_columns() {
    // This also fills up rows that held fewer cells than there were columns.
    for (TableRow& row : rows_) row.cells_.resize(column_titles_.size());
    bind_rows();
}

// ---- rows ------------------------------------------------------------------

TableRow& Table::addRow(const TableRow& row) {
    // The source may be a row of this same table, so its cells are copied before push_back can
    // move the storage they live in.
    TableRow stored;
    stored.cells_ = row.cells_;
    // A row of five cells added to a table of three columns loses the last two; a shorter one is
    // padded with empty cells.
    stored.cells_.resize(column_titles_.size());
    // rows point to the table, not the other way round, so a reallocation of
    // the row vector leaves the other rows' pointers right
    stored.table_ = this;
    rows_.push_back(std::move(stored));
    return rows_.back();
}

void Table::addRows(const Table& other) {
    if (&other == this) {
        // appending to the vector we read from would invalidate the source
        const Table snapshot(other);
        // The snapshot is a different object, so this call takes the path below and does not
        // recurse again.
        addRows(snapshot);
        return;
    }
    rows_.reserve(rows_.size() + other.rows_.size());
    // Cells go in by position; the other table's titles and types are not consulted.
    for (const TableRow& row : other.rows_) addRow(row);
}

void Table::setRowCount(int count) {
    if (count < 0) return;
    const auto size = static_cast<size_t>(count);
    // Only growth is tested, so a smaller count goes straight to the resize and drops rows from
    // the end.
    if (size > rows_.size() && !table_shape_fits(size, column_titles_.size())) {
        warn_growth_refused("setRowCount", size);
        return;
    }
    try {
        const TableRow blank(this, getColumnCount());
        // a failed resize leaves the rows as they were: TableRow moves
        // without throwing, so the vector keeps its old storage
        rows_.resize(size, blank);
    } catch (const std::bad_alloc&) {
        warn_growth_refused("setRowCount", size);
        return;
    } catch (const std::length_error&) {
        // The vector throws this when the count exceeds its max_size, whereas bad_alloc means that
        // the memory was not to be had.
        warn_growth_refused("setRowCount", size);
        return;
    }
    bind_rows();
}

// ---- type names -------------------------------------------------------------

int parse_column_type(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) {
        // Folding only A-Z by hand keeps the result independent of the process locale, which
        // tolower would follow.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "int" || lower == "integer") return Table::INT;
    if (lower == "long") return Table::LONG;
    if (lower == "float") return Table::FLOAT;
    if (lower == "double") return Table::DOUBLE;
    return Table::STRING;
}

} // namespace velumo
