#pragma once
// Table: a list of rows of text cells, with one title and one type code per
// column, a header flag and the values that stand for missing cells.
//
// The class is large, so its definition is split by concern:
//   Table.cpp              construction, copy/move, column and row basics
//   TableRowsAndCells.cpp  rows fetched/set/added/removed, cells, print
//   TableColumns.cpp       column titles, types, insertion and removal
//   TableText.cpp          CSV/TSV parse, toString, save, parseTable
//   TableTypedReads.cpp    whole rows and columns as typed lists, unique values
//   TableTallies.cpp       tallies, orders, dictionaries and row maps
//   TableLookup.cpp        rows found by exact value
//   TableSorting.cpp       stable sorts by one column's text
//   TableTextCleaning.cpp  trim, plain replace and token removal
//   TablePatterns.cpp      replaceAll and the match* queries by pattern
//
// Decision: rows are held by value and each points back to its table (for
// title lookups). Whenever the row vector may move (copy, move, growth),
// `bind_rows` re-points every stored row, so a row never refers to a table
// it does not belong to. References to stored rows stay valid only until the
// row count changes or the table is reassigned.
//
// Invariant: the type list has exactly one entry per column title. A stored
// row may hold fewer cells than there are columns (see addRow with values),
// so cell access always checks against the row's own cell count.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "velumo/data/table/TableRow.h"

namespace velumo {

class Table {
public:
    static constexpr int STRING = 0;
    static constexpr int INT    = 1;
    static constexpr int LONG   = 2;
    static constexpr int FLOAT  = 3;
    static constexpr int DOUBLE = 4;

    Table() = default;
    Table(const std::string& text, const std::string& options);
    Table(const Table& other);
    Table& operator=(const Table& other);
    Table(Table&& other) noexcept;
    Table& operator=(Table&& other) noexcept;
    ~Table() = default;

    // ---- columns -------------------------------------------------------------
    int                      getColumnCount() const { return static_cast<int>(column_titles_.size()); }
    std::string              getColumnTitle(int column) const;
    int                      getColumnIndex(const std::string& title) const;
    std::vector<std::string> getColumnTitles() const { return column_titles_; }
    std::vector<std::string> clearColumnTitles();
    bool                     hasHeader() const { return header_; }
    int                      getColumnType(int column) const;
    int                      getColumnType(const std::string& title) const;
    std::vector<int>         getColumnTypes() const;
    void                     setColumnTypes(const std::vector<int>& types);
    void                     setColumnTypes(const std::string& type_name);
    void                     setColumnTypes(const Table& dictionary);
    void                     addColumn(const std::string& title = "", int type = STRING);
    // the title's column, added when missing; -1 when it could not be added
    int                      checkColumnIndex(const std::string& title);

    bool column_in_range(int column, const char* operation) const;
    void setColumnTitle(int column, const std::string& title);
    void setColumnTitles(const std::vector<std::string>& titles);
    // refused like setRowCount when the process cannot hold the count
    void setColumnCount(int count);
    void setColumnType(int column, int type);
    void setColumnType(int column, const std::string& type_name);
    void setColumnType(const std::string& title, int type);
    void setColumnType(const std::string& title, const std::string& type_name);
    void insertColumn(int column, const std::string& title = "", int type = STRING);
    void removeColumn(int column);
    void removeColumn(const std::string& title);

    // ---- rows ----------------------------------------------------------------
    int                          getRowCount() const { return static_cast<int>(rows_.size()); }
    int                          lastRowIndex() const { return getRowCount() - 1; }
    std::vector<TableRow>&       getRows() { return rows_; }
    const std::vector<TableRow>& getRows() const { return rows_; }
    void                         clearRows() { rows_.clear(); }
    void                         addRows(const Table& other);
    // A count the process cannot hold is refused with a warning and nothing
    // changes; a negative count is ignored.
    void                         setRowCount(int count);

    bool      row_in_range(int row, const char* operation) const;
    TableRow& getRow(int row);
    TableRow& setRow(int row, const std::vector<std::string>& values);
    TableRow& setRow(int row, const TableRow& source);
    TableRow& addRow();
    TableRow& addRow(const TableRow& row);
    TableRow& addRow(const std::vector<std::string>& values);
    void      insertRow(int row, const std::vector<std::string>& values);
    void      removeRow(int row);

