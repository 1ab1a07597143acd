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

// The decoded payload of a name that begins with "data:"; no bytes after the
// warning "Malformed data URI." when the name has no comma.
std::vector<uint8_t> decode_data_uri(const std::string& uri);

// How a log line names what a loader was given: a data URI longer than
// DATA_URI_NAMED_BYTES by its first DATA_URI_NAMED_BYTES bytes, "..." and its
// length ("data:image/png;base64,iVBORw0KGgoAAAANSUhE... (271419 bytes)"),
// any other name as it is.
inline constexpr size_t DATA_URI_NAMED_BYTES = 40;
std::string logged_name(const std::string& name);

std::vector<uint8_t> decode_base64(std::string_view payload);
std::vector<uint8_t> decode_percent(std::string_view payload);

} // namespace velumo
