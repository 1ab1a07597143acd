// Option words, separator choice, field quoting and trimming for tables.
//
// escape_field quotes a field holding a carriage return too: the reader drops
// unquoted carriage returns (they are line-end noise in CRLF files), so an
// unquoted one inside a cell would be lost on the way back. With tabs, a
// double quote alone does not cause quoting: the tab reader takes quotes as
// ordinary bytes, so quoting would add quotes that come back as data.
#include "velumo/data/table/TableTextFormat.h"

namespace velumo {

namespace {

bool is_option_separator(char c) { return c == ' ' || c == ','; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

bool has_option(const std::string& options, const std::string& word) {
    if (word.empty()) return false;
    for (size_t at = options.find(word); at != std::string::npos; at = options.find(word, at + 1)) {
        const size_t end        = at + word.size();
        const bool   starts_ok  = at == 0 || is_option_separator(options[at - 1]);
        const bool   ends_ok    = end == options.size() || is_option_separator(options[end]);
        if (starts_ok && ends_ok) return true;
    }
    return false;
}

char separator_from_options(const std::string& options) { return has_option(options, "tsv") ? '\t' : ','; }

std::string escape_field(const std::string& text, char separator) {
    const std::string needs_quotes = separator == '\t' ? std::string("\t\n\r") : std::string(",\n\r\"");
    if (text.find_first_of(needs_quotes) == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string trim_whitespace(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && is_blank(text[first])) ++first;
    size_t last = text.size();
    while (last > first && is_blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::string options_for_file(const std::string& path, const std::string& options) {
    if (options.find("csv") != std::string::npos || options.find("tsv") != std::string::npos) return options;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return options;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    std::string format;
    if (extension == "csv") format = "csv";
    if (extension == "tsv" || extension == "txt") format = "tsv";
    if (format.empty()) return options;
    return options.empty() ? format : options + " " + format;
}

} // namespace velumo
