#pragma once
// One row of a Table: its cells as text and a pointer back to its table.
//
// Cells are always text; the typed getters convert at the moment of the read
// and the setters store decimal text, so any cell can be read as any type.
// The table pointer is used only to look column titles up. A row checks
// column indexes against its own cell count, never against the table's
// column count, because a stored row may be shorter than its table.
// A bad index or unknown title logs a warning and gives 0 / "" / no change;
// a cell that does not convert gives 0 silently.
#include <cstdint>
#include <string>
#include <vector>

namespace velumo {

class Table;

class TableRow {
public:
    TableRow() = default;
    TableRow(Table* table, int count);
    explicit TableRow(Table& table);

    void   setTable(Table* table) { table_ = table; }
    Table* getTable() const { return table_; }

    int  getColumnCount() const { return static_cast<int>(cells_.size()); }
    int  getColumnIndex(const std::string& title) const;
    bool column_in_range(int column, const char* operation) const;

    std::string getString(int column) const;
    int32_t     getInt(int column) const;
    int64_t     getLong(int column) const;
    float       getFloat(int column) const;
    double      getDouble(int column) const;

    std::string getString(const std::string& title) const;
    int32_t     getInt(const std::string& title) const;
    int64_t     getLong(const std::string& title) const;
    float       getFloat(const std::string& title) const;
    double      getDouble(const std::string& title) const;

    void setString(int column, const std::string& value);
    void setInt(int column, int32_t value);
    void setLong(int column, int64_t value);
    void setFloat(int column, float value);
    void setDouble(int column, double value);

    void setString(const std::string& title, const std::string& value);
    void setInt(const std::string& title, int32_t value);
    void setLong(const std::string& title, int64_t value);
    void setFloat(const std::string& title, float value);
    void setDouble(const std::string& title, double value);

private:
    friend class Table;

    // the column of a title, or -1 after the "not found" warning of `operation`
    int  find_column(const std::string& title, const char* operation) const;
    void store(int column, std::string text, const char* operation);

    std::vector<std::string> cells_;
    Table*                   table_ = nullptr;
};

} // namespace velumo
