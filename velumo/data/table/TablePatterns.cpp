// Table cells edited and rows found by regular expression (ECMAScript,
// case-sensitive, searched anywhere in a cell).
//
// The pattern is compiled once per call, and compiling and matching both run
// on the deep-stack pattern thread (PatternStack.h). replaceAll computes
// every new cell text first and writes them only once all were computed, so
// an error while matching leaves the table as it was.
#include <regex>

#include "velumo/core/Logging.h"
#include "velumo/data/table/PatternStack.h"
#include "velumo/data/table/Table.h"
#include "velumo/data/table/TableMessages.h"

namespace velumo {

namespace {

// False, after the invalid-regex warning of `operation`, when the pattern
// does not compile.
bool compile_pattern(const std::string& pattern, const char* operation, std::regex& expression) {
    // Only regex_error is turned into a warning; any other exception, such as a failed allocation,
    // passes on to the code that runs the lambda.
    try {
        expression.assign(pattern, std::regex::ECMAScript);
        return true;
    } catch (const std::regex_error& e) {
        warning("'", operation, "' :: ", "invalid regex '", pattern, "': ", e.what());
        return false;
    }
}

std::string replaced(const std::string& text, const std::regex& expression, const std::string& replacement) {
    // A text that is turned down comes back unchanged rather than being skipped, so the results
    // keep one entry per cell and the later writes stay aligned.
    if (!pattern_text_fits(text, "replaceAll")) return text;
    return std::regex_replace(text, expression, replacement);
}

} // namespace

// ---- replaceAll -------------------------------------------------------------

void Table::replaceAll(const std::string& pattern, const std::string& replacement) {
    std::vector<std::string> results;
    const bool               computed = run_on_pattern_stack("replaceAll", [&] {
        std::regex expression;
        // This return leaves only the lambda, not replaceAll, so a bad pattern shows up below as
        // empty results.
        if (!compile_pattern(pattern, "replaceAll", expression)) return;
        for (const TableRow& row : rows_) {
            for (int column = 0; column < row.getColumnCount(); ++column) {
                results.push_back(replaced(row.getString(column), expression, replacement));
            }
        }
    });
    // Empty results mean either a pattern that did not compile or a table without cells; both
    // leave nothing to write.
    if (!computed || results.empty()) return;
    // This walk must visit the cells in the same order as the one above, since next alone pairs a
    // text with its cell. With rows of 2 and 3 cells, results[2] belongs to column 0 of the second
    // row.
    size_t next = 0;
    for (TableRow& row : rows_) {
        for (int column = 0; column < row.getColumnCount(); ++column) row.setString(column, results[next++]);
    }
}

void Table::replaceAll(const std::string& pattern, const std::string& replacement, int column) {
    std::vector<std::string> results;
    // Kept apart from computed because a bad pattern ends the lambda early without an exception;
    // without this flag the write loop would index an empty vector.
    bool                     compiled = false;
    const bool               computed = run_on_pattern_stack("replaceAll", [&] {
        std::regex expression;
        compiled = compile_pattern(pattern, "replaceAll", expression);
        if (!compiled) return;
        results.reserve(rows_.size());
        // Adds exactly one entry per row, which lets the write loop use the row number as the
        // index into results.
        for (const TableRow& row : rows_) results.push_back(replaced(row.getString(column), expression, replacement));
    });
    if (!computed || !compiled) return;
    for (size_t row = 0; row < rows_.size(); ++row) rows_[row].setString(column, results[row]);
}

void Table::replaceAll(const std::string& pattern, const std::string& replacement, const std::string& title) {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("replaceAll", title);
        return;
    }
    replaceAll(pattern, replacement, column);
}

// ---- queries ----------------------------------------------------------------

