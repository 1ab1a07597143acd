#pragma once
// SoundFileDecoder: decodes WAV and MP3 into 32-bit float frames, whole or a
// block at a time. The one door to the audio file library: this build uses
// libsndfile (its MP3 decoding comes through mpg123) in place of
// dr_wav/dr_mp3, and only SoundFileDecoder.cpp names it, so it can be
// swapped there alone.
//
// Floats come as the library scales them: integer samples are divided by
// 2^(bits - 1) (8-bit WAV is unsigned, centred on 128), float WAV passes
// unchanged. MP3 comes gapless when the file carries an encoder (LAME/Info)
// tag: the encoder's delay and padding are cut off.
//
// Deliberate choices over the library's own leniency, so that a damaged
// file gives a failure rather than a shorter sound:
// - a decoder opened for WAV refuses anything but WAV (also RF64/WAVE_FORMAT_
//   EXTENSIBLE), one opened for MP3 anything but an MPEG stream;
// - a WAV whose data chunk claims more bytes than the file holds (a file cut
//   short) is refused;
// - `decode_whole` fails on an MP3 that decodes to no frame, or to less than
//   nine tenths of the length its header or size promises (an MP3 without a
//   length tag cut short cannot be told from a shorter one and decodes to
//   what is there).
// The MP3 library itself may write notes about damaged frames to standard
// error; those lines are not the framework's log.
//
// Not thread-safe; one decoder belongs to one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag; // libsndfile's SNDFILE

namespace velumo {

enum class SoundFileKind { WAV, MP3 };

class SoundFileDecoder {
public:
    SoundFileDecoder() = default;
    ~SoundFileDecoder();
    SoundFileDecoder(const SoundFileDecoder&)            = delete;
    SoundFileDecoder& operator=(const SoundFileDecoder&) = delete;

    // Opens the bytes, which must stay valid while the decoder is open; false
    // when they are not a file of that kind or the decoder refuses them.
    bool open_memory(const uint8_t* data, size_t size, SoundFileKind kind);
    // Opens the named file (read whole into the decoder's own copy).
    bool open_file(const std::string& path, SoundFileKind kind);
    void close();
    bool is_open() const { return file_ != nullptr; }

    // Up to `frames` frames, channels() floats each, interleaved into `out`;
    // the number of frames read (0 at the end or when not open).
    uint64_t read(uint64_t frames, float* out);
    bool     seek(uint64_t frame);

    int      channels() const { return channels_; }
    int      sample_rate() const { return sample_rate_; }
    uint64_t length() const { return length_; }     // frames, as the header says or the size estimates
    uint64_t position() const { return position_; } // index of the next frame to be read
    bool     input_ended() const { return input_ended_; }

    // The memory the library reads through; public for its callbacks only.
    struct MemoryCursor {
        const uint8_t* data = nullptr;
        int64_t        size = 0;
        int64_t        at   = 0;
    };

private:
    bool open_bytes(const uint8_t* data, size_t size, SoundFileKind kind);

    sf_private_tag*      file_ = nullptr;
    MemoryCursor         cursor_;
    std::vector<uint8_t> own_bytes_; // the file's bytes for open_file
    int                  channels_    = 0;
    int                  sample_rate_ = 0;
    uint64_t             length_      = 0;
    uint64_t             position_    = 0;
    bool                 input_ended_ = false;
};

// A whole file decoded: `frames` holds frame_count x channels interleaved
// floats.
struct DecodedAudio {
    std::vector<float> frames;
    int                channels    = 0;
    uint32_t           sample_rate = 0;
    uint64_t           frame_count = 0;
};

// Decodes all of the bytes; false (and `out` empty) when the decoder refuses
// them or, for MP3, when they fall short (see above). A stop signal
// (velumo/core/StopSignals.h) ends the decoding between two blocks, false
// too: a long file takes seconds, and the run that ends does not wait for
// it. Logs nothing.
bool decode_whole(const uint8_t* data, size_t size, SoundFileKind kind, DecodedAudio& out);

} // namespace velumo
