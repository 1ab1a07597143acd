// Typed cell access of TableRow. Every getter follows one pattern: range
// check (warning), empty cell (0, silent), conversion (0 when it fails,
// silent); every by-title form resolves the title and then runs the index form.
#include "velumo/data/table/TableRow.h"

#include <new>
#include <stdexcept>

#include "velumo/core/Logging.h"
#include "velumo/data/table/CellConversion.h"
#include "velumo/data/table/Table.h"
#include "velumo/data/table/TableGrowth.h"

namespace velumo {

namespace {

// Shared body of the numeric getters. `convert` takes the cell text and a T to fill, and returns
// whether the text was usable; `operation` is the name that appears in a range warning.
template <typename T, typename Convert>
T read_cell(const TableRow& row, int column, const char* operation, Convert convert) {
    // Checking here, not leaving it to getString, makes the warning name the getter that was
    // called, such as getInt, and keeps it to one warning per read.
    if (!row.column_in_range(column, operation)) return T{};
    // getString cannot fail here: the column was checked above
    const std::string text = row.getString(column);
    T                 value{};
    // The result of `convert` decides, not `value`, so anything a failed conversion left in
    // `value` is discarded.
    if (text.empty() || !convert(text, value)) return T{};
    return value;
}

} // namespace

// The table pointer is set even when no cells are made: a count of zero or less, or a refused
// size, leaves a row with getColumnCount() == 0. Callers must therefore go by the row's own cell
// count afterwards, not by the count they asked for.
TableRow::TableRow(Table* table, int count) : table_(table) {
    if (count <= 0) return;
    const auto size = static_cast<size_t>(count);
    if (!table_shape_fits(1, size)) {
        warn_growth_refused("TableRow", size);
        return;
    }
    // A resize that throws leaves the vector as it was, here empty, so the row stays usable after
    // either exception. bad_alloc means memory ran out, length_error that the size exceeds what a
    // vector can hold.
    try {
        cells_.resize(size);
    } catch (const std::bad_alloc&) {
        warn_growth_refused("TableRow", size);
    } catch (const std::length_error&) {
        warn_growth_refused("TableRow", size);
    }
}

// Takes the table's column count at this moment. Unlike the constructor above, it lets an
// allocation failure reach the caller.
TableRow::TableRow(Table& table) : cells_(static_cast<size_t>(table.getColumnCount())), table_(&table) {}

// A row without a table answers -1, the same as for an unknown title, so by-title access on it
// ends in the "not found" warning.
int TableRow::getColumnIndex(const std::string& title) const {
    return table_ == nullptr ? -1 : table_->getColumnIndex(title);
}

// Guards each cast of a column to size_t in this class, where a negative index would turn into a
// huge one. With 3 cells, 0 to 2 pass, while -1 and 3 warn.
bool TableRow::column_in_range(int column, const char* operation) const {
    if (column >= 0 && column < getColumnCount()) return true;
    warning("TableRow::", operation, "() column index ", column, " out of range (size=", getColumnCount(), ")");
    return false;
}

// The index comes from the table's titles and can still lie past the end of a shorter row: with 3
// cells, a title at column 4 resolves to 4, and the index form then warns about the range.
int TableRow::find_column(const std::string& title, const char* operation) const {
    const int column = getColumnIndex(title);
    if (column < 0) warning("TableRow::", operation, "() column '", title, "' not found");
    return column;
}

// All setters end here. A write never lengthens the row: an index past the last cell warns and the
// text is dropped.
void TableRow::store(int column, std::string text, const char* operation) {
    if (!column_in_range(column, operation)) return;
    cells_[static_cast<size_t>(column)] = std::move(text);
}

// Returns a copy, so the caller's string is unaffected by later writes. An empty result alone does
// not tell a bad index from an empty cell.
std::string TableRow::getString(int column) const {
    if (!column_in_range(column, "getString")) return {};
    return cells_[static_cast<size_t>(column)];
}

int32_t TableRow::getInt(int column) const { return read_cell<int32_t>(*this, column, "getInt", cell_to_int); }

int64_t TableRow::getLong(int column) const { return read_cell<int64_t>(*this, column, "getLong", cell_to_long); }

float TableRow::getFloat(int column) const { return read_cell<float>(*this, column, "getFloat", cell_to_float); }

double TableRow::getDouble(int column) const {
    return read_cell<double>(*this, column, "getDouble", cell_to_double);
}

// The index form is skipped when the title is unknown, so a failed lookup gives one warning and
// not a second one about column -1.
std::string TableRow::getString(const std::string& title) const {
    const int column = find_column(title, "getString");
    return column < 0 ? std::string() : getString(column);
}

int32_t TableRow::getInt(const std::string& title) const {
    const int column = find_column(title, "getInt");
    return column < 0 ? 0 : getInt(column);
}

int64_t TableRow::getLong(const std::string& title) const {
    const int column = find_column(title, "getLong");
    return column < 0 ? 0 : getLong(column);
}

float TableRow::getFloat(const std::string& title) const {
    const int column = find_column(title, "getFloat");
    return column < 0 ? 0.0f : getFloat(column);
}

double TableRow::getDouble(const std::string& title) const {
    const int column = find_column(title, "getDouble");
    return column < 0 ? 0.0 : getDouble(column);
}

void TableRow::setString(int column, const std::string& value) { store(column, value, "setString"); }

void TableRow::setInt(int column, int32_t value) { store(column, cell_from_int(value), "setInt"); }

void TableRow::setLong(int column, int64_t value) { store(column, cell_from_int(value), "setLong"); }

void TableRow::setFloat(int column, float value) { store(column, cell_from_float(value), "setFloat"); }

void TableRow::setDouble(int column, double value) { store(column, cell_from_double(value), "setDouble"); }

// An unknown title changes nothing and adds no column.
void TableRow::setString(const std::string& title, const std::string& value) {
    const int column = find_column(title, "setString");
    if (column >= 0) setString(column, value);
}

void TableRow::setInt(const std::string& title, int32_t value) {
    const int column = find_column(title, "setInt");
    if (column >= 0) setInt(column, value);
}

void TableRow::setLong(const std::string& title, int64_t value) {
    const int column = find_column(title, "setLong");
    if (column >= 0) setLong(column, value);
}

void TableRow::setFloat(const std::string& title, float value) {
    const int column = find_column(title, "setFloat");
    if (column >= 0) setFloat(column, value);
}

void TableRow::setDouble(const std::string& title, double value) {
    const int column = find_column(title, "setDouble");
    if (column >= 0) setDouble(column, value);
}

} // namespace velumo