namespace {

// AsTableReads goes through Table::getString, where an empty cell reads as the missing string;
// AsStored takes the row's own text. With "n/a" as the missing string, the pattern "n/a" finds an
// empty cell only the first way, and "^$" only the second.
enum class CellText { AsTableReads, AsStored };

// The indices of the rows whose text contains a match, ascending; only the
// first when `first_only`. Empty after a warning when the pattern does not
// compile or matching failed.
std::vector<int> matching_rows(const Table& table, const std::string& pattern, int column, const char* operation,
                               CellText read, bool first_only) {
    std::vector<int> found;
    const bool       ok = run_on_pattern_stack(operation, [&] {
        std::regex expression;
        if (!compile_pattern(pattern, operation, expression)) return;
        const std::vector<TableRow>& rows = table.getRows();
        for (int row = 0; row < table.getRowCount(); ++row) {
            const std::string text = read == CellText::AsTableReads ? table.getString(row, column)
                                                                    : rows[static_cast<size_t>(row)].getString(column);
            // The size test comes first so that regex_search never runs on a text it turned down;
            // such a row counts as not matching.
            if (!pattern_text_fits(text, operation) || !std::regex_search(text, expression)) continue;
            found.push_back(row);
            if (first_only) return;
        }
    });
    // A run that fails midway may already have collected some indices; they are dropped so that a
    // partial list is not mistaken for the full answer.
    if (!ok) return {};
    return found;
}

} // namespace

int Table::matchRowIndex(const std::string& pattern, int column) const {
    // The search stops at the first hit, so found holds at most one index.
    const std::vector<int> found = matching_rows(*this, pattern, column, "matchRowIndex", CellText::AsTableReads, true);
    return found.empty() ? -1 : found.front();
}

int Table::matchRowIndex(const std::string& pattern, const std::string& title) const {
    const int column = getColumnIndex(title);
    // An unknown title gives -1 without a warning, unlike replaceAll by title.
    return column < 0 ? -1 : matchRowIndex(pattern, column);
}

TableRow* Table::matchRow(const std::string& pattern, int column) {
    // Goes through matchRowIndex, so warnings about the pattern carry that name, not matchRow.
    const int row = matchRowIndex(pattern, column);
    // The pointer refers to an element of rows_ and stays good only until that vector reallocates
    // or its rows shift.
    return row < 0 ? nullptr : &rows_[static_cast<size_t>(row)];
}

TableRow* Table::matchRow(const std::string& pattern, const std::string& title) {
    const int column = getColumnIndex(title);
    return column < 0 ? nullptr : matchRow(pattern, column);
}

std::vector<const TableRow*> Table::matchRows(const std::string& pattern, int column) const {
    std::vector<const TableRow*> rows;
    // Matches the stored text, so the rows found here can differ from those of matchRowIndices
    // once a missing string is set.
    for (int row : matching_rows(*this, pattern, column, "matchRows", CellText::AsStored, false)) {
        rows.push_back(&rows_[static_cast<size_t>(row)]);
    }
    return rows;
}

std::vector<const TableRow*> Table::matchRows(const std::string& pattern, const std::string& title) const {
    const int column = getColumnIndex(title);
    return column < 0 ? std::vector<const TableRow*>() : matchRows(pattern, column);
}

std::vector<TableRow*> Table::matchRows(const std::string& pattern, int column) {
    std::vector<TableRow*> rows;
    // The indices are complete before the first pointer is taken, and they ascend, so the rows
    // come back in table order.
    for (int row : matching_rows(*this, pattern, column, "matchRows", CellText::AsStored, false)) {
        rows.push_back(&rows_[static_cast<size_t>(row)]);
    }
    return rows;
}

std::vector<TableRow*> Table::matchRows(const std::string& pattern, const std::string& title) {
    const int column = getColumnIndex(title);
    return column < 0 ? std::vector<TableRow*>() : matchRows(pattern, column);
}

std::vector<int> Table::matchRowIndices(const std::string& pattern, int column) const {
    // Reads cells as matchRowIndex does, so when anything matches, the first index here equals its
    // result.
    return matching_rows(*this, pattern, column, "matchRowIndices", CellText::AsTableReads, false);
}

std::vector<int> Table::matchRowIndices(const std::string& pattern, const std::string& title) const {
    const int column = getColumnIndex(title);
    // The title is resolved once, before the pattern is compiled, so with an unknown title even an
    // invalid pattern goes unreported.
    return column < 0 ? std::vector<int>() : matchRowIndices(pattern, column);
}

} // namespace velumo
