// Audio streams and devices of the platform adapter on SDL's dummy driver:
// the promises its header makes of the newer SDL's semantics (a device
// plays once a stream is bound, without a resume; the get-callback is asked
// for what the device lacks and may put into its own stream; nothing is
// called back once a device is closed; a stream keeps its queue and
// callback across unbinding and binding), and the byte queue inside.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "velumo/platform/AudioByteQueue.h"
#include "velumo/platform/EventPump.h"
#include "velumo/platform/PlatformAudio.h"
#include "velumo/platform/PlatformInit.h"

using namespace velumo::platform;

namespace {

TEST(AudioByteQueue, KeepsOrderAcrossWrapGrowthAndDrop) {
    AudioByteQueue queue(8);
    std::vector<uint8_t> out(32);
    const uint8_t        first[] = {1, 2, 3, 4, 5, 6};
    queue.write(first, 6);
    ASSERT_EQ(queue.read(out.data(), 4), 4u); // head moves to 4
    const uint8_t second[] = {7, 8, 9, 10, 11};
    queue.write(second, 5); // wraps around the end
    EXPECT_EQ(queue.capacity(), 8u);
    const uint8_t third[] = {12, 13, 14, 15, 16, 17, 18, 19, 20};
    queue.write(third, 9); // grows, keeping the order
    EXPECT_EQ(queue.size(), 16u);
    queue.drop(2);
    ASSERT_EQ(queue.read(out.data(), 32), 14u);
    for (uint8_t i = 0; i < 14; ++i) ASSERT_EQ(out[i], i + 7) << int(i);
    EXPECT_EQ(queue.read(out.data(), 4), 0u);
}

class PlatformAudio : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(platform_init_subsystem(INIT_AUDIO | INIT_EVENTS)) << platform_error();
    }
    void TearDown() override {
        for (AudioDeviceID device : devices) close_audio_device(device);
        for (AudioStream* stream : streams) destroy_audio_stream(stream);
        platform_quit_subsystem(INIT_AUDIO | INIT_EVENTS);
    }

    AudioStream* stereo_stream() {
        const AudioSpec spec{AUDIO_FORMAT_F32, 2, 48000};
        streams.push_back(create_audio_stream(&spec, nullptr));
        return streams.back();
    }
    AudioDeviceID open_playback() {
        devices.push_back(open_audio_device(AUDIO_DEVICE_DEFAULT_PLAYBACK, nullptr));
        return devices.back();
    }

    std::vector<AudioDeviceID> devices;
    std::vector<AudioStream*>  streams;
};

// What the get-callback saw, and a block of its own put into the stream.
struct Feeder {
    std::atomic<int> calls{0};
    std::atomic<int> last_additional{0};
    std::atomic<int> last_total{0};
    std::atomic<bool> put_failed{false};

    static void get(void* userdata, AudioStream* stream, int additional, int total) {
        auto* self = static_cast<Feeder*>(userdata);
        self->last_additional.store(additional);
        self->last_total.store(total);
        std::vector<float> block(static_cast<size_t>(additional / 4 + 8), 0.25f);
        block.resize(block.size() / 2 * 2);
        if (!put_audio_stream_data(stream, block.data(), static_cast<int>(block.size() * 4))) self->put_failed.store(true);
        self->calls.fetch_add(1);
    }
};

