// Audio devices and streams on SDL2: see PlatformAudio.h.
//
// Three tables, all touched under `table_mutex` and never by a device
// thread: the physical devices seen so far (id, direction, name), the open
// logical devices, and through them the stream bound to each. A device
// thread reaches its logical device through SDL2's userdata and its stream
// through `LogicalDevice::stream`, which is changed only while SDL2's device
// lock is held (the lock SDL2 holds around every callback), so a callback
// never sees a stream that is being unbound or destroyed. Inside a stream
// only its own recursive lock is taken; the callbacks run under it.
#include "velumo/platform/PlatformAudio.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "velumo/core/WriteTarget.h"
#include "velumo/platform/AudioByteQueue.h"

namespace velumo::platform {

namespace {

constexpr int DEFAULT_FREQ               = 48000;
constexpr int DEFAULT_PLAYBACK_CHANNELS  = 2;
constexpr int DEFAULT_RECORDING_CHANNELS = 1;

// What a stream's queue is sized for at creation (see AudioByteQueue.h).
constexpr int MIN_RESERVED_FRAMES = 32768;

int default_sample_frames(int freq) {
    if (freq <= 22050) return 512;
    if (freq <= 48000) return 1024;
    if (freq <= 96000) return 2048;
    return 4096;
}

bool is_default_id(AudioDeviceID id) {
    return id == AUDIO_DEVICE_DEFAULT_PLAYBACK || id == AUDIO_DEVICE_DEFAULT_RECORDING;
}

struct PhysicalDevice {
    AudioDeviceID id        = 0;
    bool          recording = false;
    bool          has_name  = false;
    std::string   name;
    int           occurrence = 0; // among devices of the same direction and name
};

struct LogicalDevice {
    AudioDeviceID     id        = 0;
    AudioDeviceID     physical  = 0; // a physical id or a default id
    bool              recording = false;
    bool              paused    = false;
    SDL_AudioDeviceID backend   = 0; // the SDL2 device, open while a stream is (or was) bound
    SDL_AudioSpec     obtained{};
    AudioSpec         backend_spec{};
    AudioStream*      stream = nullptr; // changed only under SDL2's device lock
};

// The tables live as long as the process: a device thread still reads its
// logical device while the exit handlers run (see close_devices_at_exit).
std::mutex& table_mutex = *new std::mutex;
std::deque<PhysicalDevice>& physical_devices = *new std::deque<PhysicalDevice>; // stable addresses
std::unordered_map<AudioDeviceID, std::unique_ptr<LogicalDevice>>& logical_devices =
    *new std::unordered_map<AudioDeviceID, std::unique_ptr<LogicalDevice>>;
AudioDeviceID                                                  next_device_id = 2;

AudioSpec from_sdl2(const SDL_AudioSpec& spec) {
    AudioSpec out;
    out.format   = static_cast<AudioFormat>(spec.format);
    out.channels = spec.channels;
    out.freq     = spec.freq;
    return out;
}

bool same_spec(const AudioSpec& x, const AudioSpec& y) {
    return x.format == y.format && x.channels == y.channels && x.freq == y.freq;
}

// The entry for a device of the given direction, name and occurrence,
// created on first sight. Caller holds table_mutex.
PhysicalDevice& physical_entry(bool recording, const char* name, int occurrence) {
    const bool        has_name = name != nullptr;
    const std::string text     = has_name ? name : "";
    for (PhysicalDevice& entry : physical_devices) {
        if (entry.recording == recording && entry.has_name == has_name && entry.name == text &&
            entry.occurrence == occurrence) {
            return entry;
        }
    }
    PhysicalDevice entry;
    entry.id         = next_device_id++;
    entry.recording  = recording;
    entry.has_name   = has_name;
    entry.name       = text;
    entry.occurrence = occurrence;
    physical_devices.push_back(entry);
    return physical_devices.back();
}

// The physical device at an SDL2 index. Caller holds table_mutex.
PhysicalDevice* physical_at(int index, bool recording) {
    const int count = SDL_GetNumAudioDevices(recording ? 1 : 0);
    if (index < 0 || index >= count) return nullptr;
    const char* name       = SDL_GetAudioDeviceName(index, recording ? 1 : 0);
    int         occurrence = 0;
    for (int i = 0; i < index; ++i) {
        const char* other = SDL_GetAudioDeviceName(i, recording ? 1 : 0);
        if ((name == nullptr && other == nullptr) || (name && other && std::strcmp(name, other) == 0)) ++occurrence;
    }
    return &physical_entry(recording, name, occurrence);
}

std::vector<AudioDeviceID> list_physical(bool recording) {
    std::lock_guard<std::mutex> lock(table_mutex);
    std::vector<AudioDeviceID>  ids;
    const int                   count = SDL_GetNumAudioDevices(recording ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        if (PhysicalDevice* entry = physical_at(i, recording)) ids.push_back(entry->id);
    }
    return ids;
}

PhysicalDevice* find_physical(AudioDeviceID id) {
    for (PhysicalDevice& entry : physical_devices) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

LogicalDevice* find_logical(AudioDeviceID id) {
    auto it = logical_devices.find(id);
    return it == logical_devices.end() ? nullptr : it->second.get();
}

// The current SDL2 index of a physical device, -1 when it is gone.
int current_index(const PhysicalDevice& entry) {
    const int count = SDL_GetNumAudioDevices(entry.recording ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        if (physical_at(i, entry.recording) == &entry) return i;
    }
    return -1;
}

// The newer SDL's defaults for whatever SDL2 left at zero.
void complete_spec(AudioSpec& spec, bool recording) {
    if (spec.format == AUDIO_FORMAT_UNKNOWN) spec.format = AUDIO_FORMAT_F32;
    if (spec.channels <= 0) spec.channels = recording ? DEFAULT_RECORDING_CHANNELS : DEFAULT_PLAYBACK_CHANNELS;
    if (spec.freq <= 0) spec.freq = DEFAULT_FREQ;
}

bool default_device_format(bool recording, SDL_AudioSpec& spec) {
    SDL_zero(spec);
    char* name = nullptr;
    if (SDL_GetDefaultAudioInfo(&name, &spec, recording ? 1 : 0) == 0) {
        SDL_free(name);
        return true;
    }
    SDL_zero(spec);
    // drivers without a default-device query: the first device stands for it
    if (SDL_GetNumAudioDevices(recording ? 1 : 0) > 0) SDL_GetAudioDeviceSpec(0, recording ? 1 : 0, &spec);
    return true;
}

// The name of the device that a default id stands for now. Caller holds
// table_mutex.
const char* default_device_name(bool recording) {
    char*          name = nullptr;
    SDL_AudioSpec  spec;
    if (SDL_GetDefaultAudioInfo(&name, &spec, recording ? 1 : 0) == 0 && name != nullptr) {
        // keep the text alive in the physical table
        const char* kept = physical_entry(recording, name, 0).name.c_str();
        SDL_free(name);
        return kept;
    }
    PhysicalDevice* first = physical_at(0, recording);
    return first && first->has_name ? first->name.c_str() : nullptr;
}

} // namespace

// ---- streams ----------------------------------------------------------------

class AudioStream {
public:
    AudioStream(const AudioSpec& client, const AudioSpec* src, const AudioSpec* dst, size_t reserve)
        : client_spec(client), queue(reserve) {
        if (src) given_src = *src;
        if (dst) given_dst = *dst;
    }

