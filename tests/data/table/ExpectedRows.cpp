// A minimal recursive-descent reader for arrays of flat string objects.
#include "ExpectedRows.h"

#include <cstdint>

namespace velumo_test {

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    std::optional<std::vector<ExpectedRow>> rows() {
        skip_blanks();
        std::vector<ExpectedRow> result;
        // A lone object becomes a list of one row, so {"a":"1"} and [{"a":"1"}] give the same
        // result.
        if (peek() == '{') {
            ExpectedRow row;
            if (!object(row)) return std::nullopt;
            result.push_back(row);
        } else {
            if (!take('[')) return std::nullopt;
            skip_blanks();
            // The empty array is settled here because the loop demands an object on each pass,
            // which also makes a trailing comma, as in [{},], fail.
            if (!take(']')) {
                do {
                    ExpectedRow row;
                    skip_blanks();
                    if (!object(row)) return std::nullopt;
                    result.push_back(row);
                    skip_blanks();
                } while (take(','));
                if (!take(']')) return std::nullopt;
            }
        }
        skip_blanks();
        // Anything but blanks after the value fails the whole read, as in [] x.
        if (at_ != text_.size()) return std::nullopt;
        return result;
    }

private:
    // Past the end this gives '\0', which is none of the characters passed to take(), so take()
    // needs no bounds check.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    void skip_blanks() {
        while (at_ < text_.size() && (peek() == ' ' || peek() == '\n' || peek() == '\r' || peek() == '\t')) ++at_;
    }

    // The caller skips blanks first. On false the row may already hold some pairs, and rows() then
    // drops it.
    bool object(ExpectedRow& row) {
        if (!take('{')) return false;
        skip_blanks();
        if (take('}')) return true;
        do {
            std::string key, value;
            skip_blanks();
            if (!string(key)) return false;
            skip_blanks();
            if (!take(':')) return false;
            skip_blanks();
            if (!string(value)) return false;
            // A repeated key keeps its last value.
            row[key] = value;
            skip_blanks();
        } while (take(','));
        return take('}');
    }

    // Appends the decoded text to out and leaves the cursor after the closing quote; text that
    // ends before that quote gives false. Bytes outside escapes are copied unchanged, so UTF-8
    // passes through.
    bool string(std::string& out) {
        if (!take('"')) return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u':
                if (!unicode(out)) return false;
                break;
            // Quote, backslash and slash stand for themselves after a backslash.
            default: out += e; break;
            }
        }
        return false;
    }

    bool hex4(uint32_t& value) {
        // Near the end of the text substr would quietly return fewer than four characters, so the
        // length is checked first.
        if (at_ + 4 > text_.size()) return false;
        value = static_cast<uint32_t>(std::stoul(text_.substr(at_, 4), nullptr, 16));
        at_ += 4;
        return true;
    }

    bool unicode(std::string& out) {
        uint32_t code = 0;
        if (!hex4(code)) return false;
        if (code >= 0xD800 && code < 0xDC00 && text_.compare(at_, 2, "\\u") == 0) {
            at_ += 2;
            uint32_t low = 0;
            if (!hex4(low)) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, code);
        return true;
    }

    // The size of code picks one to four bytes; the first byte marks the length and each later one
    // carries six bits. 0xE9 gives C3 A9, and 0xFFFD gives EF BF BD.
    static void append_utf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    const std::string& text_;
    size_t             at_ = 0;
};

} // namespace

std::optional<std::vector<ExpectedRow>> read_expected_rows(const std::string& json) { return Reader(json).rows(); }

} // namespace velumo_test
