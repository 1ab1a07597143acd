// Opening devices through the SDL Audio subsystem on the dummy driver: what
// a request resolves to, what is reported, refusal, lookup, start and stop.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "AudioFixture.h"
#include "velumo/audio/PAudio.h"
#include "velumo/platform/PlatformAudio.h"

using namespace velumo;

namespace {

bool has_line(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

} // namespace

TEST_F(AudioFixture, ApplicationRequestOpensStereoOutputOnly) {
    // Ids come from a counter that earlier tests in the process may have moved, so the id is
    // compared with the counter's value before the call and not with a constant.
    const int32_t first_id = next_audio_device_id;
    PAudio*       device   = subsystem->create_audio_device(stereo_output());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->sample_rate, 48000);
    EXPECT_EQ(device->buffer_size, 512);
    EXPECT_EQ(device->input_channels, 0);
    EXPECT_EQ(device->output_channels, 2);
    EXPECT_EQ(device->unit_id, first_id);
    EXPECT_EQ(next_audio_device_id, first_id + 1);
    EXPECT_EQ(device->input_buffer, nullptr);
    ASSERT_EQ(device->output_samples.size(), 1024u);
    // 512 frames of 2 channels make 1024 floats. output_buffer points into the vector, so resizing
    // output_samples without setting the pointer again could leave it dangling.
    EXPECT_EQ(device->output_buffer, device->output_samples.data());
    EXPECT_TRUE(std::all_of(device->output_samples.begin(), device->output_samples.end(), [](float v) { return v == 0; }));
    EXPECT_EQ(device->output_device_name, "System audio output device");
    EXPECT_EQ(device->input_device_name, "System audio capture device"); // the side not opened is still named

    const AudioDeviceStreams* record = find_audio_device_streams(device);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->input_stream, nullptr);
    ASSERT_NE(record->output_stream, nullptr);
    EXPECT_EQ(platform::get_audio_stream_device(record->output_stream), record->output_device);
    EXPECT_FALSE(record->running.load()); // silent until setup_post
    // Two switches are in play: the SDL device is already unpaused while `running` is still false.
    EXPECT_FALSE(platform::audio_stream_device_paused(record->output_stream));

    const auto lines = log.console();
    // This 1024 is the device's own block size in frames, the one a request of 0 falls back to; it
    // is not the 2 * 512 samples of the buffer.
    EXPECT_TRUE(has_line(lines, "output device format                    : 2 channels, 48000 Hz, SDL_AUDIO_F32LE block size: 1024"));
    EXPECT_TRUE(has_line(lines, "sanitized sample rate for input/output  : 48000"));
    EXPECT_TRUE(has_line(lines, "sanitized buffer size for input/output  : 512"));
    EXPECT_TRUE(has_line(lines, "binding audio output stream to device: [" + std::to_string(record->output_device) + "]"));
    EXPECT_TRUE(log.errors().empty());
}

// Nothing is requested, so both sides open: the buffers hold 1024 frames times 1 input channel and
// times 2 output channels.
TEST_F(AudioFixture, DefaultsComeFromBothDevices) {
    PAudio* device = subsystem->create_audio_device(AudioSettings{});
    EXPECT_EQ(device->input_channels, 1);
    EXPECT_EQ(device->output_channels, 2);
    EXPECT_EQ(device->sample_rate, 48000);
    EXPECT_EQ(device->buffer_size, 1024);
    EXPECT_EQ(device->input_samples.size(), 1024u);
    EXPECT_EQ(device->output_samples.size(), 2048u);
    const AudioDeviceStreams* record = find_audio_device_streams(device);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->input_stream, nullptr);
    EXPECT_NE(record->output_stream, nullptr);
    const auto lines = log.console();
    EXPECT_TRUE(has_line(lines, "input channels set to DEFAULT           : 1"));
    EXPECT_TRUE(has_line(lines, "output channels set to default          : 2"));
    EXPECT_TRUE(has_line(lines, "sample rate set to default              : in(48000) out(48000)"));
    EXPECT_TRUE(has_line(lines, "buffer size set to default              : in(1024) out(1024)"));
    EXPECT_FALSE(log.contains("differ")); // both devices agree
}