    // Device thread of a playback device: what the device takes. Once the
    // stream has delivered anything, a take it cannot fill is a shortfall:
    // the device plays silence in the middle of the stream's sound. Before
    // the first delivery the device only waits for the stream to start.
    int pull_for_device(uint8_t* out, int length) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (get_callback) {
            const int additional = length - static_cast<int>(queue.size());
            if (additional > 0) get_callback(get_userdata, this, additional, length);
        }
        const int got = static_cast<int>(queue.read(out, static_cast<size_t>(length)));
        if (got < length && (delivered || got > 0)) shortfalls.fetch_add(1, std::memory_order_relaxed);
        if (got > 0) delivered = true;
        return got;
    }

    // Device thread of a recording device: what the device captured. When
    // the reader has fallen a whole reserve behind, the oldest bytes go.
    void push_from_device(const uint8_t* data, int length) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        const size_t count = static_cast<size_t>(length);
        if (count <= queue.capacity() && queue.size() + count > queue.capacity()) {
            const size_t frame  = static_cast<size_t>(audio_frame_size(client_spec));
            size_t       excess = queue.size() + count - queue.capacity();
            excess              = (excess + frame - 1) / frame * frame;
            queue.drop(excess);
        }
        queue.write(data, count);
        if (put_callback) put_callback(put_userdata, this, length, static_cast<int>(queue.size()));
    }

