// The JSON writer. Everything is appended to one growing string; the public
// functions that return text per container are thin wrappers around it.
#include "JSONWriter.h"

#include <array>
#include <cmath>

#include "JSONNumbers.h"
#include "velumo/runtime/Logging.h"

namespace velumo {

namespace {

// For each byte: 0 = copied unchanged, else the letter of its short escape,
// or 'u' for the \u00XX form.
constexpr std::array<char, 256> make_escape_table() {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"']  = '"';
    table['\\'] = '\\';
    return table;
}

constexpr std::array<char, 256> escape_table = make_escape_table();

void append_quoted(std::string& out, std::string_view bytes) {
    out.push_back('"');
    size_t run_start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char escape = escape_table[static_cast<unsigned char>(bytes[i])];
        if (escape == 0) continue;
        out.append(bytes.data() + run_start, i - run_start);
        run_start = i + 1;
        out.push_back('\\');
        if (escape != 'u') {
            out.push_back(escape);
            continue;
        }
        static constexpr char hex[] = "0123456789abcdef";
        const auto            byte  = static_cast<unsigned char>(bytes[i]);
        out.append("u00");
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0xF]);
    }
    out.append(bytes.data() + run_start, bytes.size() - run_start);
    out.push_back('"');
}

void append_value(std::string& out, const JSONValue& value, int indent, int depth);

// Line break, entry indent and key separator of one level.
struct Layout {
    bool indented;
    int  indent;

    void break_line(std::string& out, int level) const {
        if (!indented) return;
        // a line feed and the indent in one append, from a prepared run of blanks
        static const std::string line_start = "\n" + std::string(256, ' ');
        const size_t             blanks     = static_cast<size_t>(level) * static_cast<size_t>(indent);
        if (blanks < line_start.size()) {
            out.append(line_start, 0, blanks + 1);
            return;
        }
        out.push_back('\n');
        out.append(blanks, ' ');
    }
    std::string_view key_separator() const { return indented ? std::string_view(": ") : std::string_view(":"); }
};

void append_object(std::string& out, const JSONObject& object, int indent, int depth) {
    const JSONObjectMap& entries = object.entries();
    if (entries.empty()) {
        out.append("{}");
        return;
    }
    const Layout layout{indent > 0, indent};
    out.push_back('{');
    bool first = true;
    for (const auto& [key, value] : entries) {
        if (!first) out.push_back(',');
        first = false;
        layout.break_line(out, depth + 1);
        append_quoted(out, key);
        out.append(layout.key_separator());
        append_value(out, value, indent, depth + 1);
    }
    layout.break_line(out, depth);
    out.push_back('}');
}

void append_array(std::string& out, const JSONArray& array, int indent, int depth) {
    const std::vector<JSONValue>& values = array.values();
    if (values.empty()) {
        out.append("[]");
        return;
    }
    const Layout layout{indent > 0, indent};
    out.push_back('[');
    bool first = true;
    for (const JSONValue& value : values) {
        if (!first) out.push_back(',');
        first = false;
        layout.break_line(out, depth + 1);
        append_value(out, value, indent, depth + 1);
    }
    layout.break_line(out, depth);
    out.push_back(']');
}

void append_float(std::string& out, double value) {
    if (!std::isfinite(value)) {
        warning("write_json_value: ", value, " has no JSON form, written as null");
        out.append("null");
        return;
    }
    append_json_float(out, value);
}

void append_value(std::string& out, const JSONValue& value, int indent, int depth) {
    switch (value.kind) {
        case JSONKind::Null: out.append("null"); return;
        case JSONKind::Boolean: out.append(value.boolean ? "true" : "false"); return;
        case JSONKind::Integer: append_json_integer(out, value.integer); return;
        case JSONKind::Float: append_float(out, value.floating); return;
        case JSONKind::String: append_quoted(out, value.text); return;
        case JSONKind::Object: append_object(out, *value.object, indent, depth); return;
        case JSONKind::Array: append_array(out, *value.array, indent, depth); return;
    }
    out.append("null");
}

} // namespace

std::string write_json_object(const JSONObject& object, int indent, int depth) {
    std::string out;
    append_object(out, object, indent, depth);
    return out;
}

std::string write_json_array(const JSONArray& array, int indent, int depth) {
    std::string out;
    append_array(out, array, indent, depth);
    return out;
}

std::string write_json_value(const JSONValue& value, int indent, int depth) {
    std::string out;
    append_value(out, value, indent, depth);
    return out;
}

std::string quote_json_string(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    append_quoted(out, bytes);
    return out;
}

} // namespace velumo
