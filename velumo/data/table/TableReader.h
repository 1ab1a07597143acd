#pragma once
// Splitting CSV and TSV text into lines of fields, before they become rows.
//
// The comma reader understands double quotes; the tab reader does not (a
// quote is an ordinary byte there), which is why TSV cannot carry tabs or
// line feeds inside a cell.
#include <string>
#include <vector>

namespace velumo {

using TextLines = std::vector<std::vector<std::string>>;

// Where given, `first_lines` receives for each returned line the 1-based
// number of the line of the text it starts on, counting every line feed
// (skipped blank lines and line feeds inside quotes included), so messages
// can name the line as an editor shows it.

// Comma-separated text. A double quote anywhere in a field opens a quoted
// stretch (the quote itself is dropped) in which separators, line feeds and
// carriage returns are data and "" is one quote. Outside quotes a carriage
// return is dropped wherever it is. A line holding one empty, unquoted field
// (a blank line) is skipped; an unclosed quote runs to the end of the text.
TextLines read_comma_lines(const std::string& text, std::vector<size_t>* first_lines = nullptr);

// Tab-separated text: lines split at line feeds, one trailing carriage
// return removed, lines of only blanks, tabs and carriage returns skipped,
// fields split at every tab and never trimmed.
TextLines read_tab_lines(const std::string& text, std::vector<size_t>* first_lines = nullptr);

} // namespace velumo
