// The JSON writer. Everything goes into one growing buffer (TextOut) that is
// copied once into the result string; the public functions that return text
// per container are thin wrappers around it.
#include "JSONWriter.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "JSONNumbers.h"
#include "velumo/core/Logging.h"

namespace velumo {

namespace {

// "\n" and 63 blanks: the start of an indented line, copied whole.
constexpr char ready_line_start[65] = "\n                                                               ";
static_assert(ready_line_start[63] == ' ' && ready_line_start[64] == 0);

// An append-only text buffer, grown by doubling, so that small appends are a
// bounds check and a copy. It is raw memory rather than a string: growing it
// fills nothing in, and a large block grows in place (realloc), so the text
// is copied once, into the result.
class TextOut {
public:
    TextOut() = default;
    ~TextOut() { std::free(storage_); }
    TextOut(const TextOut&)            = delete;
    TextOut& operator=(const TextOut&) = delete;

    void put(char c) {
        room(1);
        storage_[length_++] = c;
    }
    void put(std::string_view text) {
        room(text.size());
        std::memcpy(storage_ + length_, text.data(), text.size());
        length_ += text.size();
    }
    // a line feed followed by `blanks` blanks; the usual shallow indents are
    // one fixed-size copy of a ready line start, of which only the needed part counts
    void put_line_start(size_t blanks) {
        static constexpr size_t ready_size = 64;
        room(std::max(blanks + 1, ready_size));
        char* at = storage_ + length_;
        if (blanks < ready_size) {
            std::memcpy(at, ready_line_start, ready_size);
        } else {
            at[0] = '\n';
            std::memset(at + 1, ' ', blanks);
        }
        length_ += blanks + 1;
    }
    // room for `size` bytes at the end; `commit` says how many were used
    char* tail(size_t size) {
        room(size);
        return storage_ + length_;
    }
    void commit(const char* end) { length_ = static_cast<size_t>(end - storage_); }

    std::string take() const { return std::string(storage_ == nullptr ? "" : storage_, length_); }

private:
    void room(size_t size) {
        if (length_ + size <= capacity_) return;
        const size_t wanted = std::max(capacity_ * 2, std::max<size_t>(length_ + size, 256));
        void*        grown  = std::realloc(storage_, wanted);
        if (grown == nullptr) throw std::bad_alloc(); // as a growing string would; storage_ is still ours
        storage_  = static_cast<char*>(grown);
        capacity_ = wanted;
    }

    char*  storage_  = nullptr;
    size_t length_   = 0;
    size_t capacity_ = 0;
};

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

void put_escape(TextOut& out, unsigned char byte, char escape) {
    static constexpr char hex[] = "0123456789abcdef";
    if (escape != 'u') {
        const char pair[2] = {'\\', escape};
        out.put(std::string_view(pair, 2));
        return;
    }
    const char sequence[6] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
    out.put(std::string_view(sequence, 6));
}

void put_quoted(TextOut& out, std::string_view bytes) {
    out.put('"');
    size_t run_start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte   = static_cast<unsigned char>(bytes[i]);
        const char escape = escape_table[byte];
        if (escape == 0) continue;
        out.put(bytes.substr(run_start, i - run_start));
        put_escape(out, byte, escape);
        run_start = i + 1;
    }
    out.put(bytes.substr(run_start));
    out.put('"');
}

void put_value(TextOut& out, const JSONValue& value, int indent, int depth);

// Line breaks and key separator of one layout.
struct Layout {
    bool indented;
    int  indent;

    void break_line(TextOut& out, int level) const {
        if (indented) out.put_line_start(static_cast<size_t>(level) * static_cast<size_t>(indent));
    }
    std::string_view key_separator() const { return indented ? std::string_view(": ") : std::string_view(":"); }
};

void put_object(TextOut& out, const JSONObject& object, int indent, int depth) {
    const JSONObjectEntriesView entries = object.entries();
    if (entries.empty()) {
        out.put("{}");
        return;
    }
    const Layout layout{indent > 0, indent};
    out.put('{');
    bool first = true;
    for (const auto& [key, value] : entries) {
        if (!first) out.put(',');
        first = false;
        layout.break_line(out, depth + 1);
        put_quoted(out, key);
        out.put(layout.key_separator());
        put_value(out, value, indent, depth + 1);
    }
    layout.break_line(out, depth);
    out.put('}');
}

void put_array(TextOut& out, const JSONArray& array, int indent, int depth) {
    const std::vector<JSONValue>& values = array.values();
    if (values.empty()) {
        out.put("[]");
        return;
    }
    const Layout layout{indent > 0, indent};
    out.put('[');
    bool first = true;
    for (const JSONValue& value : values) {
        if (!first) out.put(',');
        first = false;
        layout.break_line(out, depth + 1);
        put_value(out, value, indent, depth + 1);
    }
    layout.break_line(out, depth);
    out.put(']');
}

void put_float(TextOut& out, double value) {
    if (!std::isfinite(value)) {
        warning("write_json_value: ", value, " has no JSON form, written as null");
        out.put("null");
        return;
    }
    out.commit(write_json_float(out.tail(json_number_room), value));
}

void put_value(TextOut& out, const JSONValue& value, int indent, int depth) {
    switch (value.kind) {
        case JSONKind::Null: out.put("null"); return;
        case JSONKind::Boolean: out.put(value.boolean ? "true" : "false"); return;
        case JSONKind::Integer: out.commit(write_json_integer(out.tail(json_number_room), value.integer)); return;
        case JSONKind::Float: put_float(out, value.floating); return;
        case JSONKind::String: put_quoted(out, value.text); return;
        case JSONKind::Object: put_object(out, *value.object, indent, depth); return;
        case JSONKind::Array: put_array(out, *value.array, indent, depth); return;
    }
    out.put("null");
}

} // namespace

std::string write_json_object(const JSONObject& object, int indent, int depth) {
    TextOut out;
    put_object(out, object, indent, depth);
    return out.take();
}

std::string write_json_array(const JSONArray& array, int indent, int depth) {
    TextOut out;
    put_array(out, array, indent, depth);
    return out.take();
}

std::string write_json_value(const JSONValue& value, int indent, int depth) {
    TextOut out;
    put_value(out, value, indent, depth);
    return out.take();
}

std::string quote_json_string(std::string_view bytes) {
    TextOut out;
    put_quoted(out, bytes);
    return out.take();
}

} // namespace velumo
