#pragma once
// Table: a list of rows of text cells, with one title and one type code per
// column, a header flag and the values that stand for missing cells.
//
// The class is large, so its definition is split by concern:
//   Table.cpp              construction, copy/move, column and row basics
//   TableRowsAndCells.cpp  rows fetched/set/added/removed, cells, print
//   TableColumns.cpp       column titles, types, insertion and removal
//   TableText.cpp          CSV/TSV parse, toString, save, parseTable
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