    std::recursive_mutex mutex;
    AudioSpec            client_spec;
    AudioSpec            given_src;
    AudioSpec            given_dst;
    AudioByteQueue       queue;
    AudioStreamCallback  get_callback = nullptr;
    void*                get_userdata = nullptr;
    AudioStreamCallback  put_callback = nullptr;
    void*                put_userdata = nullptr;
    LogicalDevice*       device       = nullptr; // under table_mutex
    bool                  delivered    = false;     // under the stream's lock
    std::atomic<uint32_t> shortfalls{0};
};

namespace {

thread_local bool on_device_thread = false;

void SDLCALL playback_thunk(void* userdata, Uint8* out, int length) {
    on_device_thread = true;
    auto*     device = static_cast<LogicalDevice*>(userdata);
    const int got    = device->stream ? device->stream->pull_for_device(out, length) : 0;
    if (got < length) std::memset(out + got, device->obtained.silence, static_cast<size_t>(length - got));
}

void SDLCALL capture_thunk(void* userdata, Uint8* data, int length) {
    on_device_thread = true;
    auto* device = static_cast<LogicalDevice*>(userdata);
    if (device->stream) device->stream->push_from_device(data, length);
}

// Sets the stream a device thread sees, while that thread is held off.
void set_device_stream(LogicalDevice& device, AudioStream* stream) {
    if (device.backend == 0) {
        device.stream = stream;
        return;
    }
    SDL_LockAudioDevice(device.backend);
    device.stream = stream;
    SDL_UnlockAudioDevice(device.backend);
}

void close_backend(LogicalDevice& device) {
    if (device.backend == 0) return;
    SDL_CloseAudioDevice(device.backend); // waits for the device thread
    device.backend = 0;
}

// A process that exits while a device plays (std::exit from a library or a
// sketch) runs its exit handlers and static destructors with the device
// threads still calling into the streams and the callbacks above them,
// whose objects those destructors free. So every open registers this
// handler again, which puts it after every object built before the device
// started (handlers run in the reverse order of their registration), and
// it closes every device, waiting for its thread, before those objects go.
// On a device thread (the exit came from a callback) it cannot wait for
// itself and leaves the devices be.
void close_devices_at_exit() {
    if (on_device_thread) return;
    std::lock_guard<std::mutex> lock(table_mutex);
    for (auto& [id, device] : logical_devices) close_backend(*device);
}

// SDL2's disk driver opens the file it plays into (SDL_DISKAUDIOFILE, else
// "sdlaudio.raw") with a plain blocking open, which a FIFO no one reads
// holds for ever: the main thread, before the first frame, with nothing
// said and no stop heard. Such a FIFO is waited for here as the program's
// own outputs wait for their reader (WriteTarget.h): one line saying so, and
// a stop ends the wait. The writer opened here is held until SDL2 has opened
// its own, so that a reader never meets a moment with no writer (`cat`
// would take it for the end and leave).
class DiskAudioReader {
public:
    explicit DiskAudioReader(bool recording) {
        const char* driver = SDL_GetCurrentAudioDriver();
        if (recording || driver == nullptr || std::strcmp(driver, "disk") != 0) return;
        const char*       named = SDL_getenv("SDL_DISKAUDIOFILE");
        const std::string path  = named != nullptr ? named : "sdlaudio.raw";
        struct stat       entry{};
        if (::stat(path.c_str(), &entry) != 0 || !S_ISFIFO(entry.st_mode)) return;
        writer_  = open_write_stream(path, FifoReader::wait);
        stopped_ = writer_ < 0 && errno == EINTR; // any other failure, SDL2's own open tells
    }
    ~DiskAudioReader() {
        if (writer_ >= 0) ::close(writer_);
    }
    DiskAudioReader(const DiskAudioReader&)            = delete;
    DiskAudioReader& operator=(const DiskAudioReader&) = delete;

