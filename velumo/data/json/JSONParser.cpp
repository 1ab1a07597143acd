// The recursive-descent JSON reader. Invariant: every parse_* starts at the
// current position and leaves it just after what it consumed; the position
// may pass the end after a skipped literal, and at_end() covers that.
#include "JSONParser.h"

#include <algorithm>
#include <memory>

#include "JSONNumbers.h"

namespace velumo {

namespace {

bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads four bytes the way the standard unsigned base-16 conversion reads a
// text: leading white space, a sign, an optional 0x prefix, then hex digits up
// to the first other byte. Locale-free. Throws "stoul" when no digit is read.
uint64_t read_escape_number(std::string_view four) {
    size_t i = 0;
    while (i < four.size() && is_white_space(four[i])) ++i;
    bool negative = false;
    if (i < four.size() && (four[i] == '+' || four[i] == '-')) {
        negative = four[i] == '-';
        ++i;
    }
    if (i + 2 < four.size() && four[i] == '0' && (four[i + 1] == 'x' || four[i + 1] == 'X') &&
        hex_digit_value(four[i + 2]) >= 0) {
        i += 2;
    }
    uint64_t value  = 0;
    bool     digits = false;
    while (i < four.size() && hex_digit_value(four[i]) >= 0) {
        value  = value * 16 + static_cast<uint64_t>(hex_digit_value(four[i]));
        digits = true;
        ++i;
    }
    if (!digits) throw JSONParseError("stoul");
    return negative ? (~value + 1) : value;
}

void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000 || code > 0x10FFFF) {
        // also the fallback for the odd values a signed or prefixed escape can give
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool is_high_surrogate(uint32_t code) { return code >= 0xD800 && code <= 0xDBFF; }

// The low surrogate of a pair when the text at `at` is exactly \uDC00..\uDFFF.
int low_surrogate_at(std::string_view text, uint64_t at) {
    if (text.size() < 6 || at > text.size() - 6 || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int code = 0;
    for (int k = 0; k < 4; ++k) {
        const int digit = hex_digit_value(text[at + 2 + k]);
        if (digit < 0) return -1;
        code = code * 16 + digit;
    }
    return (code >= 0xDC00 && code <= 0xDFFF) ? code : -1;
}

// A byte from the file as it goes into a log line: printable ASCII as it is,
// anything else as \xNN, so a hostile file cannot send terminal escapes.
std::string printable_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) return std::string(1, c);
    static constexpr char hex[] = "0123456789abcdef";
    return std::string{'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
}

// Keeps the nesting depth while one container is being read.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) {
        if (++depth_ > JSONParser::max_depth) throw JSONParseError("nesting deeper than 512 levels");
    }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&)            = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

bool key_less(const JSONObjectEntry& a, const JSONObjectEntry& b) { return a.first < b.first; }

// Entries in the order read become the object's entries: ordered by key, and
// a key read more than once keeps the value read last, as setting it again would.
void sort_keeping_last_of_each_key(JSONObjectEntries& entries) {
    bool strictly_increasing = true;
    for (size_t i = 1; i < entries.size() && strictly_increasing; ++i) {
        strictly_increasing = entries[i - 1].first < entries[i].first;
    }
    if (strictly_increasing) return; // what this module writes: nothing to do
    std::stable_sort(entries.begin(), entries.end(), key_less);
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool last_of_its_key = i + 1 == entries.size() || entries[i].first != entries[i + 1].first;
        if (!last_of_its_key) continue;
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
}

} // namespace

JSONParser::JSONParser(std::string_view text, uint64_t position)
    : text_(text), position_(position), element_buffers_(max_depth + 1), entry_buffers_(max_depth + 1) {}

void JSONParser::skip_white_space() {
    while (!at_end() && is_white_space(peek())) ++position_;
}

JSONObject JSONParser::parse_object() {
    DepthGuard depth(depth_);
    skip_white_space();
    if (!at_end() && peek() == '}') {
        ++position_;
        return JSONObject();
    }
    // indexed anew each time: deeper levels never resize the outer vector, but stay safe
    const auto level = static_cast<size_t>(depth_);
    entry_buffers_[level].clear();
    while (true) {
        skip_white_space();
        if (at_end() || peek() != '"') throw JSONParseError("expected '\"' for object key");
        ++position_;
        std::string key = parse_string();
        skip_white_space();
        if (at_end() || peek() != ':') throw JSONParseError("expected ':' after key");
        ++position_;
        // read straight into its place: a value is a large record, not worth moving twice
        JSONObjectEntries& entries = entry_buffers_[level];
        entries.emplace_back(std::move(key), JSONValue());
        parse_value_into(entries.back().second);
        skip_white_space();
        if (!at_end() && peek() == '}') {
            ++position_;
            JSONObjectEntries& gathered = entry_buffers_[level];
            sort_keeping_last_of_each_key(gathered);
            JSONObject object(JSONObjectEntries(std::make_move_iterator(gathered.begin()),
                                                std::make_move_iterator(gathered.end())));
            gathered.clear();
            return object;
        }
        if (at_end() || peek() != ',') throw JSONParseError("expected ',' or '}'");
        ++position_;
    }
}

