// Table to and from CSV/TSV text: parse, toString, save and parseTable.
//
// Reading and writing are not symmetric: the comma reader understands
// quotes, the tab reader does not, while the writer quotes for both. TSV
// output that cannot read back as written (a cell with a tab or line break,
// a row of blank cells) is still written, with one warning per call.
#include "velumo/data/table/Table.h"

#include "velumo/core/Logging.h"
#include "velumo/core/SaveFiles.h"
#include "velumo/data/table/CellConversion.h"
#include "velumo/data/table/TableReader.h"
#include "velumo/data/table/TableTextFormat.h"

namespace velumo {

namespace {

std::string join_fields(const std::vector<std::string>& fields, char separator) {
    // one empty field alone would be a blank line, which readers skip
    if (separator == ',' && fields.size() == 1 && fields.front().empty()) return "\"\"";
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += separator;
        line += escape_field(fields[i], separator);
    }
    return line;
}

bool reads_back_as_tsv(const std::vector<std::string>& fields) {
    bool blank = true;
    for (const std::string& field : fields) {
        if (field.find_first_of("\t\n\r") != std::string::npos) return false;
        if (!trim_whitespace(field).empty()) blank = false;
    }
    return !blank;
}

// true when cutting the fields to `count` loses a cell that holds text
bool drops_text(const std::vector<std::string>& fields, size_t count) {
    for (size_t i = count; i < fields.size(); ++i) {
        if (!fields[i].empty()) return true;
    }
    return false;
}

int guess_column_type(const Table& table, int column) {
    if (table.getRowCount() == 0) return Table::STRING;
    bool all_int   = true;
    bool all_float = true;
    for (const TableRow& row : table.getRows()) {
        if (!all_int && !all_float) break;
        const std::string cell = row.getString(column);
        if (cell.empty()) continue;
        if (all_int) all_int = cell_is_whole_int(cell);
        if (all_float) all_float = cell_is_whole_float(cell);
    }
    if (all_int) return Table::INT;
    return all_float ? Table::FLOAT : Table::STRING;
}

} // namespace

bool Table::parse(const std::string& text, const std::string& options) {
    column_titles_.clear();
    column_types_.clear();
    rows_.clear();
    header_ = false;
    if (text.empty()) return false;

    const char          separator = separator_from_options(options);
    std::vector<size_t> first_lines;
    TextLines lines = separator == '\t' ? read_tab_lines(text, &first_lines) : read_comma_lines(text, &first_lines);
    if (lines.empty()) return true;

    size_t first_data = 0;
    if (has_option(options, "header")) {
        column_titles_ = std::move(lines.front());
        column_types_.assign(column_titles_.size(), STRING);
        header_    = true;
        first_data = 1;
    }
    rows_.reserve(lines.size() - first_data);
    // The cut itself is the format's rule; the warning only keeps lost data
    // from passing unseen, once per parse so a long file does not flood the
    // log. Extra cells that are all empty (a trailing separator) lose nothing
    // and pass quietly.
    size_t first_cut_line = 0;
    for (size_t i = first_data; i < lines.size(); ++i) {
        std::vector<std::string>& fields = lines[i];
        if (column_titles_.empty()) {
            // without a header the first line fixes the column count
            column_titles_.assign(fields.size(), std::string());
            column_types_.assign(fields.size(), STRING);
        }
        if (first_cut_line == 0 && drops_text(fields, column_titles_.size())) first_cut_line = first_lines[i];
        fields.resize(column_titles_.size());
        TableRow row;
        row.cells_ = std::move(fields);
        row.table_ = this;
        rows_.push_back(std::move(row));
    }
    if (first_cut_line > 0) {
        warning("'", "parse", "' :: ", "line ", first_cut_line, " has more cells than the ", getColumnCount(),
                " column(s); extra cells were dropped");
    }
    return true;
}

std::string Table::toString(const std::string& options) const {
    const char  separator = separator_from_options(options);
    std::string text;
    if (has_option(options, "header") && header_) text += join_fields(column_titles_, separator) + "\n";
    int lost_rows = 0;
    for (const TableRow& row : rows_) {
        if (separator == '\t' && !reads_back_as_tsv(row.cells_)) ++lost_rows;
        text += join_fields(row.cells_, separator) + "\n";
    }
    if (lost_rows > 0) {
        warning("'", "toString", "' :: ", lost_rows,
                " row(s) hold tabs, line breaks or only blanks, which tsv cannot carry: they will not read back "
                "as written");
    }
    return text;
}

bool Table::save(const std::string& path, const std::string& options) const {
    return saveString(path, toString(options));
}

Table* parseTable(const std::string& text, const std::string& options) {
    auto* table = new Table(text, options);
    std::vector<int> types(static_cast<size_t>(table->getColumnCount()));
    for (int column = 0; column < table->getColumnCount(); ++column) {
        types[static_cast<size_t>(column)] = guess_column_type(*table, column);
    }
    table->setColumnTypes(types);
    return table;
}

} // namespace velumo