    bool stopped() const { return stopped_; }

private:
    int  writer_  = -1;
    bool stopped_ = false;
};

// Opens the SDL2 device in the client's format; SDL2 converts to the
// hardware. Starts it unless the logical device is paused.
bool open_backend(LogicalDevice& device, const AudioSpec& client) {
    if (device.backend != 0 && same_spec(device.backend_spec, client)) return true;
    close_backend(device);
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq     = client.freq;
    want.format   = static_cast<SDL_AudioFormat>(client.format);
    want.channels = static_cast<Uint8>(client.channels);
    want.samples  = static_cast<Uint16>(default_sample_frames(client.freq));
    want.callback = device.recording ? capture_thunk : playback_thunk;
    want.userdata = &device;
    const char* name = nullptr;
    if (const PhysicalDevice* entry = find_physical(device.physical)) {
        if (current_index(*entry) < 0) {
            SDL_SetError("Audio device is no longer present");
            return false;
        }
        name = entry->has_name ? entry->name.c_str() : nullptr;
    }
    SDL_zero(device.obtained);
    const DiskAudioReader reader(device.recording);
    if (reader.stopped()) {
        SDL_SetError("a stop ended the wait for the disk driver's reader");
        return false;
    }
    device.backend = SDL_OpenAudioDevice(name, device.recording ? 1 : 0, &want, &device.obtained, 0);
    if (device.backend == 0) return false;
    device.backend_spec = client;
    std::atexit(close_devices_at_exit);
    if (!device.paused) SDL_PauseAudioDevice(device.backend, 0);
    return true;
}

bool fail(const char* message) {
    SDL_SetError("%s", message);
    return false;
}

void unbind_locked(AudioStream& stream) {
    if (stream.device == nullptr) return;
    set_device_stream(*stream.device, nullptr);
    stream.device = nullptr;
}

} // namespace

int audio_frame_size(const AudioSpec& spec) {
    return (static_cast<int>(spec.format) & 0xFF) / 8 * std::max(spec.channels, 0);
}

// ---- drivers and devices ------------------------------------------------------

int get_num_audio_drivers() {
    return SDL_GetNumAudioDrivers();
}

const char* get_audio_driver(int index) {
    if (index < 0 || index >= SDL_GetNumAudioDrivers()) return nullptr;
    return SDL_GetAudioDriver(index);
}

const char* get_current_audio_driver() {
    return SDL_GetCurrentAudioDriver();
}

std::vector<AudioDeviceID> get_audio_playback_devices() {
    return list_physical(false);
}

std::vector<AudioDeviceID> get_audio_recording_devices() {
    return list_physical(true);
}

const char* get_audio_device_name(AudioDeviceID device) {
    std::lock_guard<std::mutex> lock(table_mutex);
    if (const LogicalDevice* logical = find_logical(device)) device = logical->physical;
    if (device == AUDIO_DEVICE_DEFAULT_PLAYBACK) return default_device_name(false);
    if (device == AUDIO_DEVICE_DEFAULT_RECORDING) return default_device_name(true);
    const PhysicalDevice* entry = find_physical(device);
    if (entry == nullptr) {
        SDL_SetError("Invalid audio device instance ID");
        return nullptr;
    }
    return entry->has_name ? entry->name.c_str() : nullptr;
}

