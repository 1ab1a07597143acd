#pragma once
// Audio devices and streams with the newer SDL's semantics, on SDL2's
// SDL_OpenAudioDevice.
//
// Callers see what the newer SDL offers: physical devices with stable ids,
// logical devices opened on them (or on the default device), and streams
// bound to logical devices, fed or drained through get- and put-callbacks.
// The promises kept from the newer SDL:
// - an opened logical device is NOT paused (SDL2's devices start paused;
//   the adapter resumes them), so a bound stream plays at once;
// - the get-callback runs on the device thread before the device takes its
//   data, with the stream locked, and may put data into the same stream;
//   `additional_amount` is what the device still lacks after the queued
//   bytes, `total_amount` what it asks for in all;
// - the put-callback runs on the device thread after captured data was
//   added, with the stream locked;
// - closing a device waits for its thread: no callback runs afterwards;
// - unbinding and binding a stream again (for instance to the default
//   device after its device was removed) keeps its queue and callbacks.
//
// Design: the SDL2 device is opened when a stream is bound to the logical
// device, in the stream's own client format, and SDL2 converts to the
// hardware; each stream is therefore a locked byte queue in client format
// (no conversion here), and a logical device carries at most one stream.
// Device formats that SDL2 cannot tell (drivers without a device query, the
// default device) are answered with the newer SDL's defaults: 32-bit float,
// 48000 Hz, 2 playback channels, 1 recording channel, and sample frames
// from the rate (512 up to 22050 Hz, 1024 up to 48000, 2048 up to 96000,
// else 4096).
//
// Every function but the device-thread callbacks runs on one thread at a
// time (the main thread, in the framework); errors set the platform error
// text (platform_error in PlatformInit.h).
#include <cstdint>
#include <vector>

namespace velumo::platform {

using AudioDeviceID = uint32_t;

inline constexpr AudioDeviceID AUDIO_DEVICE_DEFAULT_PLAYBACK  = 0xFFFFFFFFu;
inline constexpr AudioDeviceID AUDIO_DEVICE_DEFAULT_RECORDING = 0xFFFFFFFEu;

// Sample formats, numbered as in both SDL versions.
enum AudioFormat : uint16_t {
    AUDIO_FORMAT_UNKNOWN = 0x0000,
    AUDIO_FORMAT_U8      = 0x0008,
    AUDIO_FORMAT_S8      = 0x8008,
    AUDIO_FORMAT_S16LE   = 0x8010,
    AUDIO_FORMAT_S16BE   = 0x9010,
    AUDIO_FORMAT_S32LE   = 0x8020,
    AUDIO_FORMAT_S32BE   = 0x9020,
    AUDIO_FORMAT_F32LE   = 0x8120,
    AUDIO_FORMAT_F32BE   = 0x9120,
    AUDIO_FORMAT_F32     = AUDIO_FORMAT_F32LE, // the framework's sample format
};

struct AudioSpec {
    AudioFormat format   = AUDIO_FORMAT_UNKNOWN;
    int         channels = 0;
    int         freq     = 0;
};

// Bytes per sample frame of a format (0 for an unknown sample format).
int audio_frame_size(const AudioSpec& spec);

class AudioStream;

using AudioStreamCallback = void (*)(void* userdata, AudioStream* stream, int additional_amount, int total_amount);

// ---- drivers and devices ---------------------------------------------------
int         get_num_audio_drivers();
const char* get_audio_driver(int index);   // null outside 0..count-1
const char* get_current_audio_driver();    // null before audio is started

// Physical devices present now, in the platform's order. Ids are stable for
// the life of the process (a device that comes back gets its old id).
std::vector<AudioDeviceID> get_audio_playback_devices();
std::vector<AudioDeviceID> get_audio_recording_devices();

// Physical, logical or default id: the device's name (the default device's
// current name for a default id), or null when there is none. The text
// lives as long as the process.
const char* get_audio_device_name(AudioDeviceID device);
// The device's format and its buffer size in sample frames; false for an
// unknown id. `sample_frames` may be null.
bool get_audio_device_format(AudioDeviceID device, AudioSpec* spec, int* sample_frames);
// "SDL_AUDIO_F32LE" and so on; "SDL_AUDIO_UNKNOWN" for other values.
const char* get_audio_format_name(AudioFormat format);

// A new logical device on a physical or default device; 0 on failure. The
// format argument is a wish the adapter does not need (streams bring theirs).
AudioDeviceID open_audio_device(AudioDeviceID device, const AudioSpec* spec);
// Unbinds its stream and closes it; waits for its thread. Unknown ids are
// ignored.
void close_audio_device(AudioDeviceID device);
bool pause_audio_device(AudioDeviceID device);
bool resume_audio_device(AudioDeviceID device);
bool audio_device_paused(AudioDeviceID device); // false for unknown ids

// ---- streams -------------------------------------------------------------
// At least one format is needed; the client side is `src` for playback and
// `dst` for recording (binding decides which one a stream is).
AudioStream* create_audio_stream(const AudioSpec* src, const AudioSpec* dst);
void         destroy_audio_stream(AudioStream* stream); // unbinds first; null is ignored

bool          bind_audio_stream(AudioDeviceID device, AudioStream* stream);
void          unbind_audio_stream(AudioStream* stream);
AudioDeviceID get_audio_stream_device(AudioStream* stream); // 0 when unbound

// Input and output side formats; a side not known yet is zeroed.
bool get_audio_stream_format(AudioStream* stream, AudioSpec* src, AudioSpec* dst);

bool set_audio_stream_get_callback(AudioStream* stream, AudioStreamCallback callback, void* userdata);
bool set_audio_stream_put_callback(AudioStream* stream, AudioStreamCallback callback, void* userdata);

// Whole sample frames only (a partial frame is refused).
bool put_audio_stream_data(AudioStream* stream, const void* data, int length);
// Up to `length` bytes, whole frames; -1 on error.
int  get_audio_stream_data(AudioStream* stream, void* out, int length);
int  get_audio_stream_available(AudioStream* stream); // bytes ready to get; -1 on error
int  get_audio_stream_queued(AudioStream* stream);    // bytes put and not yet taken; -1 on error
bool clear_audio_stream(AudioStream* stream);
// Times a playback device took less than it asked for from the stream since
// the last call, counted only after the stream first delivered sound (the
// device then played silence inside it); resets the count. Any thread.
uint32_t take_audio_stream_shortfalls(AudioStream* stream);

// The device the stream is bound to.
bool pause_audio_stream_device(AudioStream* stream);
bool resume_audio_stream_device(AudioStream* stream);
bool audio_stream_device_paused(AudioStream* stream); // false when unbound

// ---- events and tests -----------------------------------------------------
// The newer SDL's device id for an SDL2 audio device event: an added
// device's index becomes its physical id; a removed SDL2 device becomes the
// logical device opened on it (0 when none is).
AudioDeviceID audio_device_for_added_event(uint32_t sdl2_index, bool recording);
AudioDeviceID audio_device_for_removed_event(uint32_t sdl2_device);

// Queues the platform's "device removed" event for the device under a
// logical device, as if it had been unplugged (the device keeps running
// until the event is handled). False when the device is not open.
bool push_audio_device_removed_event(AudioDeviceID logical_device);

} // namespace velumo::platform
