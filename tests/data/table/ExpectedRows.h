#pragma once
// Reads the expected rows of the csv-spectrum fixtures: a JSON array of flat
// objects with string values (or one such object alone). Only what those
// files use is understood; the framework's own JSON reader is not used here
// so that table tests do not depend on it.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velumo_test {

using ExpectedRow = std::map<std::string, std::string>;

// nullopt when the text is not of that shape
std::optional<std::vector<ExpectedRow>> read_expected_rows(const std::string& json);

} // namespace velumo_test