bool wait_for_calls(const Feeder& feeder, int count) {
    for (int i = 0; i < 500 && feeder.calls.load() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return feeder.calls.load() >= count;
}

TEST_F(PlatformAudio, StreamFormatsAndWholeFrames) {
    AudioStream* stream = stereo_stream();
    ASSERT_NE(stream, nullptr);
    const float frames[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(put_audio_stream_data(stream, frames, 12)); // a frame and a half
    EXPECT_TRUE(put_audio_stream_data(stream, frames, 24));
    EXPECT_EQ(get_audio_stream_queued(stream), 24);
    float out[6] = {};
    EXPECT_EQ(get_audio_stream_data(stream, out, 20), 16); // whole frames only
    EXPECT_EQ(out[3], 4.0f);
    EXPECT_EQ(get_audio_stream_available(stream), 8);
    EXPECT_FALSE(audio_stream_device_paused(stream)); // unbound
    EXPECT_FALSE(pause_audio_stream_device(stream));
    EXPECT_EQ(create_audio_stream(nullptr, nullptr), nullptr);
    EXPECT_STREQ(get_audio_format_name(AUDIO_FORMAT_F32), "SDL_AUDIO_F32LE");
    EXPECT_STREQ(get_audio_format_name(static_cast<AudioFormat>(0x1234)), "SDL_AUDIO_UNKNOWN");
}

TEST_F(PlatformAudio, BoundStreamPlaysWithoutResumeAndFeedsItselfFromTheCallback) {
    Feeder        feeder;
    AudioStream*  stream = stereo_stream();
    ASSERT_TRUE(set_audio_stream_get_callback(stream, Feeder::get, &feeder));
    const AudioDeviceID device = open_playback();
    ASSERT_NE(device, 0u) << platform_error();
    EXPECT_FALSE(audio_device_paused(device));
    ASSERT_TRUE(bind_audio_stream(device, stream)) << platform_error();
    EXPECT_EQ(get_audio_stream_device(stream), device);
    ASSERT_TRUE(wait_for_calls(feeder, 3));
    EXPECT_FALSE(feeder.put_failed.load());
    // the device asks for 1024 stereo float frames; the queue was empty or short
    EXPECT_EQ(feeder.last_total.load(), 1024 * 8);
    EXPECT_GT(feeder.last_additional.load(), 0);
    EXPECT_LE(feeder.last_additional.load(), feeder.last_total.load());

    AudioSpec source;
    AudioSpec destination;
    ASSERT_TRUE(get_audio_stream_format(stream, &source, &destination));
    EXPECT_EQ(source.channels, 2);
    EXPECT_EQ(destination.freq, 48000);
}

TEST_F(PlatformAudio, NoCallbackAfterCloseAndTheStreamMovesWithItsQueue) {
    Feeder       feeder;
    AudioStream* stream = stereo_stream();
    set_audio_stream_get_callback(stream, Feeder::get, &feeder);
    const AudioDeviceID first = open_playback();
    ASSERT_TRUE(bind_audio_stream(first, stream));
    ASSERT_TRUE(wait_for_calls(feeder, 1));

    unbind_audio_stream(stream);
    close_audio_device(first);
    const int calls_at_close = feeder.calls.load();
    const int queued         = get_audio_stream_queued(stream);
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // three device periods
    EXPECT_EQ(feeder.calls.load(), calls_at_close);
    EXPECT_EQ(get_audio_stream_queued(stream), queued);
    EXPECT_EQ(get_audio_stream_device(stream), 0u);

    // the dummy driver plays one device at a time: the old one is gone
    const AudioDeviceID second = open_playback();
    ASSERT_NE(second, first);
    ASSERT_TRUE(bind_audio_stream(second, stream)) << platform_error();
    EXPECT_TRUE(wait_for_calls(feeder, calls_at_close + 2)); // the callback went along
}

TEST_F(PlatformAudio, ADeviceThatRunsDryAfterTheStreamDeliveredCountsShortfalls) {
    // Silent until the stream first delivers: no shortfall, however long the
    // device waits. Then a block and a half of sound and nothing more: the
    // device takes what there is and plays silence, counted from then on.
    AudioStream*        stream = stereo_stream();
    const AudioDeviceID device = open_playback();
    ASSERT_TRUE(bind_audio_stream(device, stream)) << platform_error();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // about five device periods
    EXPECT_EQ(take_audio_stream_shortfalls(stream), 0u);

    const std::vector<float> sound(1536 * 2, 0.25f);
    ASSERT_TRUE(put_audio_stream_data(stream, sound.data(), static_cast<int>(sound.size() * 4)));
    uint32_t shortfalls = 0;
    for (int i = 0; i < 500 && shortfalls < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        shortfalls += take_audio_stream_shortfalls(stream);
    }
    EXPECT_GE(shortfalls, 3u);
    EXPECT_EQ(get_audio_stream_queued(stream), 0);
    EXPECT_EQ(take_audio_stream_shortfalls(nullptr), 0u);
}

TEST_F(PlatformAudio, PausedDeviceIsReportedThroughItsStream) {
    AudioStream*        stream = stereo_stream();
    const AudioDeviceID device = open_playback();
    ASSERT_TRUE(bind_audio_stream(device, stream));
    EXPECT_TRUE(pause_audio_stream_device(stream));
    EXPECT_TRUE(audio_stream_device_paused(stream));
    EXPECT_TRUE(audio_device_paused(device));
    EXPECT_TRUE(resume_audio_stream_device(stream));
    EXPECT_FALSE(audio_stream_device_paused(stream));
    EXPECT_FALSE(bind_audio_stream(device, stereo_stream())); // one stream per device here
    EXPECT_FALSE(resume_audio_device(AUDIO_DEVICE_DEFAULT_PLAYBACK)); // not a logical device
}

TEST_F(PlatformAudio, DevicesAndTheirEventsUseTheSameIds) {
    const std::vector<AudioDeviceID> playback  = get_audio_playback_devices();
    const std::vector<AudioDeviceID> recording = get_audio_recording_devices();
    ASSERT_EQ(playback.size(), 1u);
    ASSERT_EQ(recording.size(), 1u);
    EXPECT_EQ(get_audio_playback_devices(), playback); // stable ids
    EXPECT_STREQ(get_audio_device_name(playback[0]), "System audio output device");
    EXPECT_STREQ(get_audio_device_name(AUDIO_DEVICE_DEFAULT_RECORDING), "System audio capture device");
    EXPECT_EQ(get_audio_device_name(12345678), nullptr);
    AudioSpec spec;
    int       frames = 0;
    ASSERT_TRUE(get_audio_device_format(recording[0], &spec, &frames));
    EXPECT_EQ(spec.channels, 1);
    EXPECT_EQ(spec.freq, 48000);
    EXPECT_EQ(frames, 1024);
    EXPECT_EQ(audio_device_for_added_event(0, false), playback[0]);

    AudioStream*        stream = stereo_stream();
    const AudioDeviceID device = open_playback();
    ASSERT_TRUE(bind_audio_stream(device, stream));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ASSERT_TRUE(push_audio_device_removed_event(device));
    SDL_Event event;
    ASSERT_EQ(SDL_PollEvent(&event), 1);
    PlatformEvent translated[2];
    ASSERT_EQ(translate_sdl2_event(event, translated), 1);
    EXPECT_EQ(translated[0].type, PLATFORM_EVENT_AUDIO_DEVICE_REMOVED);
    EXPECT_EQ(translated[0].audio_device.which, device); // the logical device, not SDL2's number
    EXPECT_FALSE(translated[0].audio_device.recording);
}

} // namespace
