// AudioFileReader and its two readers: see AudioFileReader.h.
#include "velumo/audio/AudioFileReader.h"

#include <cstring>

#include "velumo/audio/SoundFileDecoder.h"
#include "velumo/core/Logging.h"

namespace velumo {

// Adapts the int-based Reader interface to the decoder's 64-bit frame counts. It keeps no state
// beyond the decoder, so length and position are asked for afresh on each call.
class AudioFileReader::WAVReader : public Reader {
public:
    bool     open_file(const std::string& path) override;
    bool     open_memory(const uint8_t* data, size_t size) override;
    void     close() override;
    uint64_t read(int frames, float* out) override;
    bool     rewind() override;
    bool     seek(int frame) override;
    int      channels() override;
    int      length() override;
    int      position() override;
    bool     at_end() override; // position >= length
    int      sample_rate() override;

private:
    SoundFileDecoder decoder_;
};

// Differs from WAVReader in two ways: the length is remembered from opening, and the end comes
// from the decoder's input, not from comparing position with length.
class AudioFileReader::MP3Reader : public Reader {
public:
    bool     open_file(const std::string& path) override;
    bool     open_memory(const uint8_t* data, size_t size) override;
    void     close() override;
    uint64_t read(int frames, float* out) override;
    bool     rewind() override;
    bool     seek(int frame) override;
    int      channels() override;
    int      length() override; // taken once at opening; 0 before
    int      position() override;
    bool     at_end() override; // the decoder ran out of input
    int      sample_rate() override;

private:
    SoundFileDecoder decoder_;
    // Kept at 64 bits and cut only in length(); close() leaves it as it was.
    uint64_t         frame_count_ = 0;
};

namespace {

// frames as int: a negative count reads nothing
uint64_t read_frames(SoundFileDecoder& decoder, int frames, float* out) {
    // Without the sign test, -1 would be cast to 2^64 - 1 frames and the decoder asked to write
    // far past out.
    return frames > 0 ? decoder.read(static_cast<uint64_t>(frames), out) : 0;
}

// a frame as int is sign-extended: a negative frame is refused
bool seek_frame(SoundFileDecoder& decoder, int frame) {
    // The sign test short-circuits, so a refused frame never reaches the decoder and leaves its
    // position alone.
    return frame >= 0 && decoder.seek(static_cast<uint64_t>(frame));
}

// Values up to 2147483647 pass unchanged; larger ones wrap, so 3000000000 comes back as
// -1294967296.
int low_32_bits(uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

} // namespace

int32_t audio_file_type(const uint8_t* data, size_t size) {
    // The 12-byte minimum keeps every comparison below in bounds, the furthest being bytes 8 to
    // 11.
    if (data == nullptr || size < 12) return AudioFileReader::NONE;
    // Bytes 4 to 7 hold the RIFF chunk size, which varies from file to file, so they are not
    // compared.
    if (std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) return AudioFileReader::WAV;
    if (std::memcmp(data, "ID3", 3) == 0) return AudioFileReader::MP3;
    // 0xE0 has the top three bits set, which with 0xFF makes the eleven set bits of a frame sync:
    // FF FB passes, FF D8 does not.
    if (data[0] == 0xFF && data[1] >= 0xE0) return AudioFileReader::MP3;
    return AudioFileReader::NONE;
}

AudioFileReader::~AudioFileReader() {
    // The reader goes in the destructor body, before the member `memory` is destroyed, so the
    // decoder never outlives the bytes it reads.
    if (is_open && reader != nullptr) reader->close();
    delete reader;
}

bool AudioFileReader::open_memory(const uint8_t* data, size_t size) {
    // The old reader is closed and deleted before `memory` changes, since its decoder reads from
    // there. This happens before the new data is checked, so a failed call also ends the previous
    // stream. `data` must not point into this object's own `memory`, which is cleared before the
    // copy.
    if (is_open && reader != nullptr) reader->close();
    delete reader;
    reader  = nullptr;
    is_open = false;
    type    = NONE;
    memory.clear();
    if (data == nullptr || size < 12) {
        error("@AudioFileReader: invalid memory buffer");
        return false;
    }
    // Set before the decoder is tried and kept if it refuses, so is_open, not type, tells whether
    // a stream is ready.
    type = audio_file_type(data, size);
    if (type == WAV) {
        reader = new WAVReader();
    } else if (type == MP3) {
        reader = new MP3Reader();
    } else {
        error("@AudioFileReader: unknown in-memory file type");
        return false;
    }
    // Copied only once the type is known, so unrecognised data costs no copy. The decoder gets the
    // copy's address, letting the caller free its bytes after the return; `memory` must not be
    // resized while the reader is open.
    memory.assign(data, data + size);
    if (reader->open_memory(memory.data(), memory.size())) {
        is_open = true;
        return true;
    }
    // Same order as above: the reader first, then its bytes. shrink_to_fit asks for the storage
    // back, as clear() alone keeps the capacity.
    delete reader;
    reader = nullptr;
    memory.clear();
    memory.shrink_to_fit();
    error("@AudioFileReader: error opening in-memory buffer");
    return false;
}

// ---- WAV --------------------------------------------------------------------

bool AudioFileReader::WAVReader::open_file(const std::string& path) {
    return decoder_.open_file(path, SoundFileKind::WAV);
}
bool AudioFileReader::WAVReader::open_memory(const uint8_t* data, size_t size) {
    return decoder_.open_memory(data, size, SoundFileKind::WAV);
}
void     AudioFileReader::WAVReader::close() { decoder_.close(); }
uint64_t AudioFileReader::WAVReader::read(int frames, float* out) { return read_frames(decoder_, frames, out); }
bool     AudioFileReader::WAVReader::rewind() { return decoder_.seek(0); }
bool     AudioFileReader::WAVReader::seek(int frame) { return seek_frame(decoder_, frame); }
int      AudioFileReader::WAVReader::channels() { return decoder_.channels(); }
int      AudioFileReader::WAVReader::length() { return low_32_bits(decoder_.length()); }
int      AudioFileReader::WAVReader::position() { return low_32_bits(decoder_.position()); }
// True once the last frame is read: with 1000 frames, position 1000 is the end. A file of no
// frames is at its end from the start.
bool     AudioFileReader::WAVReader::at_end() { return position() >= length(); }
int      AudioFileReader::WAVReader::sample_rate() { return decoder_.sample_rate(); }

// ---- MP3 --------------------------------------------------------------------

bool AudioFileReader::MP3Reader::open_file(const std::string& path) {
    if (!decoder_.open_file(path, SoundFileKind::MP3)) return false;
    // Taken only after a successful open; a refused one returns earlier and leaves the count
    // untouched.
    frame_count_ = decoder_.length();
    return true;
}
bool AudioFileReader::MP3Reader::open_memory(const uint8_t* data, size_t size) {
    if (!decoder_.open_memory(data, size, SoundFileKind::MP3)) return false;
    frame_count_ = decoder_.length();
    return true;
}
void     AudioFileReader::MP3Reader::close() { decoder_.close(); }
uint64_t AudioFileReader::MP3Reader::read(int frames, float* out) { return read_frames(decoder_, frames, out); }
bool     AudioFileReader::MP3Reader::rewind() { return decoder_.seek(0); }
bool     AudioFileReader::MP3Reader::seek(int frame) { return seek_frame(decoder_, frame); }
int      AudioFileReader::MP3Reader::channels() { return decoder_.channels(); }
int      AudioFileReader::MP3Reader::length() { return low_32_bits(frame_count_); }
int      AudioFileReader::MP3Reader::position() { return low_32_bits(decoder_.position()); }
// The length may be an estimate, so comparing position with it could end too early or never; the
// decoder's own state decides.
bool     AudioFileReader::MP3Reader::at_end() { return decoder_.input_ended(); }
int      AudioFileReader::MP3Reader::sample_rate() { return decoder_.sample_rate(); }

} // namespace velumo
