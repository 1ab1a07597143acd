// The two table text readers. The comma reader is one pass over the bytes
// with a quoted/unquoted state; a NUL byte inside the text is ordinary data
// (only the real end of the text ends the last line).
//
// Unlike a plain "skip empty lines" rule, a line whose single empty field was
// written quoted ("") is kept: that is how the writer keeps a row of one
// empty cell from vanishing on the way back.
#include "velumo/data/table/TableReader.h"

#include <sstream>

#include "velumo/data/table/TableTextFormat.h"

namespace velumo {

namespace {

class CommaLineBuilder {
public:
    void add_byte(char c) { field_ += c; }
    void mark_quoted() { line_quoted_ = true; }
    void end_field() {
        line_.push_back(std::move(field_));
        field_.clear();
    }
    // ends the current line; `keep_anyway` keeps it even when it is blank.
    // True when the line was kept.
    bool end_line(TextLines& lines, bool keep_anyway) {
        end_field();
        const bool blank = line_.size() == 1 && line_.front().empty() && !line_quoted_;
        const bool kept  = keep_anyway || !blank;
        if (kept) lines.push_back(std::move(line_));
        line_.clear();
        line_quoted_ = false;
        return kept;
    }

private:
    std::string              field_;
    std::vector<std::string> line_;
    bool                     line_quoted_ = false;
};

} // namespace

TextLines read_comma_lines(const std::string& text, std::vector<size_t>* first_lines) {
    TextLines        lines;
    CommaLineBuilder builder;
    bool             in_quotes  = false;
    size_t           text_line  = 1;
    size_t           line_start = 1;
    const auto       end_line   = [&](bool keep_anyway) {
        if (builder.end_line(lines, keep_anyway) && first_lines != nullptr) first_lines->push_back(line_start);
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\n') ++text_line;
        if (in_quotes) {
            if (c != '"') {
                builder.add_byte(c);
            } else if (i + 1 < n && text[i + 1] == '"') {
                builder.add_byte('"');
                ++i;
            } else {
                in_quotes = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            in_quotes = true;
            builder.mark_quoted();
            break;
        case ',': builder.end_field(); break;
        case '\n':
            end_line(false);
            line_start = text_line;
            break;
        case '\r': break;
        default: builder.add_byte(c); break;
        }
    }
    // the end of the text ends the last line; inside an unclosed quote that
    // line is kept whatever it holds
    end_line(in_quotes);
    return lines;
}

TextLines read_tab_lines(const std::string& text, std::vector<size_t>* first_lines) {
    TextLines          lines;
    std::istringstream stream(text);
    std::string        line;
    size_t             text_line = 0;
    while (std::getline(stream, line)) {
        ++text_line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trim_whitespace(line).empty()) continue;
        std::vector<std::string> fields;
        size_t                   start = 0;
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        lines.push_back(std::move(fields));
        if (first_lines != nullptr) first_lines->push_back(text_line);
    }
    return lines;
}

} // namespace velumo
