// Streams: WAV in every encoding and MP3 in each header form decode to the
// samples sox decodes; the type comes from the content; damaged or foreign
// files fail with their messages and no reader.
#include <gtest/gtest.h>

#include <memory>

#include "AudioFixtures.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/audio/AudioStreamLoading.h"

using namespace velumo;
using namespace velumo_test;

namespace {

// Every frame of the stream, read in blocks of an awkward size.
std::vector<float> read_all(AudioFileReader::Reader& reader) {
    std::vector<float> out;
    // read() counts frames while the block holds interleaved samples, so the block needs 777
    // floats for each channel.
    std::vector<float> block(777 * static_cast<size_t>(reader.channels()));
    for (;;) {
        const uint64_t got = reader.read(777, block.data());
        // Appends only the frames just read; after a short read the rest of the block still holds
        // samples of the previous round.
        out.insert(out.end(), block.begin(), block.begin() + static_cast<long>(got) * reader.channels());
        // A short read marks the end. A mono stream of 2205 frames comes as 777, 777 and 651; a
        // length that is a multiple of 777 takes one more read, which returns 0.
        if (got < 777) break;
    }
    return out;
}

const char* encoding_name(WavEncoding encoding) {
    switch (encoding) {
    case WavEncoding::U8: return "8-bit";
    case WavEncoding::S16: return "16-bit";
    case WavEncoding::S24: return "24-bit";
    case WavEncoding::S32: return "32-bit";
    case WavEncoding::F32: return "float";
    }
    return "";
}

} // namespace

TEST(AudioStream, EveryWavEncodingDecodesToSoxSamples) {
    ASSERT_TRUE(tool_available("sox")) << "sox is missing: run scripts/install-deps";
    TempDir dir;
    for (WavEncoding encoding : {WavEncoding::U8, WavEncoding::S16, WavEncoding::S24, WavEncoding::S32, WavEncoding::F32}) {
        for (int channels : {1, 2}) {
            for (int rate : {22050, 44100, 48000}) {
                const std::string name = std::string(encoding_name(encoding)) + " " + std::to_string(channels) +
                                         " ch " + std::to_string(rate) + " Hz";
                // Each combination overwrites the same file. The stream of the previous round is
                // destroyed at the end of its loop body, so it is gone before sox writes again.
                const auto path = dir / "tone.wav";
                ASSERT_TRUE(make_wav(path, {encoding, channels, rate, 0.05})) << name;
                const std::vector<float> reference = sox_decode(path);
                ASSERT_FALSE(reference.empty()) << name;

                // The loader returns a raw pointer that the caller owns, hence the unique_ptr
                // around it.
                std::unique_ptr<AudioFileReader> stream(loadAudioStream(path.string()));
                ASSERT_NE(stream, nullptr) << name;
                EXPECT_EQ(stream->type, AudioFileReader::WAV) << name;
                AudioFileReader::Reader& reader = *stream->reader;
                EXPECT_EQ(reader.channels(), channels) << name;
                EXPECT_EQ(reader.sample_rate(), rate) << name;
                // length() counts frames, whereas the reference is a flat list of samples, so the
                // channel count must be multiplied in.
                EXPECT_EQ(reader.length() * channels, static_cast<int>(reference.size())) << name;

                const std::vector<float> decoded = read_all(reader);
                // Must stop the test on a mismatch, because the loop below indexes both vectors
                // with the same i.
                ASSERT_EQ(decoded.size(), reference.size()) << name;
                float worst = 0.0f;
                for (size_t i = 0; i < decoded.size(); ++i) worst = std::max(worst, std::abs(decoded[i] - reference[i]));
                // Decoders may scale or round integer samples differently, so a difference of up
                // to one step of the encoding is accepted.
                EXPECT_LE(worst, quantisation_step(encoding)) << name;
                EXPECT_TRUE(reader.at_end()) << name;
                EXPECT_EQ(reader.position(), reader.length()) << name;
            }
        }
    }
}

