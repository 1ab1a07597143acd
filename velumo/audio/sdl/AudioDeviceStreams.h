#pragma once
// The SDL audio subsystem's record of each open device, the registry of
// those records, and the opening of a device.
//
// Opening resolves every DEFAULT of the request against the platform's
// devices (channels from the device, rate and block size the larger of the
// two devices' values, clamped to the limits in AudioSettings.h),
// opens one logical device and one 32-bit float stream per wanted
// direction, sizes the PAudio's two blocks once and installs the stream
// callback of a threaded device. A request with 0 input and 0 output
// channels is refused: it is not registered, and its rate and block size
// become 0, so that the device reads as "no device" (a rate of 0) rather
// than as a device at the request's -1.
//
// Threads: everything here runs on the main thread. The audio thread sees a
// record only through its stream callback's userdata, and reads `running`
// (release on the main thread, acquire on the audio thread) before anything
// else: everything a callback touches is final before `running` is set.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "velumo/audio/AudioSettings.h"
#include "velumo/platform/PlatformAudio.h"

namespace velumo {

class PAudio;

struct AudioDeviceStreams {
    PAudio*                   device        = nullptr;
    platform::AudioDeviceID   input_device  = 0;
    platform::AudioStream*    input_stream  = nullptr;
    platform::AudioDeviceID   output_device = 0;
    platform::AudioStream*    output_stream = nullptr;
    std::atomic<bool>         running{false};
    std::atomic<int>          callbacks_under_way{0}; // counted before `running` is read
    // the kernel's id of the thread each callback under way runs on, 0 when none
    std::atomic<pid_t>        output_callback_thread{0};
    std::atomic<pid_t>        input_callback_thread{0};
};

// One platform device as a device list describes it.
struct AudioDeviceInfo : AudioSettings {
    uint32_t physical_id = 0;
};

extern std::vector<AudioDeviceStreams*> audio_device_streams; // in the order opened
extern bool                             devices_started;      // set by setup_post, never cleared
extern int32_t                          next_audio_device_id; // 16 at load; each registered device takes one

inline constexpr int32_t FIRST_AUDIO_DEVICE_ID = 16;

// The subsystem's `create_audio_device` slot: a new PAudio opened from the
// settings, never null; running at once when setup_post has already run.
PAudio* create_audio_device(const AudioSettings& settings);
void    open_audio_device(PAudio& device);
// The physical id of the requested device (-2: by name prefix; 0 and up:
// list index; else `fallback`), with the lookup's console or warning line.
platform::AudioDeviceID find_audio_device(const std::vector<AudioDeviceInfo>& list, int32_t id,
                                          const std::string& name, bool is_input, platform::AudioDeviceID fallback);
void init_audio_buffers(PAudio& device);

// Appends one entry per id whose format can be read (a nameless device is
// listed as "(unknown)" with a warning).
void list_audio_devices(std::vector<AudioDeviceInfo>& list, int count, const platform::AudioDeviceID* ids,
                        bool recording);
// The "AUDIO INFO" block: drivers, recording devices, playback devices.
void print_audio_info();
void print_audio_device(const AudioDeviceInfo& entry, int index);

// The registry entry of a device, or null.
AudioDeviceStreams* find_audio_device_streams(const PAudio* device);

} // namespace velumo
