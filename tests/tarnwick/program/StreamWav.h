// What a WAV file written into a stream holds, for the tests of outputs on
// standard output or error.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace stream_wav {

// The chunk `id` of a RIFF file (its bytes), or nullopt.
inline std::optional<std::string> riff_chunk(const std::string& wav, const char* id) {
    if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return std::nullopt;
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t size = 0;
        std::memcpy(&size, wav.data() + at + 4, 4);
        if (wav.compare(at, 4, id) == 0) return wav.substr(at + 8, size);
        at += 8 + static_cast<size_t>(size) + (size & 1u);
    }
    return std::nullopt;
}

// The WAV file `file` as a stream carries it: the plain 16-byte format (an
// extensible one's tag replaced by the tag its sub-format names), the data,
// and sizes that say "unknown", as a stream cannot go back to its header.
inline std::string as_stream(const std::string& file) {
    const std::string whole  = riff_chunk(file, "fmt ").value_or(std::string());
    std::string       format = whole.substr(0, 16);
    if (whole.size() >= 26 && whole.compare(0, 2, "\xFE\xFF") == 0) format.replace(0, 2, whole.substr(24, 2));
    const std::string data   = riff_chunk(file, "data").value_or(std::string());
    const std::string unknown(4, '\xFF');
    return "RIFF" + unknown + "WAVEfmt " + std::string("\x10\0\0\0", 4) + format + "data" + unknown + data;
}

} // namespace stream_wav
