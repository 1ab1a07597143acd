#pragma once
// AudioFileReader: a WAV or MP3 file held in memory and read a block at a time
// as 32-bit float frames, interleaved, in the file's own channel count and
// rate. Made by loadAudioStream (AudioStreamLoading.h), which recognises the
// format from the first bytes, not from the file name.
//
// The object keeps a copy of the whole file in `memory` and one decoder
// behind the interface `Reader` (WAVReader or MP3Reader); the decoder reads
// from `memory`, so the two live and die together. Everything runs on the
// caller's thread; nothing here is shared.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velumo {

class AudioFileReader {
public:
    class Reader {
    public:
        virtual ~Reader() = default;
        virtual bool     open_file(const std::string& path)          = 0;
        // The bytes must stay valid while the reader is used.
        virtual bool     open_memory(const uint8_t* data, size_t size) = 0;
        virtual void     close()                                      = 0;
        // Writes frames x channels floats, interleaved; the frames read.
        virtual uint64_t read(int frames, float* out)                 = 0;
        virtual bool     rewind()                                     = 0;
        virtual bool     seek(int frame)                              = 0;
        virtual int      channels()                                   = 0;
        // total frames (MP3: as the length tag says, or estimated from the
        // size without one; taken once at opening)
        virtual int      length()                                     = 0;
        virtual int      position()                                   = 0; // next frame to be read
        // WAV: position >= length; MP3: the decoder ran out of input
        virtual bool     at_end()                                     = 0;
        virtual int      sample_rate()                                = 0; // Hz
    };

    // The two decoders, over SoundFileDecoder; defined in
    // AudioFileReader.cpp, so that no sketch sees the decoding library's door.
    class WAVReader;
    class MP3Reader;

    enum Type : int32_t { NONE = 0, WAV = 1, MP3 = 2 };

    bool                 is_open = false;
    Reader*              reader  = nullptr; // owned
    int32_t              type    = NONE;
    std::vector<uint8_t> memory;            // the whole file; the decoder reads it

    AudioFileReader() = default;
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&)            = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // Recognises WAV or MP3 by content, copies the bytes into `memory` and
    // opens a decoder on the copy (dropping any it had); false after one
    // logged error:
    //   "@AudioFileReader: invalid memory buffer"          no data or < 12 bytes
    //   "@AudioFileReader: unknown in-memory file type"    neither by content
    //   "@AudioFileReader: error opening in-memory buffer" the decoder refused
    bool open_memory(const uint8_t* data, size_t size);
};

// The type by content: bytes 0-3 "RIFF" and 8-11 "WAVE" is WAV; "ID3" (an
// ID3v2 tag), or 0xFF followed by a byte >= 0xE0 (an MPEG frame sync) is MP3;
// anything else, and fewer than 12 bytes, NONE.
int32_t audio_file_type(const uint8_t* data, size_t size);

} // namespace velumo