struct Resolution {
    int requested_rate;
    int requested_size;
    int rate;
    int size;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Resolution; without it a failing case would show the struct's raw bytes as its parameter.
void PrintTo(const Resolution& r, std::ostream* out) {
    *out << "rate " << r.requested_rate << ", block " << r.requested_size;
}

class DeviceResolution : public AudioFixture, public testing::WithParamInterface<Resolution> {};

TEST_P(DeviceResolution, RateAndBlockSizeAreResolvedAndClamped) {
    PAudio* device = subsystem->create_audio_device(stereo_output(GetParam().requested_rate, GetParam().requested_size));
    EXPECT_EQ(device->sample_rate, GetParam().rate);
    EXPECT_EQ(device->buffer_size, GetParam().size);
    EXPECT_EQ(device->output_samples.size(), static_cast<size_t>(2 * GetParam().size));
}

// The results show the ranges: 11025 to 192000 Hz and 32 to 8192 frames. Read as unsigned 32-bit
// values, -5 becomes 4294967291 and -7 becomes 4294967289, so they are clamped to the upper bounds
// and not to the lower ones.
INSTANTIATE_TEST_SUITE_P(Requests, DeviceResolution,
                         testing::Values(Resolution{0, 0, 48000, 1024},        // 0: the larger device value
                                         Resolution{8000, 16, 11025, 32},      // below the lower bounds
                                         Resolution{200000, 10000, 192000, 8192}, // above the upper bounds
                                         Resolution{-5, -7, 192000, 8192}));   // other negatives, read unsigned

// A refusal still hands back an object, not null, so callers can read it: its rate of 0 is the
// value load_sample takes for no device. Nothing is registered for it and no id is used up.
TEST_F(AudioFixture, NoChannelsAtAllIsRefusedAndReadsAsNoDevice) {
    AudioSettings settings    = stereo_output();
    settings.output_channels  = 0;
    settings.output_device_name = "out";
    settings.input_device_name  = "in";
    const int32_t next          = next_audio_device_id;
    PAudio*       device        = subsystem->create_audio_device(settings);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(log.contains("either input channels or output channels must be greater than 0 or set to `DEFAULT`. "
                             "not creating audio device: in/out"));
    EXPECT_EQ(find_audio_device_streams(device), nullptr);
    EXPECT_EQ(device->sample_rate, 0);
    EXPECT_EQ(device->buffer_size, 0);
    EXPECT_EQ(device->unit_id, -4);
    EXPECT_EQ(device->output_buffer, nullptr);
    EXPECT_EQ(next_audio_device_id, next);

    log.clear();
    // The two messages differ in form: stop joins the names with a slash, start with a plus. The
    // log was cleared first, so the refusal's own message is not among these errors.
    subsystem->stop_device(device);
    subsystem->start_device(device);
    const auto errors = log.errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("could not stop audio device: could not find in/out"), std::string::npos);
    EXPECT_NE(errors[1].find("could not start audio device: in+out"), std::string::npos);
    delete device; // never registered: the subsystem does not free it
}

TEST_F(AudioFixture, StopAndStartPauseAndResumeTheStreamsDevice) {
    PAudio*                   device = subsystem->create_audio_device(stereo_output());
    const AudioDeviceStreams* record = find_audio_device_streams(device);
    ASSERT_NE(record, nullptr);
    subsystem->stop_device(device);
    EXPECT_TRUE(platform::audio_stream_device_paused(record->output_stream));
    subsystem->start_device(device);
    EXPECT_FALSE(platform::audio_stream_device_paused(record->output_stream));
    // Null is accepted in silence, unlike the unregistered device of the refusal test, for which
    // both calls log an error.
    subsystem->start_device(nullptr);
    subsystem->stop_device(nullptr);
    EXPECT_TRUE(log.errors().empty());
    EXPECT_FALSE(record->running.load()); // stop and start leave `running` alone
}

TEST_F(AudioFixture, DevicesRunFromSetupPostOnAndAtOnceAfterIt) {
    PAudio* before = subsystem->create_audio_device(stereo_output());
    EXPECT_FALSE(find_audio_device_streams(before)->running.load());
    // setup_post switches on the device opened before it and leaves devices_started set; a device
    // created later then runs from its creation.
    subsystem->setup_post();
    EXPECT_TRUE(find_audio_device_streams(before)->running.load());
    EXPECT_TRUE(devices_started);
    subsystem->shutdown(); // the dummy driver plays one device at a time
    // shutdown drops the records, so `before` can no longer be looked up. It does not go back to
    // the silent state: the next device runs without another setup_post.
    EXPECT_TRUE(audio_device_streams.empty());
    PAudio* after = subsystem->create_audio_device(stereo_output());
    EXPECT_TRUE(find_audio_device_streams(after)->running.load());
}

