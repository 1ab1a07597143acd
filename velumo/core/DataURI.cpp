// Data URI payload decoding: Base64 and percent-encoding.
#include "velumo/core/DataURI.h"

#include <array>
#include <sstream>
#include <string>

#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"

namespace velumo {

namespace {

// -1 for bytes outside the alphabet; built once, kept for the process
const std::array<int8_t, 256>& base64_values() {
    static const std::array<int8_t, 256> values = [] {
        std::array<int8_t, 256> table{};
        // Zero is the value of 'A', so without this fill every byte outside the alphabet would
        // decode as one.
        table.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
        return table;
    }();
    return values;
}

// Two bytes read as a hexadecimal number the way a text stream reads one
// (a leading blank skipped, a sign accepted, one digit enough).
bool parse_hex_pair(std::string_view two, int& value) {
    // "4G" reads as 4 because the stream stops at the G; "GG" fails.
    std::istringstream stream{std::string(two)};
    stream >> std::hex >> value;
    return !stream.fail();
}

} // namespace

// `bits` is the number of unread bits minus 8, so a byte is ready once it reaches 0. For "TWFu", T
// (19) leaves -2 and W (22) makes it 4: 1238 >> 4 is 77, the letter M. Bits left over at the end
// are dropped, so a lone character yields nothing.
std::vector<uint8_t> decode_base64(std::string_view payload) {
    const auto&          values = base64_values();
    std::vector<uint8_t> out;
    out.reserve(payload.size() * 3 / 4);
    uint32_t accumulator = 0;
    int      bits        = -8;
    for (const char c : payload) {
        const int value = values[static_cast<unsigned char>(c)];
        if (value < 0) break;
        // at most 14 bits are ever still to be emitted
        accumulator = ((accumulator << 6) | static_cast<uint32_t>(value)) & 0x3FFFu;
        bits += 6;
        if (bits >= 0) {
            out.push_back(static_cast<uint8_t>((accumulator >> bits) & 0xFFu));
            bits -= 8;
        }
    }
    return out;
}

std::vector<uint8_t> decode_percent(std::string_view payload) {
    std::vector<uint8_t> out;
    out.reserve(payload.size());
    size_t i = 0;
    while (i < payload.size()) {
        const char c = payload[i];
        if (c == '%') {
            // A percent sign without two bytes after it stands for itself, so "100%" is unchanged.
            if (i + 2 >= payload.size()) {
                out.push_back('%');
                ++i;
                continue;
            }
            int value = 0;
            if (parse_hex_pair(payload.substr(i + 1, 2), value)) {
                // A signed pair can be negative: "%-1" gives byte 255.
                out.push_back(static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFFu));
                i += 3;
            } else {
                // Only the percent sign is dropped; the two bytes after it are read again as
                // ordinary text, so "%GG" gives "GG".
                ++i;
            }
            continue;
        }
        out.push_back(c == '+' ? ' ' : static_cast<uint8_t>(c));
        ++i;
    }
    return out;
}

bool is_data_uri(std::string_view name) {
    if (name.size() < 5 || name[4] != ':') return false;
    for (size_t i = 0; i < 4; ++i) {
        // Setting bit 0x20 lowers an ASCII capital; no other byte is turned into one of these four
        // letters.
        if ((name[i] | 0x20) != "data"[i]) return false;
    }
    return true;
}

std::string logged_name(const std::string& name) {
    const std::string_view whole(name);
    size_t                 start = 0;
    // Tries the start of the name, then the position after each slash, and stops at the first
    // match: "assets/data:..." matches at 7. A trailing slash leaves an empty rest, which does not
    // match and ends the search.
    while (start != std::string_view::npos && !is_data_uri(whole.substr(start))) {
        start = whole.find('/', start);
        if (start != std::string_view::npos) ++start;
    }
    if (start == std::string_view::npos) return one_line_name(name);
    const std::string_view uri = whole.substr(start);
    std::string            shown = one_line_name(std::string(whole.substr(0, start)));
    // counted as shown: escaped control bytes take four characters each
    size_t      used = 0;
    std::string head;
    for (; used < uri.size(); ++used) {
        // Escaping byte by byte keeps the cut from falling inside an escape: with 38 characters
        // used, a four-character one is left out whole.
        const std::string piece = one_line_name(std::string(1, uri[used]));
        if (head.size() + piece.size() > DATA_URI_NAMED_BYTES) break;
        head += piece;
    }
    shown += head;
    if (used < uri.size()) shown += "... (" + std::to_string(uri.size()) + " bytes)";
    return shown;
}

// Expects a name that is_data_uri accepts, since the scheme is not tested again here. The first
// comma ends the meta, so later ones belong to the payload: "data:,a,b" gives "a,b".
std::vector<uint8_t> decode_data_uri(const std::string& uri) {
    const size_t comma = uri.find(',');
    if (comma == std::string::npos) {
        warning("Malformed data URI.");
        return {};
    }
    const size_t           meta_start = 5; // after the scheme
    const std::string_view meta       = std::string_view(uri).substr(meta_start, comma >= meta_start ? comma - meta_start : 0);
    const std::string_view payload    = std::string_view(uri).substr(comma + 1);
    // The search is case-sensitive and finds the marker anywhere in the meta; ";BASE64" is
    // therefore decoded as percent-encoded.
    if (meta.find(";base64") != std::string_view::npos) return decode_base64(payload);
    return decode_percent(payload);
}

} // namespace velumo