bool get_audio_device_format(AudioDeviceID device, AudioSpec* spec, int* sample_frames) {
    std::lock_guard<std::mutex> lock(table_mutex);
    if (const LogicalDevice* logical = find_logical(device)) device = logical->physical;
    SDL_AudioSpec sdl_spec;
    SDL_zero(sdl_spec);
    bool recording = false;
    if (is_default_id(device)) {
        recording = device == AUDIO_DEVICE_DEFAULT_RECORDING;
        default_device_format(recording, sdl_spec);
    } else {
        const PhysicalDevice* entry = find_physical(device);
        if (entry == nullptr) return fail("Invalid audio device instance ID");
        recording       = entry->recording;
        const int index = current_index(*entry);
        if (index < 0) return fail("Audio device is no longer present");
        if (SDL_GetAudioDeviceSpec(index, recording ? 1 : 0, &sdl_spec) != 0) return false;
    }
    AudioSpec result = from_sdl2(sdl_spec);
    complete_spec(result, recording);
    if (spec) *spec = result;
    if (sample_frames) *sample_frames = sdl_spec.samples > 0 ? sdl_spec.samples : default_sample_frames(result.freq);
    return true;
}

const char* get_audio_format_name(AudioFormat format) {
    switch (format) {
    case AUDIO_FORMAT_U8: return "SDL_AUDIO_U8";
    case AUDIO_FORMAT_S8: return "SDL_AUDIO_S8";
    case AUDIO_FORMAT_S16LE: return "SDL_AUDIO_S16LE";
    case AUDIO_FORMAT_S16BE: return "SDL_AUDIO_S16BE";
    case AUDIO_FORMAT_S32LE: return "SDL_AUDIO_S32LE";
    case AUDIO_FORMAT_S32BE: return "SDL_AUDIO_S32BE";
    case AUDIO_FORMAT_F32LE: return "SDL_AUDIO_F32LE";
    case AUDIO_FORMAT_F32BE: return "SDL_AUDIO_F32BE";
    default: return "SDL_AUDIO_UNKNOWN";
    }
}

AudioDeviceID open_audio_device(AudioDeviceID device, const AudioSpec*) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        fail("Audio subsystem is not initialized");
        return 0;
    }
    std::lock_guard<std::mutex> lock(table_mutex);
    auto                        logical = std::make_unique<LogicalDevice>();
    if (const LogicalDevice* other = find_logical(device)) device = other->physical;
    if (is_default_id(device)) {
        logical->recording = device == AUDIO_DEVICE_DEFAULT_RECORDING;
    } else if (const PhysicalDevice* entry = find_physical(device)) {
        if (current_index(*entry) < 0) {
            fail("Audio device is no longer present");
            return 0;
        }
        logical->recording = entry->recording;
    } else {
        fail("Invalid audio device instance ID");
        return 0;
    }
    logical->id       = next_device_id++;
    logical->physical = device;
    const AudioDeviceID id = logical->id;
    logical_devices.emplace(id, std::move(logical));
    return id;
}

void close_audio_device(AudioDeviceID device) {
    std::unique_ptr<LogicalDevice> closing;
    {
        std::lock_guard<std::mutex> lock(table_mutex);
        auto                        it = logical_devices.find(device);
        if (it == logical_devices.end()) return;
        closing = std::move(it->second);
        logical_devices.erase(it);
        if (closing->stream) unbind_locked(*closing->stream);
    }
    close_backend(*closing);
}

