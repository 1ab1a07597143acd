// Opening an audio device: see AudioDeviceStreams.h. The numbered comments
// in open_audio_device mark its fifteen steps, in the order they must run.
#include <algorithm>

#include "velumo/audio/PAudio.h"
#include "velumo/audio/sdl/AudioBlockDelivery.h"
#include "velumo/audio/sdl/AudioDeviceStreams.h"
#include "velumo/core/Logging.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/core/StopSignals.h"
#include "velumo/platform/PlatformInit.h"

namespace velumo {

// Turns a requested PAudio into a working device: it picks the physical devices, settles channels,
// rate and block size, opens and binds a stream per side, and allocates the sample buffers.
// open_audio_device drives this, and each step relies on values fixed by the ones before it. The
// result is an AudioDeviceStreams record in this shared list, which block delivery walks and
// find_audio_device_streams searches. Lookup and listing work together, since a numeric device id
// is a position in the list that list_audio_devices builds.
std::vector<AudioDeviceStreams*> audio_device_streams;
// While this is false, create_audio_device leaves a new record's `running` flag alone; once it is
// true, a new device is set running as soon as it is open.
bool                             devices_started      = false;
// Taken and advanced once per device that gets past the refusal, so refused devices use up no id.
int32_t                          next_audio_device_id = FIRST_AUDIO_DEVICE_ID;

namespace {

using platform::AudioDeviceID;
using platform::AudioSpec;

struct DeviceFormat {
    AudioSpec spec;
    int       frames = 0;
};

// Step 5 for one side.
DeviceFormat read_device_format(AudioDeviceID id, const char* failure_prefix, const char* label) {
    DeviceFormat format;
    if (!platform::get_audio_device_format(id, &format.spec, &format.frames)) {
        // Drops anything a failed query may have written. With frames back at 0, the larger-value
        // rule in resolve_and_clamp picks the other side's block size.
        format = DeviceFormat{};
        warning(failure_prefix, platform::platform_error());
    }
    console(format_label(label), format.spec.channels, " channels, ", format.spec.freq, " Hz, ",
            platform::get_audio_format_name(format.spec.format), " block size: ", format.frames);
    return format;
}

// Steps 7 and 8: DEFAULT (-1) or 0 take the larger device value; the
// result, read as unsigned, is clamped (so other negative values end at the
// upper bound).
int32_t resolve_and_clamp(int32_t requested, int in_value, int out_value, uint32_t low, uint32_t high) {
    // With 0 requested, an input at 44100 and an output at 48000 give 48000. If neither side
    // offers a value the result is 0, which the clamp below lifts to the lower bound.
    if (requested == 0 || requested == DEFAULT) requested = std::max(in_value, out_value);
    // A request of -5 becomes 4294967291 here and so ends at `high`. The value -1 does not get
    // this far, because the line above has already replaced it.
    uint32_t value = static_cast<uint32_t>(requested);
    value          = std::min(value, high);
    value          = std::max(value, low);
    return static_cast<int32_t>(value);
}

void resolve_sample_rate(PAudio& device, int in_freq, int out_freq) {
    // Only DEFAULT reports how the rate was chosen. A request of 0 also takes the larger device
    // value, but without the mismatch warning or this console line.
    if (device.sample_rate == DEFAULT) {
        if (in_freq != out_freq) {
            warning("input and output sample rate differ (", in_freq, " != ", out_freq, ") using max value");
        }
        console(format_label("sample rate set to default"), "in(", in_freq, ") out(", out_freq, ")");
    }
    // The result goes back into the device, because the client specs of both streams are built
    // from it afterwards. Input and output therefore share one rate on the application side.
    device.sample_rate = resolve_and_clamp(device.sample_rate, in_freq, out_freq, MIN_SAMPLE_RATE, MAX_SAMPLE_RATE);
    console(format_label("sanitized sample rate for input/output"), device.sample_rate);
}

void resolve_buffer_size(PAudio& device, int in_frames, int out_frames) {
    if (device.buffer_size == DEFAULT) {
        if (in_frames != out_frames) {
            warning("input and output block size differ (", in_frames, " != ", out_frames, ") using max value");
        }
        console(format_label("buffer size set to default"), "in(", in_frames, ") out(", out_frames, ")");
    }
    // Both sides also share one block size in frames; only their channel counts make the byte
    // sizes differ. init_audio_buffers sizes the sample storage from this value, so it must be
    // settled first.
    device.buffer_size = resolve_and_clamp(device.buffer_size, in_frames, out_frames, MIN_BUFFER_SIZE, MAX_BUFFER_SIZE);
    console(format_label("sanitized buffer size for input/output"), device.buffer_size);
}

void print_stream_side(const char* label, const AudioSpec& spec) {
    console(label, spec.channels, ", ", spec.freq, ", ", platform::get_audio_format_name(spec.format));
}

constexpr const char* DRIVER_SIDE = "    driver side channels ( physical or 'dst' )   : ";
constexpr const char* CLIENT_SIDE = "    client side channels ( application or 'src' ): ";

// Step 9.
void open_input_side(AudioDeviceStreams& record, const PAudio& device) {
    // The application end is 32-bit float with the device's own channel count and rate, which
    // matches the layout of input_buffer. Changing the format here would break the block size
    // arithmetic in the delivery code.
    const AudioSpec client{platform::AUDIO_FORMAT_F32, device.input_channels, device.sample_rate};
    // The field goes in as the id chosen by find_audio_device and comes back as the id of the
    // opened device, or 0 on failure. Later steps, such as adopting the name, use the new value.
    record.input_device = platform::open_audio_device(record.input_device, nullptr);
    // Only the application end is given; for recording that is the destination. The device end is
    // read back after binding and printed as the driver side.
    record.input_stream = platform::create_audio_stream(nullptr, &client);
    if (record.input_stream == nullptr || record.input_device == 0) {
        error("couldn't create audio input stream: ", platform::platform_error(), "[", record.input_device, "]");
        return;
    }
    console("created audio input: ", record.input_device);
    if (platform::bind_audio_stream(record.input_device, record.input_stream)) {
        AudioSpec source;
        AudioSpec destination;
        if (platform::get_audio_stream_format(record.input_stream, &source, &destination)) {
            console("audio input stream info:");
            print_stream_side(DRIVER_SIDE, source);
            print_stream_side(CLIENT_SIDE, destination);
        } else {
            error("could not read audio stream channels: ", platform::platform_error());
        }
        console("binding audio input stream to device: [", record.input_device, "]");
        if (source.freq != destination.freq) {
            warning("sample rate conversion from ", source.freq, " to ", destination.freq, " not working ... ATM");
        }
    } else {
        error("could not bind input stream to device: ", platform::platform_error());
    }
    // Also runs when binding failed; only the early return above skips it.
    platform::resume_audio_device(record.input_device);
}

// Step 10: the mirror of the input side; the device is not resumed here.
void open_output_side(AudioDeviceStreams& record, const PAudio& device) {
    // For playback the application is the source, so the spec is passed as the first argument of
    // create_audio_stream instead of the second.
    const AudioSpec client{platform::AUDIO_FORMAT_F32, device.output_channels, device.sample_rate};
    record.output_device = platform::open_audio_device(record.output_device, nullptr);
    record.output_stream = platform::create_audio_stream(&client, nullptr);
    // Returning here does not abort the opening. The remaining steps still run, and step 14 warns
    // when the stream is the part that is missing.
    if (record.output_stream == nullptr || record.output_device == 0) {
        error("couldn't create audio output stream: ", platform::platform_error(), "[", record.output_device, "]");
        return;
    }
    console("created audio output: ", record.output_device);
    if (platform::bind_audio_stream(record.output_device, record.output_stream)) {
        AudioSpec source;
        AudioSpec destination;
        if (platform::get_audio_stream_format(record.output_stream, &source, &destination)) {
            console("audio output stream info:");
            print_stream_side(CLIENT_SIDE, source);
            print_stream_side(DRIVER_SIDE, destination);
        }
        console("binding audio output stream to device: [", record.output_device, "]");
        if (source.freq != destination.freq) {
            warning("sample rate conversion from ", source.freq, " to ", destination.freq, " not working ... ATM");
        }
    } else if (stop_signal() == 0) { // a stop that ended the wait for the device is the run's to tell
        error("could not bind output stream to device: ", platform::platform_error());
    }
}

// Step 11 for one side.
void adopt_device_name(AudioDeviceID id, std::string& name, const char* direction) {
    // Replaces a partial or empty request with the full platform name, so a device found by the
    // prefix "Speak" ends up as, say, "Speakers". A side without channels was not opened, but it
    // is named too, from the id found in the lookup.
    const char* platform_name = platform::get_audio_device_name(id);
    if (platform_name == nullptr) {
        name = "NOOP";
        return;
    }
    if (name != platform_name) {
        console("updating ", direction, " device name from '", name, "' to '", platform_name, "'");
    }
    name = platform_name;
}

// Step 13.
void install_callbacks(AudioDeviceStreams& record, const PAudio& device) {
    // No callback is set in this mode; pump_main_loop_devices moves the blocks instead.
    if (!device.threaded) {
        console(format_label("audio in main-loop mode"),
                "audio is pumped once per frame. buffer size should be >= sample_rate / frame_rate ( e.g 48000 Hz / "
                "60 fps = 800 frames ) to avoid underruns");
        return;
    }
    // At most one callback is installed, and output takes precedence. A device with both sides
    // reads its input inside the output callback, so a second callback would run the block step
    // twice and compete for the same input data.
    if (record.output_stream && device.output_channels > 0) {
        // The stream keeps the record's address as userdata, so the record must outlive the
        // callback. From here on the callback may be called, but it returns at once until
        // `running` is set.
        if (!platform::set_audio_stream_get_callback(record.output_stream, audio_output_stream_callback, &record)) {
            error("could not set audio output stream callback: ", platform::platform_error());
        }
    } else if (record.input_stream && device.input_channels > 0) {
        if (!platform::set_audio_stream_put_callback(record.input_stream, audio_input_stream_callback, &record)) {
            error("could not set audio input stream callback: ", platform::platform_error());
        }
    }
}

// Step 14.
void warn_missing_streams(const AudioDeviceStreams& record, const PAudio& device) {
    if (device.output_channels > 0 && record.output_stream == nullptr) {
        warning("audio OUTPUT requested (", static_cast<int>(device.output_channels),
                " ch) but no output stream was created :: this unit will produce no output.");
    }
    if (device.input_channels > 0 && record.input_stream == nullptr) {
        warning("audio INPUT requested (", static_cast<int>(device.input_channels),
                " ch) but no input stream was created :: this unit will deliver no input.");
    }
}

std::vector<AudioDeviceInfo> device_list(bool recording) {
    const std::vector<AudioDeviceID> ids =
        recording ? platform::get_audio_recording_devices() : platform::get_audio_playback_devices();
    std::vector<AudioDeviceInfo> list;
    // The ids come from a fresh query on each call, so list positions can shift between two
    // openings when devices are plugged in or removed.
    list_audio_devices(list, static_cast<int>(ids.size()), ids.data(), recording);
    return list;
}

} // namespace

PAudio* create_audio_device(const AudioSettings& settings) {
    auto* device = new PAudio(settings);
    // A refused device is still returned, not null; the caller recognises it by a sample_rate of
    // 0. It has no record, so the lookup below finds nothing to set running.
    open_audio_device(*device);
    if (devices_started) {
        if (AudioDeviceStreams* record = find_audio_device_streams(device)) {
            record->running.store(true, std::memory_order_release);
        }
    }
    return device;
}

// The record keeps a pointer to `device`, so the object must stay at the same address for as long
// as the record refers to it.
void open_audio_device(PAudio& device) {
    // 1. refusal
    if (device.input_channels == 0 && device.output_channels == 0) {
        error("either input channels or output channels must be greater than 0 or set to `DEFAULT`. ",
              "not creating audio device: ", device.input_device_name, "/", device.output_device_name);
        device.sample_rate = 0; // "no device" (see AudioDeviceStreams.h)
        device.buffer_size = 0;
        return;
    }
    // 2. - 4.
    auto*                              record   = new AudioDeviceStreams();
    const std::vector<AudioDeviceInfo> recording = device_list(true);
    const std::vector<AudioDeviceInfo> playback  = device_list(false);
    record->input_device  = find_audio_device(recording, device.input_device_id, device.input_device_name, true,
                                              platform::AUDIO_DEVICE_DEFAULT_RECORDING);
    record->output_device = find_audio_device(playback, device.output_device_id, device.output_device_name, false,
                                              platform::AUDIO_DEVICE_DEFAULT_PLAYBACK);
    // 5.
    const DeviceFormat in  = read_device_format(record->input_device, "Get input format failed:", "input device format");
    const DeviceFormat out = read_device_format(record->output_device, "Get output format failed: ", "output device format");
    // 6.
    if (device.input_channels == DEFAULT) {
        console(format_label("input channels set to DEFAULT"), in.spec.channels);
        device.input_channels = static_cast<int8_t>(in.spec.channels);
    }
    if (device.output_channels == DEFAULT) {
        console(format_label("output channels set to default"), out.spec.channels);
        device.output_channels = static_cast<int8_t>(out.spec.channels);
    }
    // 7. - 8.
    resolve_sample_rate(device, in.spec.freq, out.spec.freq);
    resolve_buffer_size(device, in.frames, out.frames);
    // 9. - 10.
    if (device.input_channels > 0) open_input_side(*record, device);
    if (device.output_channels > 0) open_output_side(*record, device);
    // 11.
    adopt_device_name(record->input_device, device.input_device_name, "input");
    adopt_device_name(record->output_device, device.output_device_name, "output");
    // 12.
    record->device = &device;
    init_audio_buffers(device);
    device.unit_id = next_audio_device_id++;
    // 13. - 15.
    install_callbacks(*record, device);
    warn_missing_streams(*record, device);
    // Added last, so loops over the list do not meet a record that is still being opened.
    audio_device_streams.push_back(record);
}

// An id selects by name, by list position or, for other negative values, the fallback without a
// warning. The by-name constant is tested first, so it is not mistaken for one of the other cases.
AudioDeviceID find_audio_device(const std::vector<AudioDeviceInfo>& list, int32_t id, const std::string& name,
                                bool is_input, AudioDeviceID fallback) {
    const auto entry_name = [is_input](const AudioDeviceInfo& entry) -> const std::string& {
        return is_input ? entry.input_device_name : entry.output_device_name;
    };
    if (id == AUDIO_DEVICE_BY_NAME) {
        // An empty name is a prefix of every entry and would pick the first device in the list
        // instead of the default one.
        if (name.empty()) return fallback;
        for (const AudioDeviceInfo& entry : list) {
            // The name has to match the start of an entry, with case respected, and the first hit
            // in list order wins. With "USB Mic" and "USB Mic 2" listed in that order, asking for
            // "USB Mic" gives the first.
            if (entry_name(entry).compare(0, name.size(), name) == 0 && entry_name(entry).size() >= name.size()) {
                console("found audio device by name: '", entry_name(entry), "' [", entry.physical_id, "]");
                return entry.physical_id;
            }
        }
        warning("could not find audio device by name: '", name, "' using default device");
        return fallback;
    }
    if (id >= 0) {
        // In a list of three, id 2 is the last valid position; id 3 warns and falls back. The
        // value returned is the entry's physical id, not the position.
        if (static_cast<size_t>(id) < list.size()) {
            const AudioDeviceInfo& entry = list[static_cast<size_t>(id)];
            console("found audio device by id: ", id, " '", entry_name(entry), "' [", entry.physical_id, "]");
            return entry.physical_id;
        }
        warning("could not find audio device by id '", id, "' using default device");
        return fallback;
    }
    return fallback;
}

void init_audio_buffers(PAudio& device) {
    const size_t frames = static_cast<size_t>(std::max(device.buffer_size, 0));
    // Sized in floats, not bytes: 2 channels with 512 frames give 1024 zeroed samples. A side
    // without channels gets an empty vector.
    device.input_samples.assign(device.input_channels > 0 ? static_cast<size_t>(device.input_channels) * frames : 0, 0.0f);
    device.output_samples.assign(device.output_channels > 0 ? static_cast<size_t>(device.output_channels) * frames : 0,
                                 0.0f);
    // The raw pointers refer into the vectors, so anything that resizes those must set the
    // pointers again. Null stands for a side with no samples, and the delivery code tests for it.
    device.input_buffer  = device.input_samples.empty() ? nullptr : device.input_samples.data();
    device.output_buffer = device.output_samples.empty() ? nullptr : device.output_samples.data();
}

void list_audio_devices(std::vector<AudioDeviceInfo>& list, int count, const AudioDeviceID* ids, bool recording) {
    // Entries are appended to whatever `list` already holds. An empty platform list ends here and
    // leaves it unchanged.
    if (ids == nullptr || count < 1) return;
    for (int i = 0; i < count; ++i) {
        const AudioDeviceID id   = ids[i];
        const char*         name = platform::get_audio_device_name(id);
        if (name == nullptr) {
            warning("failed to acquire audio device name for device ID:", id);
            // A device without a name is still listed, so it remains selectable by position.
            name = "(unknown)";
        }
        AudioSpec spec;
        if (!platform::get_audio_device_format(id, &spec, nullptr)) {
            warning("failed to acquire audio device info for device:", name);
            // A device whose format cannot be read is left out, which moves later ones up. With
            // ids 5, 7 and 9 and a failure on 7, position 1 refers to 9.
            continue;
        }
        AudioDeviceInfo entry;
        entry.sample_rate = spec.freq;
        entry.physical_id = id;
        // Each entry describes one direction. find_audio_device must therefore be given the
        // matching `is_input`, or it would compare against the name that was not filled in.
        if (recording) {
            entry.input_channels    = static_cast<int8_t>(spec.channels);
            entry.output_channels   = 0;
            entry.input_device_name = name;
        } else {
            entry.output_channels    = static_cast<int8_t>(spec.channels);
            entry.input_channels     = 0;
            entry.output_device_name = name;
        }
        list.push_back(entry);
    }
}

AudioDeviceStreams* find_audio_device_streams(const PAudio* device) {
    // Without this test a null argument would match any record whose own device pointer is null.
    if (device == nullptr) return nullptr;
    for (AudioDeviceStreams* record : audio_device_streams) {
        if (record && record->device == device) return record;
    }
    return nullptr;
}

} // namespace velumo
