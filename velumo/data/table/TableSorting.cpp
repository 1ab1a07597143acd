// Stable sorts of a Table's rows by the text of one column.
//
// Cells compare as byte strings (unsigned bytes, a prefix first), never as
// numbers or by the column's type, and as stored: the missing string is not
// substituted. Equal cells keep their order in both directions, so
// sortReverse is not the mirror image of sort when cells repeat.
#include <algorithm>

#include "velumo/data/table/Table.h"
#include "velumo/data/table/TableMessages.h"

namespace velumo {

namespace {

// std::string's comparison goes through char_traits<char>::compare, which
// compares as unsigned char, so bytes above 127 sort after ASCII.
template <typename Before>
void sort_rows(std::vector<TableRow>& rows, int column, Before before) {
    if (rows.empty()) return;
    std::stable_sort(rows.begin(), rows.end(), [column, &before](const TableRow& a, const TableRow& b) {
        return before(a.getString(column), b.getString(column));
    });
}

} // namespace

void Table::sort(int column) { sort_rows(rows_, column, std::less<std::string>()); }

void Table::sortReverse(int column) { sort_rows(rows_, column, std::greater<std::string>()); }

void Table::sort(const std::string& title) {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("sort", title);
        return;
    }
    sort(column);
}

void Table::sortReverse(const std::string& title) {
    const int column = getColumnIndex(title);
    if (column < 0) {
        warn_column_not_found("sortReverse", title);
        return;
    }
    sortReverse(column);
}

} // namespace velumo