namespace {

bool set_paused(AudioDeviceID device, bool paused) {
    std::lock_guard<std::mutex> lock(table_mutex);
    LogicalDevice*              logical = find_logical(device);
    if (logical == nullptr) return fail("Invalid audio device instance ID ( not a logical device )");
    logical->paused = paused;
    if (logical->backend) SDL_PauseAudioDevice(logical->backend, paused ? 1 : 0);
    return true;
}

bool set_stream_device_paused(AudioStream* stream, bool paused) {
    if (stream == nullptr) return fail("Parameter 'stream' is invalid");
    AudioDeviceID device = 0;
    {
        std::lock_guard<std::mutex> lock(table_mutex);
        if (stream->device == nullptr) return fail("Audio stream is not bound to a device");
        device = stream->device->id;
    }
    return set_paused(device, paused);
}

} // namespace

bool pause_audio_device(AudioDeviceID device) {
    return set_paused(device, true);
}

bool resume_audio_device(AudioDeviceID device) {
    return set_paused(device, false);
}

bool audio_device_paused(AudioDeviceID device) {
    std::lock_guard<std::mutex> lock(table_mutex);
    const LogicalDevice*        logical = find_logical(device);
    return logical != nullptr && logical->paused;
}

// ---- streams ------------------------------------------------------------------

AudioStream* create_audio_stream(const AudioSpec* src, const AudioSpec* dst) {
    if (src == nullptr && dst == nullptr) {
        fail("An audio stream needs at least one format");
        return nullptr;
    }
    if (src && dst && !same_spec(*src, *dst)) {
        fail("Audio streams convert only through their device here: give one format");
        return nullptr;
    }
    const AudioSpec& client = src ? *src : *dst;
    if (audio_frame_size(client) <= 0 || client.freq <= 0) {
        fail("Invalid audio stream format");
        return nullptr;
    }
    const size_t reserve = static_cast<size_t>(std::max(client.freq, MIN_RESERVED_FRAMES)) *
                           static_cast<size_t>(audio_frame_size(client));
    return new AudioStream(client, src, dst, reserve);
}

void destroy_audio_stream(AudioStream* stream) {
    if (stream == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(table_mutex);
        unbind_locked(*stream);
    }
    delete stream;
}

bool bind_audio_stream(AudioDeviceID device, AudioStream* stream) {
    if (stream == nullptr) return fail("Parameter 'stream' is invalid");
    std::lock_guard<std::mutex> lock(table_mutex);
    LogicalDevice*              logical = find_logical(device);
    if (logical == nullptr) return fail("Invalid audio device instance ID ( not a logical device )");
    if (stream->device != nullptr) return fail("Audio stream is already bound to a device");
    if (logical->stream != nullptr) return fail("This audio device already has a bound stream");
    if (!open_backend(*logical, stream->client_spec)) return false;
    stream->device = logical;
    set_device_stream(*logical, stream);
    return true;
}

void unbind_audio_stream(AudioStream* stream) {
    if (stream == nullptr) return;
    std::lock_guard<std::mutex> lock(table_mutex);
    unbind_locked(*stream);
}

AudioDeviceID get_audio_stream_device(AudioStream* stream) {
    if (stream == nullptr) return 0;
    std::lock_guard<std::mutex> lock(table_mutex);
    return stream->device ? stream->device->id : 0;
}

bool get_audio_stream_format(AudioStream* stream, AudioSpec* src, AudioSpec* dst) {
    if (stream == nullptr) return fail("Parameter 'stream' is invalid");
    std::lock_guard<std::mutex> lock(table_mutex);
    AudioSpec source      = stream->given_src;
    AudioSpec destination = stream->given_dst;
    if (const LogicalDevice* device = stream->device) {
        const AudioSpec device_side = from_sdl2(device->obtained);
        if (device->recording) {
            source      = device_side;
            destination = stream->client_spec;
        } else {
            source      = stream->client_spec;
            destination = device_side;
        }
    }
    if (src) *src = source;
    if (dst) *dst = destination;
    return true;
}

bool set_audio_stream_get_callback(AudioStream* stream, AudioStreamCallback callback, void* userdata) {
    if (stream == nullptr) return fail("Parameter 'stream' is invalid");
    std::lock_guard<std::recursive_mutex> lock(stream->mutex);
    stream->get_callback = callback;
    stream->get_userdata = userdata;
    return true;
}