TEST(AudioStream, SeekAndRewind) {
    ASSERT_TRUE(tool_available("sox")) << "sox is missing: run scripts/install-deps";
    TempDir    dir;
    const auto path = dir / "tone.wav";
    // With one channel a frame number is also the index into the reference, and float samples need
    // no conversion, so the checks below can ask for exact equality. The file has 48000 * 0.05 =
    // 2400 frames, which puts frame 1000 well inside it.
    ASSERT_TRUE(make_wav(path, {WavEncoding::F32, 1, 48000, 0.05}));
    const std::vector<float>         reference = sox_decode(path);
    std::unique_ptr<AudioFileReader> stream(loadAudioStream(path.string()));
    ASSERT_NE(stream, nullptr);
    AudioFileReader::Reader& reader = *stream->reader;

    ASSERT_TRUE(reader.seek(1000));
    EXPECT_EQ(reader.position(), 1000);
    float frame[4] = {};
    ASSERT_EQ(reader.read(4, frame), 4u);
    EXPECT_EQ(frame[0], reference[1000]);
    EXPECT_EQ(frame[3], reference[1003]);
    EXPECT_FALSE(reader.seek(-1));

    // Drains the stream so that rewind() has to undo a reached end as well as move the position.
    read_all(reader);
    EXPECT_TRUE(reader.at_end());
    ASSERT_TRUE(reader.rewind());
    EXPECT_EQ(reader.position(), 0);
    EXPECT_FALSE(reader.at_end());
    ASSERT_EQ(reader.read(1, frame), 1u);
    EXPECT_EQ(frame[0], reference[0]);
}

TEST(AudioStream, Mp3InEachHeaderFormDecodesToSoxSamples) {
    ASSERT_TRUE(tool_available("sox") && tool_available("lame")) << "sox or lame is missing: run scripts/install-deps";
    TempDir dir;
    struct Case {
        const char* tag;
        int         channels;
        uint8_t     first_byte;
    };
    // An MPEG frame starts with a sync pattern whose first byte is 0xFF, while an ID3v2 tag starts
    // with the letters ID3. Only the id3 case is stereo.
    for (const Case& c : {Case{"info", 1, 0xFF}, Case{"id3", 2, 'I'}, Case{"none", 1, 0xFF}}) {
        const auto path = dir / (std::string(c.tag) + ".mp3");
        ASSERT_TRUE(make_mp3(path, c.channels, 44100, 0.3, c.tag)) << c.tag;
        // Checks the fixture itself: if lame wrote another header form, the case would pass
        // without testing what its tag says.
        ASSERT_EQ(read_bytes(path)[0], c.first_byte) << c.tag;
        const std::vector<float> reference = sox_decode(path);
        ASSERT_FALSE(reference.empty()) << c.tag;

        std::unique_ptr<AudioFileReader> stream(loadAudioStream(path.string()));
        ASSERT_NE(stream, nullptr) << c.tag;
        EXPECT_EQ(stream->type, AudioFileReader::MP3) << c.tag;
        AudioFileReader::Reader& reader = *stream->reader;
        EXPECT_EQ(reader.channels(), c.channels) << c.tag;
        EXPECT_EQ(reader.sample_rate(), 44100) << c.tag;
        // Without a length tag the exact length is not demanded, so this check, shared by the
        // three cases, asks only for a positive one.
        EXPECT_GT(reader.length(), 0) << c.tag;
        const std::vector<float> decoded = read_all(reader);
        EXPECT_TRUE(reader.at_end()) << c.tag;
        // The two decoders may start at different frames, so the samples are compared at the best
        // alignment and not index by index.
        EXPECT_LT(difference_at_best_offset(decoded, reference, c.channels), 1e-4f) << c.tag;
        if (std::string(c.tag) != "none") {
            // the length tag makes the stream gapless and its length exact
            EXPECT_EQ(static_cast<int>(decoded.size()) / c.channels, reader.length()) << c.tag;
            // 0.3 s at 44100 Hz is 13230 frames, the length of the WAV that was encoded, with no
            // encoder delay or padding counted.
            EXPECT_EQ(reader.length(), 13230) << c.tag;
        }
    }
}

TEST(AudioStream, TypeComesFromTheContentNotTheName) {
    ASSERT_TRUE(tool_available("sox") && tool_available("lame")) << "sox or lame is missing: run scripts/install-deps";
    TempDir dir;
    // The names are crossed on purpose: WAV content under .mp3 and MP3 content under .wav, so a
    // choice made by extension would get both wrong.
    ASSERT_TRUE(make_wav(dir / "song.mp3", {}));
    ASSERT_TRUE(make_mp3(dir / "song.wav", 1, 44100, 0.1, "info"));
    std::unique_ptr<AudioFileReader> wav(loadAudioStream((dir / "song.mp3").string()));
    std::unique_ptr<AudioFileReader> mp3(loadAudioStream((dir / "song.wav").string()));
    ASSERT_NE(wav, nullptr);
    ASSERT_NE(mp3, nullptr);
    EXPECT_EQ(wav->type, AudioFileReader::WAV);
    EXPECT_EQ(mp3->type, AudioFileReader::MP3);
    EXPECT_EQ(audio_file_type(nullptr, 0), AudioFileReader::NONE);
}

