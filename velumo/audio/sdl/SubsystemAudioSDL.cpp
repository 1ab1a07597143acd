// The "SDL Audio" subsystem: the framework's default audio
// back end, a SubsystemAudio record whose slots the runtime drives.
//
// It holds no state of its own: it walks the registry of open devices
// (AudioDeviceStreams.h). Devices stay silent until the first frame's
// setup_post has marked them running, so no audio hook runs before the
// sketch's setup() has finished. Every slot runs on the main thread; the
// audio thread reaches a device only through its stream callback
// (AudioBlockDelivery.h). The platform's streams behave as the newer SDL's
// (velumo/platform/PlatformAudio.h), on SDL2.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "velumo/audio/PAudio.h"
#include "velumo/audio/sdl/AudioBlockDelivery.h"
#include "velumo/audio/sdl/AudioDeviceStreams.h"
#include "velumo/core/LockWaits.h"
#include "velumo/core/Logging.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/platform/PlatformEvent.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/runtime/BuiltinSubsystems.h"

namespace velumo {

namespace {

using platform::AudioDeviceID;

void rule(bool double_line) {
    console(separator_line(double_line, 78));
}

SubsystemFlags audio_flags() {
    SubsystemFlags flags;
    flags.audio = 1;
    return flags;
}

bool init_audio() {
    rule(true);
    console("initializing SDL audio system");
    rule(true);
    print_audio_info();
    return true;
}

void mark_devices_running() {
    for (AudioDeviceStreams* record : audio_device_streams) {
        if (record) record->running.store(true, std::memory_order_release);
    }
    devices_started = true;
}

void update_audio() {
    pump_main_loop_devices();
    report_audio_errors();
}

void start_device(PAudio* device) {
    if (device == nullptr) return;
    AudioDeviceStreams* record = find_audio_device_streams(device);
    if (record == nullptr) {
        error("could not start audio device: ", device->input_device_name, "+", device->output_device_name);
        return;
    }
    if (record->input_stream && !platform::resume_audio_stream_device(record->input_stream)) {
        error("could not start audio device input stream: ", device->input_device_name);
    }
    if (record->output_stream && !platform::resume_audio_stream_device(record->output_stream)) {
        error("could not start audio device output stream: ", device->output_device_name);
    }
}

void stop_device(PAudio* device) {
    if (device == nullptr) return;
    AudioDeviceStreams* record = find_audio_device_streams(device);
    if (record == nullptr) {
        error("could not stop audio device: could not find ", device->input_device_name, "/",
              device->output_device_name);
        return;
    }
    if (record->input_stream && !platform::pause_audio_stream_device(record->input_stream)) {
        error("could not stop audio device input stream: ", device->input_device_name);
    }
    if (record->output_stream && !platform::pause_audio_stream_device(record->output_stream)) {
        error("could not stop audio device output stream: ", device->output_device_name);
    }
}

// Moves one direction of a record from a removed device to the default
// device of that direction. The new device is not resumed: it starts
// unpaused, as every newly opened device.
void rebind_to_default(AudioDeviceID& device_id, platform::AudioStream* stream, std::string& device_name,
                       AudioDeviceID default_id, const char* direction) {
    warning("audio ", direction, " device '", device_name, "' removed. rebinding to default ", direction, " device.");
    platform::unbind_audio_stream(stream);
    platform::close_audio_device(device_id);
    const AudioDeviceID new_id = platform::open_audio_device(default_id, nullptr);
    if (new_id == 0 || !platform::bind_audio_stream(new_id, stream)) {
        error("could not rebind audio stream to default device: ", platform::platform_error());
        platform::close_audio_device(new_id);
        return;
    }
    device_id = new_id;
    if (const char* name = platform::get_audio_device_name(new_id)) device_name = name;
    console("rebound audio ", direction, " to: '", device_name, "' [", new_id, "]");
}

void device_removed(AudioDeviceID which) {
    for (AudioDeviceStreams* record : audio_device_streams) {
        if (record == nullptr || record->device == nullptr) continue;
        if (record->output_device == which && record->output_stream) {
            rebind_to_default(record->output_device, record->output_stream, record->device->output_device_name,
                              platform::AUDIO_DEVICE_DEFAULT_PLAYBACK, "output");
        }
        if (record->input_device == which && record->input_stream) {
            rebind_to_default(record->input_device, record->input_stream, record->device->input_device_name,
                              platform::AUDIO_DEVICE_DEFAULT_RECORDING, "input");
        }
    }
}

void audio_event(const FrameworkEvent& event) {
    const platform::PlatformEvent* native = event.sdl_event;
    if (native == nullptr) return;
    if (native->type == platform::PLATFORM_EVENT_AUDIO_DEVICE_ADDED) {
        const AudioDeviceID which = native->audio_device.which;
        const char*         name  = platform::get_audio_device_name(which);
        console("audio device added: '", name ? name : "(unknown)", "' [", which, "] ",
                native->audio_device.recording ? "( recording )" : "( playback )");
    } else if (native->type == platform::PLATFORM_EVENT_AUDIO_DEVICE_REMOVED) {
        device_removed(native->audio_device.which);
    }
}

// Set once the devices stopped handing blocks to the sketch, whose last
// report came then: a device that runs dry from that moment on is no fault
// of the run.
bool delivery_stopped = false;

// Whether every callback of the record under way waits for a lock this
// thread holds (LockWaits.h): such a one cannot go on before the process
// ends.
bool only_waits_for_this_thread(const AudioDeviceStreams& record) {
    for (const std::atomic<pid_t>* thread : {&record.output_callback_thread, &record.input_callback_thread}) {
        const pid_t id = thread->load();
        if (id != 0 && !waits_for_a_lock_held_here(id)) return false;
    }
    return true;
}

// Every device stops handing blocks to the sketch's audio hooks, and a
// callback under way is waited for until it returns; in place, not while
// all it does is wait for a lock this thread holds, nor past `deadline`:
// false when one still ran then. The devices themselves stay open.
bool stop_delivery(bool in_place, std::chrono::steady_clock::time_point deadline) {
    if (!delivery_stopped) report_audio_errors_at_end();
    delivery_stopped = true;
    for (AudioDeviceStreams* record : audio_device_streams) {
        if (record != nullptr) record->running.store(false);
    }
    for (AudioDeviceStreams* record : audio_device_streams) {
        while (record != nullptr && record->callbacks_under_way.load() != 0 &&
               !(in_place && only_waits_for_this_thread(*record))) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// The orderly end, before the sketch's shutdown keeps its work: the hooks
// read what that shutdown frees, and a callback under way waits for nothing
// the ending thread holds.
void stop_callbacks() {
    stop_delivery(false, std::chrono::steady_clock::time_point::max());
}

// Closing a device waits for its audio thread: the callback, and also the
// driver's own write, which a device that accepts no more sound holds for
// ever. So the orderly end closes them only after the sketch's shutdown. The
// last report comes first: a device that runs dry while it is being stopped
// is no fault of the run.
void shutdown_audio() {
    if (!delivery_stopped) report_audio_errors_at_end();
    delivery_stopped = false;
    for (AudioDeviceStreams* record : audio_device_streams) {
        if (record == nullptr) continue;
        record->running.store(false, std::memory_order_release);
        platform::close_audio_device(record->input_device);
        platform::close_audio_device(record->output_device);
        platform::destroy_audio_stream(record->input_stream);
        platform::destroy_audio_stream(record->output_stream);
        delete record->device;
        delete record;
    }
    audio_device_streams.clear();
}

// The run's end from inside a call that cannot return, on a thread that
// may hold a lock a callback under way waits for: the sketch's shutdown
// does not run while a callback runs the sketch's code, up to the end's
// deadline, and a callback that only waits for such a lock is left waiting.
// The devices are never closed, and the process's end ends their thread.
bool silence_audio(std::chrono::steady_clock::time_point deadline) {
    return stop_delivery(true, deadline);
}

const char* audio_name() {
    return "SDL Audio";
}

void print_device_section(const char* title, bool recording) {
    rule(false);
    console(title);
    rule(false);
    const std::vector<AudioDeviceID> ids =
        recording ? platform::get_audio_recording_devices() : platform::get_audio_playback_devices();
    std::vector<AudioDeviceInfo> list;
    list_audio_devices(list, static_cast<int>(ids.size()), ids.data(), recording);
    for (size_t i = 0; i < list.size(); ++i) print_audio_device(list[i], static_cast<int>(i));
}

} // namespace

void print_audio_info() {
    rule(true);
    console("AUDIO INFO");
    rule(false);
    console("AUDIO DEVICE DRIVERS");
    rule(false);
    const int drivers = platform::get_num_audio_drivers();
    for (int i = 0; i < drivers; ++i) {
        const char* driver = platform::get_audio_driver(i);
        console("- [", i, "]\t", driver ? driver : "");
    }
    if (const char* current = platform::get_current_audio_driver()) {
        console("( current audio driver: '", current, "' )");
    }
    print_device_section("AUDIO INPUT DEVICES", true);
    print_device_section("AUDIO OUTPUT DEVICES", false);
    rule(true);
}

void print_audio_device(const AudioDeviceInfo& entry, int index) {
    const bool         recording = !entry.input_device_name.empty();
    const std::string& name      = recording ? entry.input_device_name : entry.output_device_name;
    const std::string  label     = "- [" + std::to_string(index) + "]" + (index <= 9 ? "  " : " ") + name;
    std::string        channels;
    if (!entry.input_device_name.empty()) {
        channels += "input channels: " + std::to_string(static_cast<int>(entry.input_channels)) + ", ";
    }
    if (!entry.output_device_name.empty()) {
        channels += "output channels: " + std::to_string(static_cast<int>(entry.output_channels)) + ", ";
    }
    console(format_label(label), channels, entry.sample_rate, " Hz (physical id: ", entry.physical_id, ")");
}

SubsystemAudio* create_subsystem_audio_sdl() {
    auto* record                = new SubsystemAudio{};
    record->get_flags           = audio_flags;
    record->init                = init_audio;
    record->setup_post          = mark_devices_running;
    record->update_loop         = update_audio;
    record->shutdown            = shutdown_audio;
    record->silence             = silence_audio;
    record->stop_callbacks      = stop_callbacks;
    record->event               = audio_event;
    record->name                = audio_name;
    record->start_device        = start_device;
    record->stop_device         = stop_device;
    record->create_audio_device = create_audio_device;
    return record;
}

} // namespace velumo
