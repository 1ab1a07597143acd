#pragma once
// Tables by name: `loadTable` reads through loadString (data URIs, the data
// folder search), `saveTable` writes next to the base path through the atomic
// save, so a failed save keeps the old file.
//
// A table that cannot be found logs three lines (the search, loadString's,
// loadTable's own); the caller owns the returned table.
#include <string>

#include "velumo/data/table/Table.h"

namespace velumo {

// Null after "loadTable() failed or empty file: '<name>'" or
// "loadTable() parse failed for: '<name>'".
Table* loadTable(const std::string& name, const std::string& options = "");

// False after "saveTable() called with null table" or
// "saveTable() failed to save file: '<path>'".
bool saveTable(const Table* table, const std::string& name, const std::string& options = "");

} // namespace velumo
