// Block delivery without a device thread: the stream callbacks and the
// main-loop pump are called directly on streams that are bound to nothing,
// so every request and every queued byte is the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "velumo/audio/PAudio.h"
#include "velumo/audio/sdl/AudioBlockDelivery.h"
#include "velumo/audio/sdl/AudioDeviceStreams.h"
#include "velumo/platform/PlatformAudio.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"

using namespace velumo;

namespace {

// The hooks below take no user pointer, so what they count and record lives at file level. SetUp
// clears it before each test, which lets a test compare against exact totals.
int                audio_events    = 0;
int                per_sample_calls = 0;
std::vector<float> inputs_seen; // left, right of every per-sample call with input

// The hook ignores its device, so the counter tells how many blocks were stepped, not for which
// device.
void count_audio_event(PAudio&) {
    ++audio_events;
}

// Since the call number is the sample value, the first frame after SetUp is 1 and -1, the second 2
// and -2. A skipped, repeated or swapped sample therefore shows up as a wrong value in the block.
void per_sample_ramp(float& left, float& right) {
    ++per_sample_calls;
    left  = static_cast<float>(per_sample_calls);
    right = -left;
}

// Stores the input pair before copying it to the output, so a test can check both what the hook
// was given and what ended up in the block.
void per_sample_echo(float& in_left, float& in_right, float& out_left, float& out_right) {
    ++per_sample_calls;
    inputs_seen.push_back(in_left);
    inputs_seen.push_back(in_right);
    out_left  = in_left;
    out_right = in_right;
}

// A test calls open() first, then picks a per-sample mode or registers `record` for the pump if it
// needs to, and finally drives the code with request(), the input callback or
// pump_main_loop_devices(). Everything runs synchronously on the test's thread, so counters and
// queues can be read right after the call.
class BlockDelivery : public testing::Test {
protected:
    void SetUp() override {
        audio_events     = 0;
        per_sample_calls = 0;
        inputs_seen.clear();
        // All three hooks are installed for every test; the mode forced through
        // audio_per_sample_mode then decides which per-sample hook runs, if any.
        set_audio_event_callback(count_audio_event);
        set_audio_event_per_sample_callback(per_sample_ramp);
        set_audio_event_per_sample_with_input_callback(per_sample_echo);
        // These counters are shared by the whole process, so counts left by an earlier test would
        // spoil the exact comparisons.
        audio_input_underruns.store(0);
        audio_input_read_errors.store(0);
        audio_output_write_errors.store(0);
    }

    void TearDown() override {
        for (platform::AudioStream* stream : streams) platform::destroy_audio_stream(stream);
        // The list holds a pointer to this fixture's `record`, and `a` may point to its `device`.
        // Both must be let go here, before the fixture is destroyed and the pointers dangle.
        audio_device_streams.clear();
        set_audio_event_callback(nullptr);
        set_audio_event_per_sample_callback(nullptr);
        set_audio_event_per_sample_with_input_callback(nullptr);
        audio_per_sample_mode.reset();
        a = nullptr;
    }

    // A device opened by hand: `in` and `out` channels, 512 frames.
    void open(int in, int out, bool threaded = true) {
        // Channel counts and block size are set before init_audio_buffers(), because the tests
        // index the buffers by them.
        device.input_channels  = static_cast<int8_t>(in);
        device.output_channels = static_cast<int8_t>(out);
        device.sample_rate     = 48000;
        device.buffer_size     = FRAMES;
        device.threaded        = threaded;
        init_audio_buffers(device);
        record.device = &device;
        if (in > 0) record.input_stream = stream_of(in);
        if (out > 0) record.output_stream = stream_of(out);
        // Set last, once buffers and streams are in place: the callbacks do nothing while this is
        // false.
        record.running.store(true);
    }

    platform::AudioStream* stream_of(int channels) {
        const platform::AudioSpec spec{platform::AUDIO_FORMAT_F32, channels, 48000};
        // Kept in `streams` so that TearDown destroys it, whichever direction it serves.
        streams.push_back(platform::create_audio_stream(&spec, nullptr));
        return streams.back();
    }

    void request(int bytes) { audio_output_stream_callback(&record, record.output_stream, bytes, bytes); }

    static constexpr int FRAMES = 512;

