// Bulk edits of Table cell text without patterns: trim, plain replace and
// token removal, over the whole table or one column.
//
// A column form never tests its index up front: each row reads its cell
// (warning and "" when it has none) and writes the result back through the
// row's range test (a second warning), so a bad index names every row it
// missed and changes nothing.
#include "velumo/data/table/Table.h"
#include "velumo/data/table/TableCellEdits.h"
#include "velumo/data/table/TableMessages.h"

namespace velumo {

namespace {

constexpr const char* kTrimmed = " \t\r\n";

void trim_text(std::string& text) {
    const size_t first = text.find_first_not_of(kTrimmed);
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    const size_t last = text.find_last_not_of(kTrimmed);
    text              = text.substr(first, last - first + 1);
}

// Inserted text is never searched again: the search goes on after it.
void replace_text(std::string& text, const std::string& find, const std::string& with) {
    if (find.empty()) return;
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + with.size())) {
        text.replace(at, find.size(), with);
    }
}

// Byte by byte: a multi-byte character among the tokens removes each of its bytes.
void remove_token_bytes(std::string& text, const std::string& tokens) {
    if (tokens.empty()) return;
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (tokens.find(c) == std::string::npos) kept += c;
    }
    text = std::move(kept);
}

} // namespace

void edit_every_cell(std::vector<TableRow>& rows, const std::function<void(std::string&)>& edit) {
    for (TableRow& row : rows) {
        for (int column = 0; column < row.getColumnCount(); ++column) {
            std::string text = row.getString(column);
            edit(text);
            row.setString(column, text);
        }
    }
}

void edit_column_cells(std::vector<TableRow>& rows, int column, const std::function<void(std::string&)>& edit) {
    for (TableRow& row : rows) {
        std::string text = row.getString(column);
        edit(text);
        row.setString(column, text);
    }
}

void Table::trim() { edit_every_cell(rows_, trim_text); }

void Table::trim(int column) { edit_column_cells(rows_, column, trim_text); }

void Table::trim(const std::string& title) {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("trim", title);
        return;
    }
    trim(column);
}

void Table::replace(const std::string& find, const std::string& with) {
    edit_every_cell(rows_, [&](std::string& text) { replace_text(text, find, with); });
}

void Table::replace(const std::string& find, const std::string& with, int column) {
    edit_column_cells(rows_, column, [&](std::string& text) { replace_text(text, find, with); });
}

void Table::replace(const std::string& find, const std::string& with, const std::string& title) {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("replace", title);
        return;
    }
    replace(find, with, column);
}

void Table::removeTokens(const std::string& tokens) {
    edit_every_cell(rows_, [&](std::string& text) { remove_token_bytes(text, tokens); });
}

void Table::removeTokens(const std::string& tokens, int column) {
    edit_column_cells(rows_, column, [&](std::string& text) { remove_token_bytes(text, tokens); });
}

void Table::removeTokens(const std::string& tokens, const std::string& title) {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("removeTokens", title);
        return;
    }
    removeTokens(tokens, column);
}

} // namespace velumo