TEST(AudioStream, DamagedAndForeignFilesFailWithTheirMessages) {
    ASSERT_TRUE(tool_available("sox") && tool_available("lame")) << "sox or lame is missing: run scripts/install-deps";
    TempDir dir;
    ASSERT_TRUE(make_wav(dir / "good.wav", {}));
    ASSERT_TRUE(make_mp3(dir / "good.mp3", 1, 44100, 0.3, "info"));
    const std::vector<uint8_t> wav = read_bytes(dir / "good.wav");
    const std::vector<uint8_t> mp3 = read_bytes(dir / "good.mp3");
    // Copies the first n bytes; n must not exceed the size, since the end iterator is not checked.
    auto head  = [](const std::vector<uint8_t>& bytes, size_t n) { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)); };
    auto noise = [](std::vector<uint8_t> prefix, size_t n) {
        // The fixed seed gives the same bytes on each run, so a failing case can be repeated. The
        // multiplication wraps modulo 2^32, which is well defined for unsigned values.
        uint32_t state = 12345;
        for (size_t i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            // Takes the top byte because the low bits of such a generator repeat after short
            // periods.
            prefix.push_back(static_cast<uint8_t>(state >> 24));
        }
        return prefix;
    };
    const std::string invalid = "@AudioFileReader: invalid memory buffer";
    const std::string unknown = "@AudioFileReader: unknown in-memory file type";
    const std::string refused = "@AudioFileReader: error opening in-memory buffer";
    struct Case {
        const char*          name;
        std::vector<uint8_t> bytes;
        std::string          reason;
    };
    // The rows follow the stages of opening. Eleven bytes are one short of the 12 that RIFF, a
    // size and WAVE take. The next two are long enough but match no known type. The others begin
    // like a WAV or MP3 and are refused when opened: 300 bytes, for instance, are less than one
    // 128 kbit/s frame at 44100 Hz, which takes 144 * 128000 / 44100, about 418 bytes.
    const Case cases[] = {
        {"eleven.wav", head(wav, 11), invalid},
        {"movie.avi", noise({'R', 'I', 'F', 'F', 0, 0, 1, 0, 'A', 'V', 'I', ' '}, 500), unknown},
        {"noise.wav", noise({}, 4000), unknown},
        {"riff-noise.wav", noise({'R', 'I', 'F', 'F', 0, 16, 0, 0, 'W', 'A', 'V', 'E'}, 4000), refused},
        {"id3-noise.mp3", noise({'I', 'D', '3'}, 4000), refused},
        {"sync-noise.mp3", noise({0xFF, 0xFB, 0x90, 0xC4}, 4000), refused},
        {"header-cut.wav", head(wav, 30), refused},
        {"data-cut.wav", head(wav, wav.size() / 2), refused},
        {"frame-cut.mp3", head(mp3, 300), refused},
    };
    for (const Case& c : cases) {
        const auto path = dir / c.name;
        write_bytes(path, c.bytes);
        // Created anew for each case, so the count of errors below belongs to this file alone.
        LogCapture         log;
        QuietStandardError quiet;
        EXPECT_EQ(loadAudioStream(path.string()), nullptr) << c.name;
        // One error gives the reader's reason and the other names the path; a third would mean
        // that a failure was reported twice.
        EXPECT_EQ(log.errors().size(), 2u) << c.name;
        EXPECT_TRUE(log.contains(c.reason)) << c.name;
        EXPECT_TRUE(log.contains("loadAudioStream(): open failed: '" + path.string() + "'")) << c.name;
    }

    // An empty vector still creates the file, so this case differs from missing.wav, which is
    // never written. Both must give the plain "failed" message with the path, not "open failed".
    write_bytes(dir / "empty.wav", {});
    for (const std::string name : {"empty.wav", "missing.wav"}) {
        LogCapture log;
        EXPECT_EQ(loadAudioStream((dir / name).string()), nullptr) << name;
        EXPECT_TRUE(log.contains("loadAudioStream() failed: '" + (dir / name).string() + "'")) << name;
    }
}
