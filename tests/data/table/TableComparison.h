#pragma once
// Compares two tables field by field (titles, types, header flag, every row's
// cells) and says where they first differ, for readable test failures.
#include <gtest/gtest.h>

#include "velumo/data/table/Table.h"

namespace velumo_test {

::testing::AssertionResult same_table(const velumo::Table& expected, const velumo::Table& actual);

// The cells of every row, for comparing a table against a literal.
std::vector<std::vector<std::string>> cells_of(const velumo::Table& table);

// A table with these column titles (none when empty) and rows of cells taken
// as given: a row may be shorter than the title list.
velumo::Table table_of(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows);

} // namespace velumo_test
