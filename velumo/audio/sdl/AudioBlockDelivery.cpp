// Audio block delivery: see AudioBlockDelivery.h.
#include "velumo/audio/sdl/AudioBlockDelivery.h"

#include <chrono>
#include <cstring>

#include "velumo/audio/MovieAudioRegistry.h"
#include "velumo/audio/PAudio.h"
#include "velumo/audio/sdl/AudioDeviceStreams.h"
#include "velumo/core/LockWaits.h"
#include "velumo/core/Logging.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo {

// Moves float samples between the platform streams and a device's buffers one block at a time,
// with the sketch's hooks run on each block. Threaded devices enter through the two stream
// callbacks and main-loop devices through the pump; both paths meet in run_audio_block_step.
// Failures travel separately: the delivering code bumps atomic counters or sets a once flag, and
// the reporting functions drain these later. A device's buffers must be set up before its delivery
// starts, because a null buffer makes the code skip that side.
std::atomic<uint32_t> audio_input_read_errors{0};
std::atomic<uint32_t> audio_input_underruns{0};
std::atomic<uint32_t> audio_output_write_errors{0};
std::atomic<uint32_t> audio_xruns{0};

namespace {

// ---- once-only warnings: noted on any thread, printed on the main thread ----

enum OnceWarning { NO_INPUT_NOT_STEREO, WITH_INPUT_MONO, WITH_INPUT_UNSUPPORTED, WITH_INPUT_NOT_STEREO, ONCE_COUNT };

std::atomic<bool> once_given[ONCE_COUNT];   // never reset: once per process
std::atomic<bool> once_pending[ONCE_COUNT]; // noted, not printed yet

void note_once(OnceWarning which) {
    // The exchange returns the old value, so of several threads noting the same warning only the
    // first sees false and marks it pending. Later calls stop here, even after the warning has
    // been printed.
    if (!once_given[which].exchange(true, std::memory_order_acq_rel)) {
        once_pending[which].store(true, std::memory_order_release);
    }
}

void print_once_warning(OnceWarning which) {
    switch (which) {
    case NO_INPUT_NOT_STEREO:
        warning("'", "acquire_audio_buffer_per_sample_no_input", "' :: ",
                "currently only stereo output (2 channels) is supported");
        break;
    case WITH_INPUT_MONO:
        warning("'", "acquire_audio_buffer_per_sample_with_input", "' :: ",
                "detected mono input. duplicating input for right channel");
        break;
    case WITH_INPUT_UNSUPPORTED:
        warning("'", "acquire_audio_buffer_per_sample_with_input", "' :: ",
                "currently only mono or stere input is supported");
        break;
    case WITH_INPUT_NOT_STEREO:
        warning("'", "acquire_audio_buffer_per_sample_with_input", "' :: ",
                "currently only stereo output (2 channels) is supported");
        break;
    default: break;
    }
}

// ---- block sizes ----------------------------------------------------------------

int32_t input_block_bytes(const PAudio& device) {
    // A frame holds one float per channel: 2 channels with 512 frames give 2 * 512 * 4 = 4096
    // bytes. A side with no channels gives 0, which the stream callbacks reject before they loop.
    return static_cast<int32_t>(device.input_channels) * device.buffer_size * static_cast<int32_t>(sizeof(float));
}

int32_t output_block_bytes(const PAudio& device) {
    return static_cast<int32_t>(device.output_channels) * device.buffer_size * static_cast<int32_t>(sizeof(float));
}

// ---- per-sample forms ---------------------------------------------------------------

void acquire_audio_buffer_per_sample_no_input(PAudio& device) {
    // The loop below writes two floats per frame, so any other channel count would not match the
    // size of output_buffer. An input-only device has a null output_buffer and is also turned away
    // here.
    if (device.output_channels != 2) {
        note_once(NO_INPUT_NOT_STEREO);
        return;
    }
    float* out = device.output_buffer;
    for (int32_t i = 0; i < device.buffer_size; ++i) {
        float left  = 0.0f;
        float right = 0.0f;
        call_audio_event_per_sample(left, right);
        // Samples are interleaved, left before right: frame 3 lands in out[6] and out[7]. The
        // zeros set above are what is written if the hook leaves its arguments alone.
        out[2 * i]     = left;
        out[2 * i + 1] = right;
    }
}

void acquire_audio_buffer_per_sample_with_input(PAudio& device) {
    if (device.output_channels != 2) {
        note_once(WITH_INPUT_NOT_STEREO);
        return;
    }
    const int    in_channels = device.input_channels;
    const float* in          = device.input_buffer;
    if (in_channels == 1) note_once(WITH_INPUT_MONO);
    // Unlike the output check, this does not return. With, say, 4 input channels the hook still
    // runs for each frame and receives 0.0 on both sides.
    if (in_channels != 1 && in_channels != 2) note_once(WITH_INPUT_UNSUPPORTED);
    float* out = device.output_buffer;
    for (int32_t i = 0; i < device.buffer_size; ++i) {
        float in_left  = 0.0f;
        float in_right = 0.0f;
        if (in != nullptr && in_channels == 2) {
            in_left  = in[2 * i];
            in_right = in[2 * i + 1];
        } else if (in != nullptr && in_channels == 1) {
            // Mono input has one float per frame, so the index is i and not 2 * i, and both ears
            // get the same sample.
            in_left  = in[i];
            in_right = in[i];
        }
        float out_left  = 0.0f;
        float out_right = 0.0f;
        call_audio_event_per_sample_with_input(in_left, in_right, out_left, out_right);
        out[2 * i]     = out_left;
        out[2 * i + 1] = out_right;
    }
}

// Reads one input block inside the output callback; a short read is padded
// with silence.
void read_input_block(AudioDeviceStreams& record, PAudio& device) {
    if (device.input_channels <= 0 || record.input_stream == nullptr || device.input_buffer == nullptr) return;
    const int32_t bytes = input_block_bytes(device);
    const int     got   = platform::get_audio_stream_data(record.input_stream, device.input_buffer, bytes);
    if (got < 0) {
        audio_input_read_errors.fetch_add(1);
        return;
    }
    // The stream reports bytes, hence the char pointer. If 1000 of 4096 bytes arrive, the 3096
    // bytes from offset 1000 on are cleared, so the hooks do not hear the tail of an earlier
    // block. A read of 0 bytes gives a fully silent block and also counts as an underrun.
    if (got < bytes) {
        std::memset(reinterpret_cast<char*>(device.input_buffer) + got, 0, static_cast<size_t>(bytes - got));
        audio_input_underruns.fetch_add(1);
    }
}

} // namespace

