// loadSample: the type from the extension, the first channel of several,
// conversion to the device rate (and the messages that go with it), and
// damaged files that give an error and no sample.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>

#include "AudioFixtures.h"
#include "support/LogCapture.h"
#include "support/StopSignalScope.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "velumo/audio/PAudio.h"
#include "velumo/audio/SampleLoading.h"
#include "velumo/audio/SoundFileDecoder.h"
#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/runtime/LoadSample.h"
#include "velumo/runtime/SketchGlobals.h"

using namespace velumo;
using namespace velumo_test;

namespace {

using Sample = std::unique_ptr<SamplerT<float>>;

std::vector<float> frames_of(const SamplerT<float>& sample) {
    return std::vector<float>(sample.data, sample.data + sample.frame_count);
}

// The bytes this process has read so far (its /proc/self/io "rchar").
uint64_t bytes_read_by_this_process() {
    // rchar counts the bytes that read calls have returned to the whole process, from the page
    // cache as well as from disk, so a cached file still shows up. The result is 0 when the label
    // is not found.
    const std::string io = read_file("/proc/self/io");
    const size_t      at = io.find("rchar: ");
    return at == std::string::npos ? 0 : std::strtoull(io.c_str() + at + 7, nullptr, 10);
}

// ASSERT_TRUE leaves the enclosing function with a return, so this must be a macro expanded in the
// test body: as a function it would leave itself alone, and the test would run on without the
// tools.
#define NEED_SOX_AND_LAME() \
    ASSERT_TRUE(tool_available("sox") && tool_available("lame")) << "sox or lame is missing: run scripts/install-deps"

} // namespace

// At 48000 Hz, 0.05 s makes 2400 frames, for which the sox reference holds 4800 interleaved
// values. File and device rates agree and the flag is off, so no conversion blurs the comparison.
TEST(LoadSample, StereoKeepsTheFirstChannelAndWarnsOnEveryLoad) {
    NEED_SOX_AND_LAME();
    TempDir    dir;
    const auto path = dir / "stereo.wav";
    ASSERT_TRUE(make_wav(path, {WavEncoding::S24, 2, 48000, 0.05}));
    const std::vector<float> reference = sox_decode(path);
    LogCapture               log;
    Sample                   sample(load_sample(path.string(), false, 48000));
    ASSERT_NE(sample, nullptr);
    ASSERT_EQ(sample->frame_count * 2, static_cast<int>(reference.size()));
    for (int i = 0; i < sample->frame_count; ++i) {
        ASSERT_NEAR(sample->data[i], reference[static_cast<size_t>(2 * i)], quantisation_step(WavEncoding::S24)) << i;
    }
    EXPECT_TRUE(sample->owns_data);
    EXPECT_EQ(sample->sample_rate, 48000.0f);
    EXPECT_EQ(sample->section_start, 0);
    // section_end is inclusive: 2400 frames give 2399.
    EXPECT_EQ(sample->section_end, sample->frame_count - 1);
    EXPECT_FALSE(sample->playing);
    // A second load of the same path must warn again: a warning given once per process would leave
    // one line here, not two.
    Sample again(load_sample(path.string(), false, 48000));
    ASSERT_EQ(log.warnings().size(), 2u);
    for (const std::string& line : log.warnings()) {
        EXPECT_NE(line.find("only mono samples are supported for sampler. using first channel only."), std::string::npos);
    }
    EXPECT_TRUE(log.console().empty());
}

TEST(LoadSample, Mp3LoadsLikeItsStream) {
    NEED_SOX_AND_LAME();
    TempDir    dir;
    const auto path = dir / "tone.mp3";
    ASSERT_TRUE(make_mp3(path, 1, 44100, 0.3, "id3"));
    Sample sample(load_sample(path.string(), false, 44100));
    ASSERT_NE(sample, nullptr);
    // An MP3 frame decodes to 1152 samples at this rate, so whole frames give 12672 (11 of them)
    // or 13824 (12). The exact 0.3 * 44100 = 13230 comes out only when the encoder's delay and
    // padding are cut.
    EXPECT_EQ(sample->frame_count, 13230);
    EXPECT_LT(difference_at_best_offset(frames_of(*sample), sox_decode(path), 1), 1e-4f);
}

