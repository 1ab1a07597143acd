// SoundFileDecoder over libsndfile: see SoundFileDecoder.h. The only file
// that names libsndfile.
#include "velumo/audio/SoundFileDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "velumo/core/LoadFile.h"
#include "velumo/core/StopSignals.h"

namespace velumo {

namespace {

using Cursor = SoundFileDecoder::MemoryCursor;

sf_count_t cursor_length(void* user) { return static_cast<Cursor*>(user)->size; }

sf_count_t cursor_seek(sf_count_t offset, int whence, void* user) {
    auto*      cursor = static_cast<Cursor*>(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target = cursor->at + offset;
    if (whence == SEEK_END) target = cursor->size + offset;
    cursor->at = std::clamp<sf_count_t>(target, 0, cursor->size);
    return cursor->at;
}

sf_count_t cursor_read(void* destination, sf_count_t count, void* user) {
    auto*      cursor = static_cast<Cursor*>(user);
    sf_count_t n      = std::clamp<sf_count_t>(count, 0, cursor->size - cursor->at);
    if (n > 0) std::memcpy(destination, cursor->data + cursor->at, static_cast<size_t>(n));
    cursor->at += n;
    return n;
}

sf_count_t cursor_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t cursor_tell(void* user) { return static_cast<Cursor*>(user)->at; }

bool format_is(int format, SoundFileKind kind) {
    const int major = format & SF_FORMAT_TYPEMASK;
    if (kind == SoundFileKind::MP3) return major == SF_FORMAT_MPEG;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

uint32_t little_endian_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// True when the RIFF data chunk claims more bytes than follow it. A size of
// 0 or 0xFFFFFFFF (written while streaming, or RF64's placeholder) claims
// nothing.
bool wav_data_cut_short(const uint8_t* data, size_t size) {
    uint64_t at = 12;
    while (at + 8 <= size) {
        const uint32_t chunk_size = little_endian_u32(data + at + 4);
        if (std::memcmp(data + at, "data", 4) == 0) {
            if (chunk_size == 0 || chunk_size == 0xFFFFFFFFu) return false;
            return chunk_size > size - (at + 8);
        }
        at += 8 + static_cast<uint64_t>(chunk_size) + (chunk_size & 1u);
    }
    return false;
}

constexpr uint64_t READ_BLOCK_FRAMES = 4096;

// The most floats a file's bytes decode to as far as room is reserved for
// them ahead: more than any WAV or MP3 a person records (8-bit PCM gives
// one a byte, 128 kb/s MP3 about six), so that a header that promises more
// than its bytes can hold reserves no more than this.
constexpr uint64_t RESERVED_FLOATS_PER_BYTE = 8;

// the floats taken over between two looks at the stop when the room grows
constexpr size_t GROWTH_BLOCK_FLOATS = size_t(1) << 20;

// Room for at least `needed` floats in `frames`, which holds `used`. A
// larger buffer takes the floats over a block at a time and looks at the
// stop between blocks: a vector's own growth copies all that was decoded
// without looking (seconds for a sample of many minutes). False when a stop
// came first.
bool grow_unless_stopped(std::vector<float>& frames, size_t used, size_t needed) {
    if (needed <= frames.capacity()) return true;
    std::vector<float> grown;
    grown.reserve(std::max(needed, frames.capacity() * 2));
    for (size_t at = 0; at < used; at += GROWTH_BLOCK_FLOATS) {
        if (stop_signal() != 0) return false;
        const size_t end = std::min(used, at + GROWTH_BLOCK_FLOATS);
        grown.insert(grown.end(), frames.begin() + static_cast<std::ptrdiff_t>(at),
                     frames.begin() + static_cast<std::ptrdiff_t>(end));
    }
    frames.swap(grown);
    return true;
}

} // namespace

SoundFileDecoder::~SoundFileDecoder() { close(); }

bool SoundFileDecoder::open_memory(const uint8_t* data, size_t size, SoundFileKind kind) {
    close();
    return open_bytes(data, size, kind);
}

bool SoundFileDecoder::open_bytes(const uint8_t* data, size_t size, SoundFileKind kind) {
    if (data == nullptr || size == 0) return false;
    if (kind == SoundFileKind::WAV && wav_data_cut_short(data, size)) return false;
    cursor_ = MemoryCursor{data, static_cast<int64_t>(size), 0};

    SF_VIRTUAL_IO io{cursor_length, cursor_seek, cursor_read, cursor_write, cursor_tell};
    SF_INFO       info{};
    SNDFILE*      file = sf_open_virtual(&io, SFM_READ, &info, &cursor_);
    if (file == nullptr) return false;
    if (!format_is(info.format, kind) || info.channels <= 0 || info.samplerate <= 0) {
        sf_close(file);
        return false;
    }
    file_        = file;
    channels_    = info.channels;
    sample_rate_ = info.samplerate;
    length_      = info.frames > 0 && info.frames != SF_COUNT_MAX ? static_cast<uint64_t>(info.frames) : 0;
    position_    = 0;
    input_ended_ = false;
    return true;
}

bool SoundFileDecoder::open_file(const std::string& path, SoundFileKind kind) {
    close();
    std::string reason;
    if (!read_file(path, own_bytes_, reason)) return false;
    if (open_bytes(own_bytes_.data(), own_bytes_.size(), kind)) return true;
    own_bytes_.clear();
    own_bytes_.shrink_to_fit();
    return false;
}

void SoundFileDecoder::close() {
    if (file_ != nullptr) sf_close(file_);
    file_        = nullptr;
    cursor_      = MemoryCursor{};
    channels_    = 0;
    sample_rate_ = 0;
    length_      = 0;
    position_    = 0;
    input_ended_ = false;
    own_bytes_.clear();
}

uint64_t SoundFileDecoder::read(uint64_t frames, float* out) {
    if (file_ == nullptr || out == nullptr || frames == 0) return 0;
    const auto wanted = static_cast<sf_count_t>(std::min<uint64_t>(frames, INT64_MAX / 64));
    sf_count_t got    = sf_readf_float(file_, out, wanted);
    if (got < 0) got = 0;
    position_ += static_cast<uint64_t>(got);
    if (got < wanted) input_ended_ = true;
    return static_cast<uint64_t>(got);
}

bool SoundFileDecoder::seek(uint64_t frame) {
    if (file_ == nullptr || frame > static_cast<uint64_t>(INT64_MAX)) return false;
    const sf_count_t at = sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET);
    if (at < 0) return false;
    position_    = static_cast<uint64_t>(at);
    input_ended_ = false;
    return true;
}

bool decode_whole(const uint8_t* data, size_t size, SoundFileKind kind, DecodedAudio& out) {
    out = DecodedAudio{};
    SoundFileDecoder decoder;
    if (!decoder.open_memory(data, size, kind)) return false;

    const auto channels = static_cast<uint64_t>(decoder.channels());
    std::vector<float> frames;
    // Room for the frames the header promises, reserved untouched, so that
    // the decode fills it without moving what it decoded. A header may
    // promise more than the file holds: no more than its bytes can hold is
    // reserved, and frames beyond the room grow it.
    const uint64_t most = static_cast<uint64_t>(size) * RESERVED_FLOATS_PER_BYTE;
    try {
        frames.reserve(static_cast<size_t>(decoder.length() > most / channels ? most : decoder.length() * channels));
    } catch (const std::bad_alloc&) {
        // more than the machine gives at once: the frames grow the room as they come
    }
    // frames beyond the room wait here while it grows; the room itself is
    // filled in place, never more than it holds, so that its end does not
    // grow it for a last read that finds no frame
    std::vector<float> beyond(READ_BLOCK_FRAMES * channels);
    uint64_t           total = 0;
    for (;;) {
        if (stop_signal() != 0) {
            out = DecodedAudio{};
            return false;
        }
        const auto     used = static_cast<size_t>(total * channels);
        const uint64_t room = (frames.capacity() - used) / channels;
        if (room > 0) {
            const uint64_t wanted = std::min(room, READ_BLOCK_FRAMES);
            frames.resize(used + static_cast<size_t>(wanted * channels));
            const uint64_t got = decoder.read(wanted, frames.data() + used);
            total += got;
            if (got < wanted) break;
            continue;
        }
        const uint64_t got = decoder.read(READ_BLOCK_FRAMES, beyond.data());
        if (got == 0) break;
        if (!grow_unless_stopped(frames, used, used + static_cast<size_t>(READ_BLOCK_FRAMES * channels))) {
            out = DecodedAudio{};
            return false;
        }
        frames.insert(frames.end(), beyond.begin(), beyond.begin() + static_cast<std::ptrdiff_t>(got * channels));
        total += got;
        if (got < READ_BLOCK_FRAMES) break;
    }
    frames.resize(static_cast<size_t>(total * channels));

    if (kind == SoundFileKind::MP3 && (total == 0 || total * 10 < decoder.length() * 9)) return false;
    out.frames      = std::move(frames);
    out.channels    = decoder.channels();
    out.sample_rate = static_cast<uint32_t>(decoder.sample_rate());
    out.frame_count = total;
    return true;
}

} // namespace velumo