TEST_F(AudioFixture, FindsDevicesByIndexAndNamePrefix) {
    // The physical ids 7 and 9 differ from the places 0 and 1, so a mix-up of the two would show
    // in the result.
    std::vector<AudioDeviceInfo> list(2);
    list[0].output_device_name = "Built-in Output";
    list[0].physical_id        = 7;
    list[1].output_device_name = "USB Audio";
    list[1].physical_id        = 9;
    const platform::AudioDeviceID fallback = platform::AUDIO_DEVICE_DEFAULT_PLAYBACK;
    struct Case {
        int32_t     id;
        const char* name;
        uint32_t    found;
        const char* message; // "" for none
    };
    // A name matches when the device's name begins with it, case counted: USB finds USB Audio, usb
    // does not, and neither does USB Audio 2.0, which is longer than the device's name. An empty
    // name, which begins any name, goes to the default without a message. An id counts places in
    // the list, so 1 finds physical id 9 and 5 is out of range. DEFAULT ignores the name.
    const Case cases[] = {
        {AUDIO_DEVICE_BY_NAME, "USB", 9, "found audio device by name: 'USB Audio' [9]"},
        {AUDIO_DEVICE_BY_NAME, "usb", fallback, "could not find audio device by name: 'usb' using default device"},
        {AUDIO_DEVICE_BY_NAME, "USB Audio 2.0", fallback, "could not find audio device by name"},
        {AUDIO_DEVICE_BY_NAME, "", fallback, ""},
        {1, "", 9, "found audio device by id: 1 'USB Audio' [9]"},
        {5, "", fallback, "could not find audio device by id '5' using default device"},
        {DEFAULT, "USB", fallback, ""},
        {-3, "", fallback, ""},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(find_audio_device(list, c.id, c.name, false, fallback), c.found) << c.id << " " << c.name;
        const bool silent = log.console().empty() && log.warnings().empty();
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(silent) << c.id << " " << c.name;
        } else {
            // The expected text may be a console line, as for a device found, or a logged problem,
            // so both are searched.
            EXPECT_TRUE(has_line(log.console(), c.message) || log.contains(c.message)) << c.message;
        }
    }
}

TEST_F(AudioFixture, InitPrintsTheAudioInfoBlock) {
    EXPECT_TRUE(subsystem->init());
    const auto lines = log.console();
    // A text that is not found gives lines.size(), which no line's index reaches. Being below
    // another index thus proves that the left-hand text was printed, as well as its place.
    const auto index = [&](const std::string& text) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }) -
               lines.begin();
    };
    ASSERT_LT(static_cast<size_t>(index("initializing SDL audio system")), lines.size());
    EXPECT_LT(index("initializing SDL audio system"), index("AUDIO INFO"));
    EXPECT_LT(index("AUDIO INFO"), index("AUDIO DEVICE DRIVERS"));
    EXPECT_LT(index("AUDIO DEVICE DRIVERS"), index("dummy"));
    EXPECT_LT(index("( current audio driver: 'dummy' )"), index("AUDIO INPUT DEVICES"));
    EXPECT_LT(index("AUDIO INPUT DEVICES"), index("System audio capture device"));
    EXPECT_LT(index("AUDIO OUTPUT DEVICES"), index("System audio output device"));
    // The label is padded to 39 characters: it has 33 here and gets six spaces, the capture
    // device's has 34 and gets five, and then " : " follows.
    EXPECT_TRUE(has_line(lines, "- [0]  System audio output device       : output channels: 2, 48000 Hz (physical id: "));
    EXPECT_TRUE(has_line(lines, "- [0]  System audio capture device      : input channels: 1, 48000 Hz (physical id: "));
    EXPECT_STREQ(subsystem->name(), "SDL Audio");
    EXPECT_TRUE(subsystem->get_flags().audio);
    EXPECT_FALSE(subsystem->get_flags().video);
}

TEST_F(AudioFixture, DeviceLinesAlignTheNamesOfEntriesNineAndTen) {
    AudioDeviceInfo recording;
    recording.input_device_name = "Mic";
    recording.input_channels    = 2;
    recording.sample_rate       = 48000;
    recording.physical_id       = 3;
    // The gap after the bracket makes up for the extra digit: two spaces after [9], one after
    // [10], so both names start at the eighth character.
    print_audio_device(recording, 9);
    print_audio_device(recording, 10);
    const auto lines = log.console();
    ASSERT_EQ(lines.size(), 2u);
    // both labels are 10 characters, padded to 39 before " : "
    const std::string padding(29, ' ');
    EXPECT_NE(lines[0].find("- [9]  Mic" + padding + " : input channels: 2, 48000 Hz (physical id: 3)"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("- [10] Mic" + padding + " : input channels: 2, "), std::string::npos) << lines[1];
}

TEST_F(AudioFixture, DeviceListSkipsDevicesWhoseFormatCannotBeRead) {
    const std::vector<platform::AudioDeviceID> playback = platform::get_audio_playback_devices();
    ASSERT_EQ(playback.size(), 1u);
    // The id that cannot be read comes first, so the test also shows that the listing goes on to
    // the next id after a failure.
    const platform::AudioDeviceID ids[] = {424242, playback[0]};
    std::vector<AudioDeviceInfo>  list;
    list_audio_devices(list, 2, ids, false);
    // A skipped device leaves no empty entry, so places can shift: playback[0] is at 1 in ids but
    // at 0 in the list, and the list's place is what find_audio_device takes as an id.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].physical_id, playback[0]);
    EXPECT_EQ(list[0].output_channels, 2);
    EXPECT_EQ(list[0].input_channels, 0);
    EXPECT_TRUE(log.contains("failed to acquire audio device name for device ID:424242"));
    // Both lookups fail for 424242: without a name, this message calls the device (unknown).
    EXPECT_TRUE(log.contains("failed to acquire audio device info for device:(unknown)"));
}