TEST(LoadSample, TypeComesFromTheExtensionAlone) {
    NEED_SOX_AND_LAME();
    TempDir dir;
    // The rename below needs this directory to exist. Its dot is the last one in take.two/kick, so
    // the text after it, two/kick, is what counts as the extension.
    std::filesystem::create_directories(dir / "take.two");
    struct Case {
        std::string name;
        std::string extension; // empty: loads
    };
    const Case cases[] = {
        {"Kick.WAV", ""}, {"kick.wav", ""}, {"kick.wave", "wave"}, {"kick.ogg", "ogg"}, {"take.two/kick", "two/kick"},
    };
    for (const Case& c : cases) {
        const auto path = dir / c.name;
        ASSERT_TRUE(make_wav(dir / "made.wav", {}));
        std::filesystem::rename(dir / "made.wav", path);
        LogCapture log;
        Sample     sample(load_sample(path.string(), false, 44100));
        if (c.extension.empty()) {
            EXPECT_NE(sample, nullptr) << c.name;
            EXPECT_TRUE(log.problems().empty()) << c.name;
        } else {
            EXPECT_EQ(sample, nullptr) << c.name;
            EXPECT_EQ(log.errors().size(), 1u) << c.name;
            EXPECT_TRUE(log.contains("loadSample(): unsupported format '" + c.extension + "': '" + path.string() + "'"))
                << c.name;
        }
    }
    // a WAV's content behind an .mp3 name is not an MP3
    ASSERT_TRUE(make_wav(dir / "fake.mp3", {}));
    LogCapture log;
    // The name picks the MP3 decoder, so the failure is one of decoding and not of an unsupported
    // format.
    EXPECT_EQ(load_sample((dir / "fake.mp3").string(), false, 44100), nullptr);
    EXPECT_TRUE(log.contains("loadSample(): decode failed: '" + (dir / "fake.mp3").string() + "'"));
}

