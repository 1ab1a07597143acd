#pragma once
// Decoding of data URIs ("data:" meta "," payload) into bytes.
//
// Only ";base64" in the meta matters: with it the payload is Base64, without
// it percent-encoded; the media type is ignored. Base64 decoding stops at the
// first byte outside the alphabet (so "=" padding, blanks and everything
// after them end the data), and its accumulator is unsigned and masked to
// the bits still needed, so no input can overflow it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velumo {

// True for a name that begins with "data:" in any mix of capitals (a URI's
// scheme is case-insensitive).
bool is_data_uri(std::string_view name);

// The decoded payload of a data URI; no bytes after the warning
// "Malformed data URI." when the name has no comma.
std::vector<uint8_t> decode_data_uri(const std::string& uri);

// How every loader names what it was given in a log line, so that no name
// makes a line long or splits it: control bytes shown as \xNN
// (one_line_name), and a data URI, at the start or after a folder's "/" of
// a path a loader made of it, by its first DATA_URI_NAMED_BYTES characters
// as shown, "..." and its length when it has more
// ("data:image/png;base64,iVBORw0KGgoAAAAAAA... (271419 bytes)").
inline constexpr size_t DATA_URI_NAMED_BYTES = 40;
std::string logged_name(const std::string& name);

std::vector<uint8_t> decode_base64(std::string_view payload);
std::vector<uint8_t> decode_percent(std::string_view payload);

} // namespace velumo