    PAudio                              device;
    AudioDeviceStreams                  record;
    std::vector<platform::AudioStream*> streams;
    velumo_test::LogCapture             log;
};

// A request is rounded up to whole blocks: 100 bytes need one block of 4096, 8192 exactly two, and
// 8193 a third for the single byte left over. Zero or negative requests make none.
TEST_F(BlockDelivery, OutputCallbackMakesWholeBlocksForEveryRequest) {
    open(0, 2);
    const int block = 2 * FRAMES * 4; // 4096 bytes
    struct Case {
        int requested;
        int blocks;
    };
    for (const Case c : {Case{100, 1}, Case{8192, 2}, Case{8193, 3}, Case{0, 0}, Case{-5, 0}}) {
        audio_events = 0;
        // Drops the blocks of the previous case, so the queued size below belongs to this request
        // alone.
        platform::clear_audio_stream(record.output_stream);
        request(c.requested);
        EXPECT_EQ(audio_events, c.blocks) << c.requested;
        EXPECT_EQ(platform::get_audio_stream_queued(record.output_stream), c.blocks * block) << c.requested;
    }
}

TEST_F(BlockDelivery, NothingHappensWhileTheDeviceIsNotRunning) {
    open(2, 2);
    const std::vector<float> waiting(2 * FRAMES, 0.25f);
    platform::put_audio_stream_data(record.input_stream, waiting.data(), static_cast<int>(waiting.size() * 4));
    record.running.store(false);
    // 65536 bytes would be 16 stereo blocks on a running device, so a count of zero can't come
    // from a small request.
    request(1 << 16);
    audio_input_stream_callback(&record, record.input_stream, 0, 0);
    EXPECT_EQ(audio_events, 0);
    EXPECT_EQ(platform::get_audio_stream_queued(record.output_stream), 0);
    EXPECT_EQ(platform::get_audio_stream_available(record.input_stream), static_cast<int>(waiting.size() * 4));
}

TEST_F(BlockDelivery, ShortInputBecomesSilenceAndCountsAnUnderrun) {
    open(2, 2);
    const std::vector<float> half(FRAMES, 0.5f); // half a stereo block
    platform::put_audio_stream_data(record.input_stream, half.data(), static_cast<int>(half.size() * 4));
    // Filled with 9 beforehand, so the zeros in the second half of the block must have been
    // written by this step and not left from initialisation.
    std::fill(device.input_samples.begin(), device.input_samples.end(), 9.0f);
    request(1);
    EXPECT_EQ(audio_input_underruns.load(), 1u);
    for (int i = 0; i < FRAMES; ++i) ASSERT_EQ(device.input_buffer[i], 0.5f) << i;
    for (int i = FRAMES; i < 2 * FRAMES; ++i) ASSERT_EQ(device.input_buffer[i], 0.0f) << i;
}

// The 1280 mono samples hold two blocks of 512 and 256 over. The rest stays queued for a later
// call instead of being padded with silence, hence 1024 bytes left and no underrun. The zero
// amounts passed in show that the waiting data decides the number of steps.
TEST_F(BlockDelivery, InputOnlyDeviceRunsOneStepPerWholeBlock) {
    open(1, 0);
    const std::vector<float> blocks(FRAMES * 2 + FRAMES / 2, 0.1f); // two and a half blocks
    platform::put_audio_stream_data(record.input_stream, blocks.data(), static_cast<int>(blocks.size() * 4));
    audio_input_stream_callback(&record, record.input_stream, 0, 0);
    EXPECT_EQ(audio_events, 2);
    EXPECT_EQ(platform::get_audio_stream_available(record.input_stream), FRAMES / 2 * 4);
    EXPECT_EQ(audio_input_underruns.load(), 0u);
}

TEST_F(BlockDelivery, PerSampleNoInputFillsTheMainDevicesStereoBlock) {
    open(0, 2);
    a = &device;
    audio_per_sample_mode.force(1);
    request(1);
    EXPECT_EQ(per_sample_calls, FRAMES);
    EXPECT_EQ(audio_events, 1); // audioEvent still runs after the per-sample hook
    for (int i = 0; i < FRAMES; ++i) {
        ASSERT_EQ(device.output_buffer[2 * i], static_cast<float>(i + 1));
        ASSERT_EQ(device.output_buffer[2 * i + 1], -static_cast<float>(i + 1));
    }
}

TEST_F(BlockDelivery, PerSampleHooksOnlyForTheMainDevice) {
    open(0, 2);
    PAudio other;
    a = &other;
    audio_per_sample_mode.force(1);
    request(1);
    EXPECT_EQ(per_sample_calls, 0);
    EXPECT_EQ(audio_events, 1);
}

TEST_F(BlockDelivery, PerSampleWithMonoInputFeedsBothSides) {
    open(1, 2);
    a = &device;
    audio_per_sample_mode.force(2);
    std::vector<float> mono(FRAMES);
    for (int i = 0; i < FRAMES; ++i) mono[i] = static_cast<float>(i);
    platform::put_audio_stream_data(record.input_stream, mono.data(), FRAMES * 4);
    request(1);
    // Checked before the second request below, which could add further calls.
    ASSERT_EQ(per_sample_calls, FRAMES);
    for (int i = 0; i < FRAMES; ++i) {
        ASSERT_EQ(inputs_seen[2 * i], static_cast<float>(i));
        ASSERT_EQ(inputs_seen[2 * i + 1], static_cast<float>(i));
        ASSERT_EQ(device.output_buffer[2 * i + 1], static_cast<float>(i));
    }
    // A warning raised during a block is only noted there; this call is what prints it to the log.
    print_noted_audio_warnings();
    request(1);
    print_noted_audio_warnings();
    EXPECT_EQ(log.warnings().size(), 1u); // once per process
    EXPECT_TRUE(log.contains("'acquire_audio_buffer_per_sample_with_input' :: detected mono input. duplicating input for right channel"));
}

TEST_F(BlockDelivery, PerSampleWithMonoOutputOnlyWarns) {
    open(0, 1);
    a = &device;
    audio_per_sample_mode.force(1);
    request(1);
    // The second block shows that audioEvent keeps running for each block while the warning isn't
    // repeated.
    request(1);
    print_noted_audio_warnings();
    EXPECT_EQ(per_sample_calls, 0);
    EXPECT_EQ(audio_events, 2);
    EXPECT_TRUE(log.contains("'acquire_audio_buffer_per_sample_no_input' :: currently only stereo output (2 channels) is supported"));
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(BlockDelivery, PumpTopsTheOutputUpToTwoBlocks) {
    open(0, 2, false);
    audio_device_streams.push_back(&record);
    pump_main_loop_devices();
    EXPECT_EQ(audio_events, 2);
    EXPECT_EQ(platform::get_audio_stream_queued(record.output_stream), 2 * 2 * FRAMES * 4);
    // Nothing drains the unbound stream, so the 8192 bytes are still queued and the pump has no
    // room to fill.
    pump_main_loop_devices(); // already full
    EXPECT_EQ(audio_events, 2);
}

TEST_F(BlockDelivery, PumpReadsAllWaitingInputButRunsNoStepWhenOutputIsFull) {
    open(2, 2, false);
    audio_device_streams.push_back(&record);
    std::vector<float> input(4 * 2 * FRAMES);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(i);
    platform::put_audio_stream_data(record.input_stream, input.data(), static_cast<int>(input.size() * 4));
    const std::vector<float> full(2 * 2 * FRAMES, 0.0f);
    platform::put_audio_stream_data(record.output_stream, full.data(), static_cast<int>(full.size() * 4));
    pump_main_loop_devices();
    EXPECT_EQ(audio_events, 0);
    EXPECT_EQ(platform::get_audio_stream_available(record.input_stream), 0);
    // Four blocks of 1024 samples were waiting and each read overwrites the one before, so the
    // buffer starts with sample 3072, the first of the fourth block.
    EXPECT_EQ(device.input_buffer[0], input[3 * 2 * FRAMES]); // the last block stays
    EXPECT_EQ(platform::get_audio_stream_queued(record.output_stream), static_cast<int>(full.size() * 4));
}

// The device is running, registered and has an empty output stream, so the threaded flag alone
// keeps the pump away; otherwise two blocks would be made.
TEST_F(BlockDelivery, ThreadedDevicesAreNotPumped) {
    open(0, 2, true);
    audio_device_streams.push_back(&record);
    pump_main_loop_devices();
    EXPECT_EQ(audio_events, 0);
}

TEST_F(BlockDelivery, ErrorsAreReportedOnceASecondAndReset) {
    report_audio_errors(); // starts the report clock, if no earlier test did
    std::this_thread::sleep_for(std::chrono::milliseconds(1010));
    report_audio_errors(); // a quiet second: nothing printed
    EXPECT_TRUE(log.warnings().empty());
    audio_input_underruns.fetch_add(3);
    // The quiet report above began a new interval, so a full second must pass again before the
    // three underruns can be printed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1010));
    report_audio_errors();
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("audio backend: 0 input read error(s), 3 input underrun(s), 0 output write error(s), 0 "
                             "xrun(s) in the last second"));
    EXPECT_EQ(audio_input_underruns.load(), 0u);
}

} // namespace