TEST(LoadSample, ConvertsToTheDeviceRateOnlyWhenAskedAndNeeded) {
    NEED_SOX_AND_LAME();
    TempDir    dir;
    const auto path = dir / "tone.wav";
    ASSERT_TRUE(make_wav(path, {WavEncoding::S16, 1, 44100, 0.5}));
    const std::string resampling = "'loadSample' :: resampling sample from 44100 Hz to 48000 Hz.";
    const std::string no_device =
        "'loadSample' :: no audio device available. using sample rate of the sample: 44100 Hz.";
    struct Case {
        const char* name;
        bool        resample;
        uint32_t    device_rate;
        float       rate_after;
        int         frames_after;
        bool        says_resampling;
        bool        says_no_device;
    };
    // The file has 0.5 * 44100 = 22050 frames, and conversion gives 22050 * 48000 / 44100 = 24000.
    // A device rate of 0 stands for no device: it is warned about with the flag on or off, and the
    // file's own rate is kept.
    const Case cases[] = {
        {"converted", true, 48000, 48000.0f, 24000, true, false},
        {"flag off", false, 48000, 44100.0f, 22050, false, false},
        {"equal rates", true, 44100, 44100.0f, 22050, false, false},
        {"no device", true, 0, 44100.0f, 22050, false, true},
        {"no device, flag off", false, 0, 44100.0f, 22050, false, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Sample     sample(load_sample(path.string(), c.resample, c.device_rate));
        ASSERT_NE(sample, nullptr) << c.name;
        EXPECT_EQ(sample->sample_rate, c.rate_after) << c.name;
        EXPECT_NEAR(sample->frame_count, c.frames_after, 1) << c.name;
        // The section must be set from the converted count: left at the file's 22049, it would cut
        // off the last 1950 of 24000 frames.
        EXPECT_EQ(sample->section_end, sample->frame_count - 1) << c.name;
        // The emptiness check comes first because console()[0] does not exist for the cases that
        // print nothing.
        const bool said_resampling = !log.console().empty() && log.console()[0].find(resampling) != std::string::npos;
        EXPECT_EQ(said_resampling, c.says_resampling) << c.name;
        EXPECT_EQ(log.console().size(), c.says_resampling ? 1u : 0u) << c.name;
        EXPECT_EQ(log.contains(no_device), c.says_no_device) << c.name;
        EXPECT_EQ(log.warnings().size(), c.says_no_device ? 1u : 0u) << c.name;
    }
}

TEST(LoadSample, DamagedFilesGiveAnErrorAndNoSample) {
    NEED_SOX_AND_LAME();
    TempDir dir;
    ASSERT_TRUE(make_wav(dir / "good.wav", {WavEncoding::S16, 2, 44100, 0.2}));
    ASSERT_TRUE(make_mp3(dir / "good.mp3", 1, 44100, 0.5, "info"));
    const std::vector<uint8_t> wav  = read_bytes(dir / "good.wav");
    const std::vector<uint8_t> mp3  = read_bytes(dir / "good.mp3");
    auto                       head = [](const std::vector<uint8_t>& bytes, size_t n) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n));
    };
    std::vector<uint8_t> noise(3000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    std::vector<uint8_t> sync_noise = noise;
    // An MP3 frame header begins with eleven set bits, which 0xFF 0xFB supplies. The bytes thus
    // look like a frame start, and the load must still refuse what follows.
    sync_noise[0]                   = 0xFF;
    sync_noise[1]                   = 0xFB;

    struct Case {
        const char*          name;
        std::vector<uint8_t> bytes;
    };
    // The RIFF header takes 12 bytes and the fmt chunk at least 24 more, so 11 bytes stop inside
    // the first and 30 inside the second. data-cut.wav keeps its header but lacks its last 100
    // bytes, 25 stereo 16-bit frames; it is refused too, not loaded short.
    const Case cases[] = {
        {"header-cut.wav", head(wav, 30)},       {"data-cut.wav", head(wav, wav.size() - 100)},
        {"noise.wav", noise},                    {"noise.mp3", noise},
        {"sync-noise.mp3", sync_noise},          {"frame-cut.mp3", head(mp3, 300)},
        {"half.mp3", head(mp3, mp3.size() / 2)}, {"eleven.wav", head(wav, 11)},
    };
    for (const Case& c : cases) {
        const auto path = dir / c.name;
        write_bytes(path, c.bytes);
        LogCapture         log;
        QuietStandardError quiet;
        EXPECT_EQ(load_sample(path.string(), true, 48000), nullptr) << c.name;
        EXPECT_EQ(log.problems().size(), 1u) << c.name;
        EXPECT_TRUE(log.contains("loadSample(): decode failed: '" + path.string() + "'")) << c.name;
    }

    // An empty file has nothing to decode, so it gets the same message as a missing one and not
    // "decode failed".
    write_bytes(dir / "empty.wav", {});
    for (const std::string name : {"empty.wav", "missing.wav"}) {
        LogCapture log;
        EXPECT_EQ(load_sample((dir / name).string(), true, 48000), nullptr) << name;
        EXPECT_TRUE(log.contains("loadSample() failed: '" + (dir / name).string() + "'")) << name;
    }
}