void run_audio_block_step(PAudio& device) {
    if (a != nullptr && a == &device) {
        // The mode is read once per block, so a change made while a block is being filled takes
        // effect with the next one. Values other than 1 and 2 run neither per-sample form.
        const int mode = audio_per_sample_mode.get();
        if (mode == 1) acquire_audio_buffer_per_sample_no_input(device);
        if (mode == 2) acquire_audio_buffer_per_sample_with_input(device);
    }
    // The per-sample forms run first, so call_audio_event comes last and meets an output_buffer
    // they have already filled. Swapping the order would let them overwrite what the event wrote.
    pump_movie_audio(device.buffer_size, device.sample_rate);
    call_audio_event(device);
}

namespace {

// Counted before the callback reads `running`, both sequentially consistent:
// the silencing, which clears `running` and then waits for the count to
// fall, never misses a callback that has read it still set. The thread is
// named first, so that one counted is always named: an end in place asks
// what it waits for (SubsystemAudioSDL.cpp).
class CallbackUnderWay {
public:
    CallbackUnderWay(AudioDeviceStreams& record, std::atomic<pid_t>& thread) : record_(record), thread_(thread) {
        thread_.store(current_thread_id());
        record_.callbacks_under_way.fetch_add(1);
    }
    // Undoes the constructor in reverse: the count falls before the name is cleared, so a counted
    // callback still has its thread id on record.
    ~CallbackUnderWay() {
        record_.callbacks_under_way.fetch_sub(1);
        thread_.store(0);
    }
    // A copy would lower the count a second time when destroyed, and the count could then reach
    // zero with a callback still running.
    CallbackUnderWay(const CallbackUnderWay&)            = delete;
    CallbackUnderWay& operator=(const CallbackUnderWay&) = delete;

private:
    AudioDeviceStreams& record_;
    std::atomic<pid_t>& thread_;
};

} // namespace