bool set_audio_stream_put_callback(AudioStream* stream, AudioStreamCallback callback, void* userdata) {
    if (stream == nullptr) return fail("Parameter 'stream' is invalid");
    std::lock_guard<std::recursive_mutex> lock(stream->mutex);
    stream->put_callback = callback;
    stream->put_userdata = userdata;
    return true;
}

bool put_audio_stream_data(AudioStream* stream, const void* data, int length) {
    if (stream == nullptr) return fail("Parameter 'stream' is invalid");
    if (length < 0 || (data == nullptr && length > 0)) return fail("Invalid audio data");
    if (length % audio_frame_size(stream->client_spec) != 0) return fail("Can't add partial sample frames");
    std::lock_guard<std::recursive_mutex> lock(stream->mutex);
    stream->queue.write(data, static_cast<size_t>(length));
    return true;
}

int get_audio_stream_data(AudioStream* stream, void* out, int length) {
    if (stream == nullptr || (out == nullptr && length > 0) || length < 0) {
        fail("Invalid audio stream read");
        return -1;
    }
    const int frame = audio_frame_size(stream->client_spec);
    std::lock_guard<std::recursive_mutex> lock(stream->mutex);
    const size_t whole = static_cast<size_t>(length - length % frame);
    return static_cast<int>(stream->queue.read(out, whole));
}

int get_audio_stream_available(AudioStream* stream) {
    if (stream == nullptr) {
        fail("Parameter 'stream' is invalid");
        return -1;
    }
    std::lock_guard<std::recursive_mutex> lock(stream->mutex);
    return static_cast<int>(stream->queue.size());
}

int get_audio_stream_queued(AudioStream* stream) {
    return get_audio_stream_available(stream);
}

uint32_t take_audio_stream_shortfalls(AudioStream* stream) {
    return stream != nullptr ? stream->shortfalls.exchange(0, std::memory_order_relaxed) : 0;
}

bool clear_audio_stream(AudioStream* stream) {
    if (stream == nullptr) return fail("Parameter 'stream' is invalid");
    std::lock_guard<std::recursive_mutex> lock(stream->mutex);
    stream->queue.clear();
    return true;
}

bool pause_audio_stream_device(AudioStream* stream) {
    return set_stream_device_paused(stream, true);
}

bool resume_audio_stream_device(AudioStream* stream) {
    return set_stream_device_paused(stream, false);
}

bool audio_stream_device_paused(AudioStream* stream) {
    if (stream == nullptr) return false;
    std::lock_guard<std::mutex> lock(table_mutex);
    return stream->device != nullptr && stream->device->paused;
}

// ---- events and tests ---------------------------------------------------------

AudioDeviceID audio_device_for_added_event(uint32_t sdl2_index, bool recording) {
    std::lock_guard<std::mutex> lock(table_mutex);
    const PhysicalDevice*       entry = physical_at(static_cast<int>(sdl2_index), recording);
    return entry ? entry->id : 0;
}

AudioDeviceID audio_device_for_removed_event(uint32_t sdl2_device) {
    if (sdl2_device == 0) return 0;
    std::lock_guard<std::mutex> lock(table_mutex);
    for (const auto& [id, logical] : logical_devices) {
        if (logical->backend == sdl2_device) return id;
    }
    return 0;
}

bool push_audio_device_removed_event(AudioDeviceID logical_device) {
    SDL_Event event;
    SDL_zero(event);
    {
        std::lock_guard<std::mutex> lock(table_mutex);
        const LogicalDevice*        logical = find_logical(logical_device);
        if (logical == nullptr || logical->backend == 0) return fail("Audio device is not open");
        event.type             = SDL_AUDIODEVICEREMOVED;
        event.adevice.which    = logical->backend;
        event.adevice.iscapture = logical->recording ? 1 : 0;
    }
    return SDL_PushEvent(&event) == 1;
}

} // namespace velumo::platform