TEST(LoadSample, SketchFormReadsTheMainDeviceRate) {
    NEED_SOX_AND_LAME();
    TempDir    dir;
    const auto path = dir / "tone.wav";
    ASSERT_TRUE(make_wav(path, {WavEncoding::S16, 1, 44100, 0.1}));
    // The sketch form takes no device rate; it finds one through this global pointer, so the test
    // swaps in a device of its own with just sample_rate set.
    PAudio* const saved = a;
    PAudio        device;
    device.sample_rate = 48000;
    LogCapture log;
    a = &device;
    Sample converted(loadSample(path.string(), true));
    a = nullptr;
    Sample kept(loadSample(path.string(), true));
    // Put back before the first ASSERT: a failing ASSERT returns at once, and the null would stay
    // in the global for the tests that follow.
    a = saved;
    ASSERT_NE(converted, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(converted->sample_rate, 48000.0f);
    EXPECT_EQ(kept->sample_rate, 44100.0f);
    EXPECT_TRUE(log.contains("no audio device available"));
}

// A sample of many minutes takes seconds to read before its decoding, which
// looks at a stop between blocks; the read does too. Stopped, it ends long
// before the file's end and says nothing: the run that ends says what it left.
TEST(LoadSample, AStopEndsTheReadOfALargeFile) {
    TempDir    dir;
    const auto path = dir / "long.wav";
    write_wav(path, std::vector<float>(8u << 20, 0.25f)); // 16 MiB of 16-bit samples
    const uint64_t size = std::filesystem::file_size(path);

    StopSignalScope stops;
    // The stop is raised before the load, so it already stands when the reading begins. The scope
    // comes first, since SIGTERM by default ends the process.
    raise_stop(SIGTERM);
    LogCapture     log;
    const uint64_t before = bytes_read_by_this_process();
    Sample         sample(load_sample(path.string(), false, 48000));
    const uint64_t read = bytes_read_by_this_process() - before;
    EXPECT_EQ(sample, nullptr);
    // An eighth of the file is 2 MiB: room for what is read before the stop is seen, yet far below
    // the whole.
    EXPECT_LT(read, size / 8) << "the file was read on after the stop";
    const std::vector<std::string> problems = log.problems();
    // The streamed message is built only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// A sample of many minutes is decoded into room reserved from its header's
// length, never moved on the way: moving it copied all that was decoded so
// far, several times over, where no stop is looked at (seconds for a long
// sample). What the decode touches (its minor page faults, one for each
// page written first) stays near the decoded floats, once.
TEST(LoadSample, ALongSampleIsDecodedWithoutMovingWhatItDecoded) {
    TempDir    dir;
    const auto path = dir / "long.wav";
    write_wav(path, std::vector<float>(size_t(16) << 20, 0.25f)); // 16 Mi frames of mono, 64 MiB of floats
    // Loaded before the first getrusage, so the page faults of reading 32 MiB of file are not
    // counted against the decode.
    const std::vector<uint8_t> bytes = load_file(path.string());
    ASSERT_FALSE(bytes.empty());

    DecodedAudio decoded;
    rusage       before{};
    getrusage(RUSAGE_SELF, &before);
    ASSERT_TRUE(decode_whole(bytes.data(), bytes.size(), SoundFileKind::WAV, decoded));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(decoded.frame_count, uint64_t(16) << 20);
    // 16 Mi floats of 4 bytes over 4096-byte pages are 16384 pages, and the limit is 24576. A
    // buffer grown by doubling would also touch 32 + 16 + 8 ... MiB on the way, close to 64 MiB
    // more, and reach about 32768.
    const long pages_of_floats = static_cast<long>(decoded.frames.size() * sizeof(float) / 4096);
    EXPECT_LT(after.ru_minflt - before.ru_minflt, pages_of_floats * 3 / 2) << "the decoded frames were moved";
}

TEST(LoadSample, AStopAfterTheDecodeEndsTheLoadWithNothingMoreSaid) {
    // the warning about the first channel comes after the decode and before
    // the channel is taken: a stop raised from its line arrives there, on
    // this thread, at that moment and no other
    TempDir    dir;
    const auto path = dir / "stereo.wav";
    write_wav(path, std::vector<float>(2 * 20000, 0.25f), WavSamples::Pcm16, 2, 44100);
    struct Case {
        const char* name;
        bool        resample;
        uint32_t    device_rate;
    };
    // Had the load gone on, the first case would warn about the missing device and the second
    // would print the resampling line, so either would show in the log.
    for (const Case& c : {Case{"no device", true, 0}, Case{"to be converted", true, 48000}}) {
        // Made anew for each case: with the first case's stop still standing, the second load
        // would end at the read, before the warning this test waits for.
        StopSignalScope stops;
        LogCapture      log;
        // LogCapture must exist first, because the lambda keeps the sink it finds installed and
        // passes lines on to it. The line is recorded before the stop is raised, so the warning is
        // still counted.
        velumo::set_warning_sink([capture = velumo::warning_sink()](const std::string& line) {
            capture(line);
            if (line.find("only mono samples are supported") != std::string::npos) raise_stop(SIGTERM);
        });
        Sample sample(load_sample(path.string(), c.resample, c.device_rate));
        EXPECT_EQ(sample, nullptr) << c.name;
        const std::vector<std::string> problems = log.problems();
        EXPECT_EQ(problems.size(), 1u) << c.name << ": " << testing::PrintToString(problems); // the channel's warning
        EXPECT_TRUE(log.console().empty()) << c.name << ": " << testing::PrintToString(log.console());
    }
}