void audio_output_stream_callback(void* userdata, platform::AudioStream* stream, int additional_amount, int) {
    auto*                  record = static_cast<AudioDeviceStreams*>(userdata);
    // Declared ahead of the first test so that every early return below also lowers the count
    // again.
    const CallbackUnderWay under_way(*record, record->output_callback_thread);
    if (!record->running.load()) return;
    PAudio* device = record->device;
    if (device == nullptr) return;
    const int32_t block_bytes = output_block_bytes(*device);
    // A block size of 0 would never lower `remaining`, and the loop below would not end.
    if (block_bytes <= 0 || device->output_buffer == nullptr || additional_amount <= 0) return;
    int remaining = additional_amount;
    do {
        // silenced between two blocks: the block under way was the last
        if (!record->running.load(std::memory_order_acquire)) return;
        read_input_block(*record, *device);
        run_audio_block_step(*device);
        if (!platform::put_audio_stream_data(stream, device->output_buffer, block_bytes)) {
            audio_output_write_errors.fetch_add(1);
            return;
        }
        // Whole blocks are written even when less was asked for. A request for 6000 bytes with
        // 4096-byte blocks takes two rounds and puts 8192 bytes, leaving `remaining` at -2192; the
        // surplus stays in the stream.
        remaining -= block_bytes;
    } while (remaining > 0);
}

void audio_input_stream_callback(void* userdata, platform::AudioStream* stream, int, int) {
    auto*                  record = static_cast<AudioDeviceStreams*>(userdata);
    const CallbackUnderWay under_way(*record, record->input_callback_thread);
    if (!record->running.load()) return;
    PAudio* device = record->device;
    if (device == nullptr) return;
    const int32_t block_bytes = input_block_bytes(*device);
    if (block_bytes <= 0 || device->input_buffer == nullptr) return;
    // Less than a whole block is left in the stream until a later callback finds enough. The size
    // check above matters here too: with a block size of 0 the availability test would always
    // hold.
    while (platform::get_audio_stream_available(stream) >= block_bytes &&
           record->running.load(std::memory_order_acquire)) {
        if (platform::get_audio_stream_data(stream, device->input_buffer, block_bytes) < 0) {
            audio_input_read_errors.fetch_add(1);
            return;
        }
        run_audio_block_step(*device);
    }
}

