#pragma once
// The small text rules shared by the table reader and writer: option words,
// the field separator, quoting of written fields and trimming.
//
// Options are one string of words separated by blanks or commas
// ("header,tsv", "tsv header"); a word counts only as a whole token and
// matching is case-sensitive, so "TSV" and "tsv2" do not select tabs.
#include <string>

namespace velumo {

bool has_option(const std::string& options, const std::string& word);

// '\t' when the options hold "tsv", else ','.
char separator_from_options(const std::string& options);

// The text as written in one field: quoted, with inner quotes doubled, when
// it holds the separator, a line feed, a carriage return or (with commas
// only) a double quote.
std::string escape_field(const std::string& text, char separator);

// Without leading and trailing blanks, tabs, carriage returns and line feeds.
std::string trim_whitespace(const std::string& text);

// Adds "csv" or "tsv" from the path's extension (.csv; .tsv or .txt) unless
// the options already name one of them.
std::string options_for_file(const std::string& path, const std::string& options);

} // namespace velumo