    // ---- missing values --------------------------------------------------------
    void setMissingInt(int32_t value) { missing_int_ = value; }
    void setMissingLong(int64_t value) { missing_long_ = value; }
    void setMissingFloat(float value) { missing_float_ = value; }
    void setMissingDouble(double value) { missing_double_ = value; }
    void setMissingString(const std::string& value) { missing_string_ = value; }

    // ---- cells -----------------------------------------------------------------
    std::string getString(int row, int column) const;
    int32_t     getInt(int row, int column) const;
    int64_t     getLong(int row, int column) const;
    float       getFloat(int row, int column) const;
    double      getDouble(int row, int column) const;

    std::string getString(int row, const std::string& title) const;
    int32_t     getInt(int row, const std::string& title) const;
    int64_t     getLong(int row, const std::string& title) const;
    float       getFloat(int row, const std::string& title) const;
    double      getDouble(int row, const std::string& title) const;

    void setString(int row, int column, const std::string& value);
    void setInt(int row, int column, int32_t value);
    void setLong(int row, int column, int64_t value);
    void setFloat(int row, int column, float value);
    void setDouble(int row, int column, double value);

    void setString(int row, const std::string& title, const std::string& value);
    void setInt(int row, const std::string& title, int32_t value);
    void setLong(int row, const std::string& title, int64_t value);
    void setFloat(int row, const std::string& title, float value);
    void setDouble(int row, const std::string& title, double value);

    // ---- typed rows and columns -------------------------------------------------
    // A bad row gives an empty list; a column a row lacks gives that entry's
    // missing value after the row's warning; an unknown title an empty list.
    std::vector<std::string> getStringRow(int row) const;
    std::vector<int32_t>     getIntRow(int row) const;
    std::vector<int64_t>     getLongRow(int row) const;
    std::vector<float>       getFloatRow(int row) const;
    std::vector<double>      getDoubleRow(int row) const;

    std::vector<std::string> getStringColumn(int column) const;
    std::vector<int32_t>     getIntColumn(int column) const;
    std::vector<int64_t>     getLongColumn(int column) const;
    std::vector<float>       getFloatColumn(int column) const;
    std::vector<double>      getDoubleColumn(int column) const;

    std::vector<std::string> getStringColumn(const std::string& title) const;
    std::vector<int32_t>     getIntColumn(const std::string& title) const;
    std::vector<int64_t>     getLongColumn(const std::string& title) const;
    std::vector<float>       getFloatColumn(const std::string& title) const;
    std::vector<double>      getDoubleColumn(const std::string& title) const;

    // distinct values in order of first appearance (empty cells read as the missing string)
    std::vector<std::string> getUnique(int column) const;
    std::vector<std::string> getUnique(const std::string& title) const;

    // ---- tallies, orders and dictionaries --------------------------------------
    // Keys are read as getString (missing string for empty cells), except in
    // getRowMap, which keys rows by the stored text. The later row wins.
    std::unordered_map<std::string, int32_t>     getTally(int column) const;
    std::unordered_map<std::string, int32_t>     getTally(const std::string& title) const;
    std::unordered_map<std::string, int32_t>     getOrder(int column) const;
    std::unordered_map<std::string, int32_t>     getOrder(const std::string& title) const;
    std::unordered_map<std::string, int32_t>     getIntDict(int key_column, int value_column) const;
    std::unordered_map<std::string, int32_t>     getIntDict(const std::string& key_title, const std::string& value_title) const;
    std::unordered_map<std::string, float>       getFloatDict(int key_column, int value_column) const;
    std::unordered_map<std::string, float>       getFloatDict(const std::string& key_title, const std::string& value_title) const;
    std::unordered_map<std::string, std::string> getStringDict(int key_column, int value_column) const;
    std::unordered_map<std::string, std::string> getStringDict(const std::string& key_title, const std::string& value_title) const;
    // pointers into the table's rows: valid until the row list next changes
    std::unordered_map<std::string, TableRow*>   getRowMap(int column);
    std::unordered_map<std::string, TableRow*>   getRowMap(const std::string& title);

