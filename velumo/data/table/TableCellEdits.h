#pragma once
// The two ways the bulk text edits of Table reach cells: every cell of every
// row, or one column of every row. Each cell is copied out, edited and
// assigned back; the column form goes through the row's range tests, whose
// warnings name getString and setString.
#include <functional>
#include <string>
#include <vector>

#include "velumo/data/table/TableRow.h"

namespace velumo {

void edit_every_cell(std::vector<TableRow>& rows, const std::function<void(std::string&)>& edit);
void edit_column_cells(std::vector<TableRow>& rows, int column, const std::function<void(std::string&)>& edit);

} // namespace velumo
