// Byte-string helpers (see TextUtils.h).
#include "velumo/core/TextUtils.h"

#include <stdexcept>

namespace velumo {

namespace {
// Each helper builds a new string or answers a test, and leaves its arguments as they were.
// Outside names pass through excerpt and then one_line_name; an integer argument is read through
// argument_text_value, whose exception passes on to the caller.
constexpr const char* whitespace = " \t\n\r\f\v";
}

std::string join(const std::vector<std::string>& list, const std::string& separator) {
    std::string result;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) result += separator;
        result += list[i];
    }
    return result;
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(whitespace);
    // Empty or all-blank text ends here, so the search for `last` always finds a byte.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(whitespace);
    return text.substr(first, last - first + 1);
}

bool begins_with(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix) {
    // The size test must come first: for a longer suffix the unsigned subtraction would wrap.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string excerpt(const std::string& text, size_t most) {
    if (text.size() <= most) return text;
    // `cut` indexes the first byte dropped: "abcéd" (6 bytes) with `most` 4 backs off to 3, giving
    // "abc… ( 6 bytes )".
    size_t cut = most;
    // back off over continuation bytes (10xxxxxx) to the start of a sequence
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "… ( " + std::to_string(text.size()) + " bytes )";
}

// Cutting before escaping means no \xNN is split, though escapes may lengthen the result.
std::string quoted_name(const std::string& name) { return one_line_name(excerpt(name)); }

std::string one_line_name(const std::string& name) {
    static const char digits[] = "0123456789ABCDEF";
    std::string       shown;
    shown.reserve(name.size());
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up would otherwise compare below 0x20 and be
        // escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        shown += "\\x";
        shown += digits[byte >> 4];
        shown += digits[byte & 0xF];
    }
    return shown;
}

std::string argument_text_value(const std::string& argument) {
    const auto equals = argument.find('=');
    if (equals == std::string::npos) throw std::invalid_argument("no '=' character found in argument.");
    // "a=b=c" gives "b=c"; "a=" gives an empty text.
    return argument.substr(equals + 1);
}

int argument_int_value(const std::string& argument) { return std::stoi(argument_text_value(argument)); }

} // namespace velumo
