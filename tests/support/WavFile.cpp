/*
 * Builds a WAV file in memory and writes it in one go, and reads a file's header back to count its
 * frames. The writer emits a 44-byte header and then the samples, least significant byte first;
 * the reader walks the chunks of any RIFF file and does not depend on that fixed layout.
 */
#include "support/WavFile.h"

#include <cmath>
#include <cstring>
#include <string>

#include "support/TestPaths.h"

namespace velumo_test {

namespace {

void put(std::string& bytes, uint64_t value, int size) {
    // Lowest byte first: -32767 in two bytes is 0x8001, stored as 01 80. The cast to unsigned
    // keeps the two's complement bits of negative samples.
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// `value` clipped to -1 … 1 and scaled by `largest`, rounded; NaN is 0
int64_t scaled(float value, double largest) {
    // Must come before the clipping: fmin(1.0, NaN) answers 1.0, which would turn NaN into a
    // full-scale sample.
    if (std::isnan(value)) return 0;
    const double clipped = std::fmax(-1.0, std::fmin(1.0, static_cast<double>(value)));
    return std::llround(clipped * largest);
}

} // namespace

void write_wav(const std::filesystem::path& path, const std::vector<float>& samples, WavSamples form, int channels,
               uint32_t rate) {
    const uint32_t sample_bytes = form == WavSamples::Pcm16 ? 2 : 4;
    const uint32_t data_bytes   = static_cast<uint32_t>(samples.size()) * sample_bytes;
    const uint32_t frame_bytes  = sample_bytes * static_cast<uint32_t>(channels);
    std::string    bytes        = "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36. Two mono 16-bit samples give 40, in a file of 48 bytes.
    put(bytes, 36 + data_bytes, 4);
    bytes += "WAVEfmt ";
    put(bytes, 16, 4);
    put(bytes, form == WavSamples::Float32 ? 3 : 1, 2); // IEEE float or integer PCM
    put(bytes, static_cast<uint32_t>(channels), 2);
    put(bytes, rate, 4);
    put(bytes, rate * frame_bytes, 4);
    put(bytes, frame_bytes, 2);
    put(bytes, sample_bytes * 8, 2);
    bytes += "data";
    put(bytes, data_bytes, 4);
    for (const float value : samples) {
        if (form == WavSamples::Float32) {
            uint32_t bits = 0;
            std::memcpy(&bits, &value, 4);
            put(bytes, bits, 4);
        } else if (form == WavSamples::Pcm16) {
            put(bytes, static_cast<uint64_t>(scaled(value, 32767.0)), 2);
        } else {
            put(bytes, static_cast<uint64_t>(scaled(value, 2147483647.0)), 4);
        }
    }
    std::filesystem::create_directories(path.parent_path());
    write_file(path, bytes);
}

int64_t frames_by_header(const std::filesystem::path& path, int channels) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return -1;
    const std::string bytes = read_file(path);
    const auto        le32  = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
        return v;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return -1;
    if (le32(4) != bytes.size() - 8) return -1;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = le32(at + 4);
        if (bytes.compare(at, 4, "data") == 0) {
            // Divides by 4-byte samples without looking at the format chunk: 16 bytes in stereo
            // are 16 / (4 * 2) = 2 frames.
            return at + 8 + size <= bytes.size() ? static_cast<int64_t>(size) / (4 * channels) : -1;
        }
        // Chunks start at even offsets, so an odd size is followed by a padding byte: a chunk of 5
        // bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + static_cast<size_t>(size) + (size & 1u);
    }
    return -1;
}

} // namespace velumo_test