    // ---- rows by exact value -------------------------------------------------------
    // findRowIndex, findRow and findRowIndices compare getString (an empty
    // cell equals the missing string); findRows compares the stored text.
    // Unknown titles are silent. Row pointers live until the row list changes.
    int                    findRowIndex(const std::string& value, int column) const;
    int                    findRowIndex(const std::string& value, const std::string& title) const;
    TableRow*              findRow(const std::string& value, int column);
    TableRow*              findRow(const std::string& value, const std::string& title);
    std::vector<int>       findRowIndices(const std::string& value, int column) const;
    std::vector<int>       findRowIndices(const std::string& value, const std::string& title) const;
    std::vector<TableRow*> findRows(const std::string& value, int column);
    std::vector<TableRow*> findRows(const std::string& value, const std::string& title);
    // rows at the indices, in the given order; bad indices are skipped silently
    std::vector<TableRow*> getRowsAt(const std::vector<int>& indices);

    // ---- sorting -------------------------------------------------------------------
    // Stable, by the cells' bytes as stored; the column's type plays no part.
    void sort(int column);
    void sort(const std::string& title);
    void sortReverse(int column);
    void sortReverse(const std::string& title);

    // ---- text cleaning ---------------------------------------------------------------
    // Whole table, one column by index, or one column by title (an unknown
    // title warns and changes nothing).
    void trim();
    void trim(int column);
    void trim(const std::string& title);
    void replace(const std::string& find, const std::string& with);
    void replace(const std::string& find, const std::string& with, int column);
    void replace(const std::string& find, const std::string& with, const std::string& title);
    void removeTokens(const std::string& tokens);
    void removeTokens(const std::string& tokens, int column);
    void removeTokens(const std::string& tokens, const std::string& title);

    // ---- pattern edits and queries ----------------------------------------------------
    // ECMAScript patterns, searched anywhere in a cell. An invalid pattern
    // warns and changes or finds nothing. Queries by an unknown title are
    // silent. Cells longer than kMaxPatternTextBytes (PatternStack.h) are not
    // matched: they warn and stay as they are.
    void replaceAll(const std::string& pattern, const std::string& replacement);
    void replaceAll(const std::string& pattern, const std::string& replacement, int column);
    void replaceAll(const std::string& pattern, const std::string& replacement, const std::string& title);
    int                          matchRowIndex(const std::string& pattern, int column) const;
    int                          matchRowIndex(const std::string& pattern, const std::string& title) const;
    TableRow*                    matchRow(const std::string& pattern, int column);
    TableRow*                    matchRow(const std::string& pattern, const std::string& title);
    std::vector<TableRow*>       matchRows(const std::string& pattern, int column);
    std::vector<TableRow*>       matchRows(const std::string& pattern, const std::string& title);
    std::vector<const TableRow*> matchRows(const std::string& pattern, int column) const;
    std::vector<const TableRow*> matchRows(const std::string& pattern, const std::string& title) const;
    std::vector<int>             matchRowIndices(const std::string& pattern, int column) const;
    std::vector<int>             matchRowIndices(const std::string& pattern, const std::string& title) const;

    // ---- whole table -----------------------------------------------------------
    void  print() const;
    Table copy() const { return Table(*this); }

    bool        parse(const std::string& text, const std::string& options);
    std::string toString(const std::string& options) const;
    // True only when the file now holds the table's text. A relative path is
    // written next to the base path (saveString).
    bool save(const std::string& path, const std::string& options) const;

    void bind_rows();

private:
    // false when a typed read must give the missing value: bad row, cell
    // beyond the row's end, empty text or the missing string
    bool present_cell(int row, int column, const char* operation, std::string& text) const;
    void resize_rows_to_columns();
    // Room for `count` columns in the titles, the types and every row, so
    // that growing to it cannot throw. False, after the refusal warning of
    // `operation`, when the room cannot be had; nothing visible changes.
    bool reserve_columns(size_t count, const char* operation);

    std::vector<std::string> column_titles_;
    std::vector<int>         column_types_;
    std::vector<TableRow>    rows_;
    bool                     header_         = false;
    int32_t                  missing_int_    = 0;
    int64_t                  missing_long_   = 0;
    float                    missing_float_  = 0.0f;
    double                   missing_double_ = 0.0;
    std::string              missing_string_;
};

// Maps a type name ("int", "Integer", "long", "float", "double", any case of
// A-Z) to its type code; anything else is Table::STRING.
int parse_column_type(const std::string& name);

// Parses the text into a new table (which the caller owns and deletes) and
// guesses each column's type: INT when every non-empty cell is a whole 32-bit
// integer, else FLOAT when every one is a whole float, else STRING.
// Empty text gives an empty table, never null.
Table* parseTable(const std::string& text, const std::string& options);

} // namespace velumo