JSONArray JSONParser::parse_array() {
    DepthGuard depth(depth_);
    skip_white_space();
    if (!at_end() && peek() == ']') {
        ++position_;
        return JSONArray();
    }
    // indexed anew each time: deeper levels never resize the outer vector, but stay safe
    const auto level = static_cast<size_t>(depth_);
    element_buffers_[level].clear();
    while (true) {
        std::vector<JSONValue>& elements = element_buffers_[level];
        elements.emplace_back();
        parse_value_into(elements.back());
        skip_white_space();
        if (at_end()) throw JSONParseError("expected ',' or ']'");
        if (peek() == ']') {
            ++position_;
            std::vector<JSONValue>& gathered = element_buffers_[level];
            JSONArray array(std::vector<JSONValue>(std::make_move_iterator(gathered.begin()),
                                                   std::make_move_iterator(gathered.end())));
            gathered.clear();
            return array;
        }
        if (peek() != ',') throw JSONParseError("expected ',' or ']'");
        ++position_;
    }
}

JSONValue JSONParser::parse_value() {
    JSONValue value;
    parse_value_into(value);
    return value;
}

// `out` is a null value; on an error it may be left half set, and is dropped with the rest.
void JSONParser::parse_value_into(JSONValue& out) {
    skip_white_space();
    if (at_end()) throw JSONParseError("unexpected end of JSON");
    const char c = peek();
    switch (c) {
        case '"':
            ++position_;
            out.text = parse_string();
            out.kind = JSONKind::String;
            return;
        case '{':
            ++position_;
            out.object = std::make_unique<JSONObject>(parse_object());
            out.kind   = JSONKind::Object;
            return;
        case '[':
            ++position_;
            out.array = std::make_unique<JSONArray>(parse_array());
            out.kind  = JSONKind::Array;
            return;
        case 't':
            position_ += 4;
            out.boolean = true;
            out.kind    = JSONKind::Boolean;
            return;
        case 'f':
            position_ += 5;
            out.boolean = false;
            out.kind    = JSONKind::Boolean;
            return;
        case 'n': position_ += 4; return;
        default: break;
    }
    if (c == '-' || is_digit(c)) {
        parse_number_into(out);
        return;
    }
    throw JSONParseError("unexpected character: " + printable_byte(c));
}

void JSONParser::parse_number_into(JSONValue& out) {
    const uint64_t       start   = position_;
    const char*          data    = text_.data();
    const JSONNumberText scanned = scan_json_number(data + start, data + text_.size());
    position_                    = static_cast<uint64_t>(scanned.end - data);
    if (scanned.has_value) {
        out.kind = scanned.is_float ? JSONKind::Float : JSONKind::Integer;
        out.floating = scanned.is_float ? scanned.floating : 0.0;
        out.integer  = scanned.is_float ? 0 : scanned.integer;
        return;
    }
    const std::string_view number = text_.substr(start, position_ - start);
    if (scanned.is_float) {
        const auto value = parse_json_float(number);
        if (!value) throw JSONParseError("stod");
        out.kind     = JSONKind::Float;
        out.floating = *value;
        return;
    }
    const auto value = parse_json_integer(number);
    if (!value) throw JSONParseError("stoll");
    out.kind    = JSONKind::Integer;
    out.integer = *value;
}

std::string JSONParser::parse_string() {
    std::string out;
    while (true) {
        const uint64_t run_start = position_;
        while (!at_end() && peek() != '"' && peek() != '\\') ++position_;
        out.append(text_.data() + run_start, position_ - run_start);
        if (at_end()) throw JSONParseError("unterminated string");
        const char c = text_[position_++];
        if (c == '"') return out;
        if (at_end()) {
            // a backslash as the very last byte is plain text; the string then runs out
            out.push_back('\\');
            throw JSONParseError("unterminated string");
        }
        const char escape = text_[position_++];
        switch (escape) {
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': parse_unicode_escape(out); break;
            default: out.push_back(escape); break; // quote, slash, backslash and any other byte
        }
    }
}

// Called just after the u. A surrogate pair becomes one 4-byte UTF-8
// sequence; a lone surrogate is kept as its own 3 bytes.
void JSONParser::parse_unicode_escape(std::string& out) {
    if (text_.size() - position_ < 4) return; // too short: the escape is dropped
    const uint64_t number = read_escape_number(text_.substr(position_, 4));
    position_ += 4;
    const auto code = static_cast<uint32_t>(number);
    if (is_high_surrogate(code)) {
        const int low = low_surrogate_at(text_, position_);
        if (low >= 0) {
            position_ += 6;
            append_utf8(out, 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00));
            return;
        }
    }
    append_utf8(out, code);
}

} // namespace velumo
