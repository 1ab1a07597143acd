// Fuzz target for the audio file decoders: any bytes, taken as a stream
// (recognised by content) and decoded whole as WAV and as MP3, must open or
// fail cleanly; a stream that opens is read to its end, sought, rewound and
// read again, and every read stays inside the block handed to the decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "velumo/audio/AudioFileReader.h"
#include "velumo/audio/SoundFileDecoder.h"
#include "velumo/core/Logging.h"

namespace {

constexpr int BLOCK = 333;

void read_through(velumo::AudioFileReader::Reader& reader) {
    const int channels = reader.channels();
    if (channels <= 0 || channels > 1024) std::abort(); // an open stream has channels
    // exactly sized: the sanitizer sees a write past the block
    std::vector<float> block(static_cast<size_t>(BLOCK * channels));
    uint64_t           total = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        const uint64_t got = reader.read(BLOCK, block.data());
        if (got > static_cast<uint64_t>(BLOCK)) std::abort();
        total += got;
        if (got < static_cast<uint64_t>(BLOCK)) break;
    }
    reader.seek(static_cast<int>(total / 2));
    reader.read(BLOCK, block.data());
    if (reader.rewind() && reader.position() != 0) std::abort();
    reader.read(BLOCK, block.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        velumo::set_console_sink([](const std::string&) {});
        velumo::set_warning_sink([](const std::string&) {});
        velumo::set_error_sink([](const std::string&) {});
        return true;
    }();
    (void)quiet;

    // a copy of exactly the input's size, so that a read past it is seen
    const std::vector<uint8_t> bytes(data, data + size);
    velumo::AudioFileReader    stream;
    if (stream.open_memory(bytes.data(), bytes.size())) read_through(*stream.reader);

    for (velumo::SoundFileKind kind : {velumo::SoundFileKind::WAV, velumo::SoundFileKind::MP3}) {
        velumo::DecodedAudio decoded;
        if (velumo::decode_whole(bytes.data(), bytes.size(), kind, decoded) &&
            decoded.frames.size() != decoded.frame_count * static_cast<uint64_t>(decoded.channels)) {
            std::abort();
        }
    }
    return 0;
}
