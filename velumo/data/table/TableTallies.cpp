// Keyed summaries of Table columns: tallies, ranks, dictionaries and maps
// from a cell's text to its row.
//
// Decision: within a row the value column is read before the key column, so
// that a row lacking both warns about the value first; the later of two rows
// with the same key wins in every dictionary and in the row map.
#include <algorithm>

#include "velumo/data/table/Table.h"
#include "velumo/data/table/TableMessages.h"

namespace velumo {

// Counts go through Table::getString, so empty cells are counted under the missing string,
// together with cells that hold that text. Cells "a", "", "a" give 2 for "a" and 1 for the missing
// string. A column out of range warns once per row and puts the whole row count under the missing
// string.
std::unordered_map<std::string, int32_t> Table::getTally(int column) const {
    std::unordered_map<std::string, int32_t> tally;
    // operator[] creates a new key with the value 0, so the first sighting counts as 1.
    for (int row = 0; row < getRowCount(); ++row) ++tally[getString(row, column)];
    return tally;
}

// An unknown title gives one warning and an empty map, which by itself looks the same as the tally
// of a table without rows.
std::unordered_map<std::string, int32_t> Table::getTally(const std::string& title) const {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("getTally", title);
        return {};
    }
    return getTally(column);
}

// Maps each distinct value to its 0-based place in ascending byte order, whatever the column's
// type: "9", "10" and "b" get the ranks 1, 0 and 2, because "10" sorts before "9" as text. The
// rank is stored as the map's value because an unordered_map keeps no order of its own.
std::unordered_map<std::string, int32_t> Table::getOrder(int column) const {
    std::vector<std::string> values = getUnique(column);
    std::sort(values.begin(), values.end());
    std::unordered_map<std::string, int32_t> order;
    order.reserve(values.size());
    for (size_t rank = 0; rank < values.size(); ++rank) order.emplace(values[rank], static_cast<int32_t>(rank));
    return order;
}

std::unordered_map<std::string, int32_t> Table::getOrder(const std::string& title) const {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("getOrder", title);
        return {};
    }
    return getOrder(column);
}

// A value column out of range warns for each row and yields the missing int; text that does not
// convert yields 0, as in Table::getInt.
std::unordered_map<std::string, int32_t> Table::getIntDict(int key_column, int value_column) const {
    std::unordered_map<std::string, int32_t> dict;
    for (int row = 0; row < getRowCount(); ++row) {
        const TableRow&   stored = rows_[static_cast<size_t>(row)];
        const std::string text   = stored.getString(value_column);
        // The empty and missing cases must be settled before the row's getInt, which knows nothing
        // of the table's missing value and would give 0 for an empty cell.
        const int32_t     value  = text.empty() || text == missing_string_ ? missing_int_ : stored.getInt(value_column);
        // The key is read through Table::getString, so rows with an empty key cell share one entry
        // under the missing string. Assigning through operator[] is what replaces an earlier row's
        // value; emplace would keep the first.
        dict[getString(row, key_column)] = value;
    }
    return dict;
}

// Same steps as getIntDict, with the missing float standing in for empty and missing cells.
std::unordered_map<std::string, float> Table::getFloatDict(int key_column, int value_column) const {
    std::unordered_map<std::string, float> dict;
    for (int row = 0; row < getRowCount(); ++row) {
        const TableRow&   stored = rows_[static_cast<size_t>(row)];
        const std::string text   = stored.getString(value_column);
        const float value = text.empty() || text == missing_string_ ? missing_float_ : stored.getFloat(value_column);
        dict[getString(row, key_column)] = value;
    }
    return dict;
}

std::unordered_map<std::string, std::string> Table::getStringDict(int key_column, int value_column) const {
    std::unordered_map<std::string, std::string> dict;
    for (int row = 0; row < getRowCount(); ++row) {
        // The value is read in its own statement because before C++17 the two sides of an
        // assignment may be evaluated in either order, which would leave the order of the warnings
        // open.
        std::string value                = getString(row, value_column);
        dict[getString(row, key_column)] = std::move(value);
    }
    return dict;
}

namespace {

// Both titles must name columns; the message names neither.
bool find_dict_columns(const Table& table, const std::string& key_title, const std::string& value_title,
                       const char* operation, int& key_column, int& value_column) {
    // Both outputs are written even on failure and may then be -1, so callers must use them only
    // when this returns true. Two unknown titles still give a single warning.
    key_column   = table.getColumnIndex(key_title);
    value_column = table.getColumnIndex(value_title);
    if (key_column >= 0 && value_column >= 0) return true;
    warning("'", operation, "' :: ", "column not found");
    return false;
}

} // namespace

std::unordered_map<std::string, int32_t> Table::getIntDict(const std::string& key_title,
                                                           const std::string& value_title) const {
    int key = -1, value = -1;
    if (!find_dict_columns(*this, key_title, value_title, "getIntDict", key, value)) return {};
    return getIntDict(key, value);
}

std::unordered_map<std::string, float> Table::getFloatDict(const std::string& key_title,
                                                           const std::string& value_title) const {
    int key = -1, value = -1;
    if (!find_dict_columns(*this, key_title, value_title, "getFloatDict", key, value)) return {};
    return getFloatDict(key, value);
}

std::unordered_map<std::string, std::string> Table::getStringDict(const std::string& key_title,
                                                                  const std::string& value_title) const {
    int key = -1, value = -1;
    if (!find_dict_columns(*this, key_title, value_title, "getStringDict", key, value)) return {};
    return getStringDict(key, value);
}

// The pointers refer to elements of rows_, so use the map before rows are added, inserted, removed
// or sorted: the pointers may then dangle or lead to a different row. Writing to a key cell
// through a pointer does not update the map's key.
std::unordered_map<std::string, TableRow*> Table::getRowMap(int column) {
    std::unordered_map<std::string, TableRow*> map;
    // Keys are the stored text, read from the row itself, so empty cells go under "" and not under
    // the missing string as in the dictionaries. The loop variable must be a reference, or the map
    // would hold addresses of a local copy.
    for (TableRow& row : rows_) map[row.getString(column)] = &row;
    return map;
}

std::unordered_map<std::string, TableRow*> Table::getRowMap(const std::string& title) {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("getRowMap", title);
        return {};
    }
    return getRowMap(column);
}

} // namespace velumo
