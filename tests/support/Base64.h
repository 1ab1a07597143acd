/*
 * Encodes each group of three bytes as four base64 digits, padding a short last group.
 */
#pragma once
// Bytes as standard base64 (with padding), for data URIs built in tests.
#include <cstddef>
#include <cstdint>
#include <string>

namespace velumo_test {

inline std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string       out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast keeps bytes above 127 from sign-extending into the other digits.
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
        out += digits[group >> 18];
        out += digits[(group >> 12) & 63];
        // A single "M" (77) gives digits 19 and 16, then padding: "TQ==".
        out += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return out;
}

} // namespace velumo_test