namespace {

// Input phase of the pump: every whole block waiting, the last one kept.
bool pump_input(AudioDeviceStreams& record, PAudio& device) {
    if (device.input_channels <= 0 || record.input_stream == nullptr || device.input_buffer == nullptr) return false;
    if (platform::audio_stream_device_paused(record.input_stream)) return false;
    const int32_t block_bytes = input_block_bytes(device);
    bool          read_one    = false;
    // Draining everything keeps a slow frame from building up delay: with three blocks waiting,
    // each read overwrites input_buffer and the hooks see the third. If a later read fails,
    // read_one stays true from the earlier ones.
    while (platform::get_audio_stream_available(record.input_stream) >= block_bytes) {
        if (platform::get_audio_stream_data(record.input_stream, device.input_buffer, block_bytes) < 0) {
            audio_input_read_errors.fetch_add(1);
            break;
        }
        read_one = true;
    }
    return read_one;
}

void pump_device(AudioDeviceStreams& record, PAudio& device) {
    // Input is drained before the output side is looked at, so it does not pile up while playback
    // is paused. It is read once per call, so all blocks produced below share the same input
    // block.
    const bool input_read = pump_input(record, device);
    if (device.output_channels > 0 && record.output_stream != nullptr && device.output_buffer != nullptr) {
        if (platform::audio_stream_device_paused(record.output_stream)) return;
        const int32_t block_bytes = output_block_bytes(device);
        // Tops the stream up to at least two blocks. With 4096-byte blocks and 1000 bytes queued,
        // the level goes to 5096 and then 9192, where the loop stops. A non-null output_buffer
        // implies a block size above 0, so each round makes progress.
        while (platform::get_audio_stream_queued(record.output_stream) < 2 * block_bytes) {
            run_audio_block_step(device);
            if (!platform::put_audio_stream_data(record.output_stream, device.output_buffer, block_bytes)) {
                audio_output_write_errors.fetch_add(1);
                return;
            }
        }
        return;
    }
    // Reached when there is no usable output side. The step then runs once for the newest input
    // block, however many were drained, and not at all when none arrived.
    if (input_read) run_audio_block_step(device);
}

} // namespace

void pump_main_loop_devices() {
    for (AudioDeviceStreams* record : audio_device_streams) {
        // Threaded devices are skipped because their stream callback already runs the block step;
        // pumping them here would have two threads using the same buffers.
        if (record == nullptr || record->device == nullptr || record->device->threaded) continue;
        pump_device(*record, *record->device);
    }
}

namespace {

// A playback device that ran dry played silence inside the sound: an xrun.
// A threaded device fills its stream as the device asks, so in practice only
// a main-loop device whose frames fall behind the device causes one.
void count_output_shortfalls() {
    for (AudioDeviceStreams* record : audio_device_streams) {
        if (record == nullptr || record->output_stream == nullptr) continue;
        audio_xruns.fetch_add(platform::take_audio_stream_shortfalls(record->output_stream));
    }
}

void print_audio_error_counts() {
    // Each exchange reads and clears in one operation, so an error counted by the audio thread at
    // that moment goes into this report or the next and is not lost.
    const uint32_t read_errors = audio_input_read_errors.exchange(0);
    const uint32_t underruns   = audio_input_underruns.exchange(0);
    const uint32_t write_errors = audio_output_write_errors.exchange(0);
    const uint32_t xruns       = audio_xruns.exchange(0);
    if (read_errors == 0 && underruns == 0 && write_errors == 0 && xruns == 0) return;
    warning("audio backend: ", read_errors, " input read error(s), ", underruns, " input underrun(s), ", write_errors,
            " output write error(s), ", xruns, " xrun(s) in the last second");
}

} // namespace

void report_audio_errors() {
    using Clock = std::chrono::steady_clock;
    // Set on the first call, so the first counts appear about a second after reporting begins. The
    // two calls below run every time regardless: warnings print without delay, and shortfalls
    // collect in audio_xruns until the interval is over.
    static Clock::time_point last_report = Clock::now();
    print_noted_audio_warnings();
    count_output_shortfalls();
    const Clock::time_point now = Clock::now();
    if (now - last_report <= std::chrono::nanoseconds(999'999'999)) return;
    last_report = now;
    print_audio_error_counts();
}

void report_audio_errors_at_end() {
    print_noted_audio_warnings();
    // Shortfalls are gathered before printing so that the final line includes them. No interval is
    // checked here, since no later report would pick up what is left.
    count_output_shortfalls();
    print_audio_error_counts();
}

void print_noted_audio_warnings() {
    for (int which = 0; which < ONCE_COUNT; ++which) {
        // Clearing the flag while reading it ensures that a noted warning is printed by one call
        // only.
        if (once_pending[which].exchange(false, std::memory_order_acq_rel)) print_once_warning(static_cast<OnceWarning>(which));
    }
}

} // namespace velumo
