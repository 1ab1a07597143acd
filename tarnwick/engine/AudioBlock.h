#pragma once
// The application's audio path from the device buffer to the output: the
// buffer is rendered in chunks of at most 64 frames, each under the scene
// mutex, and every sample runs ALIGN, the root scene's tick, the MIDI clock
// messages, the beat clock, solo, master gain and clamp, the master reverb and
// the peak history.
//
// THE AUDIO THREAD CONTRACT. Everything reached from `render_in_chunks` and
// `render_audio_block` runs on the audio device thread. It allocates nothing,
// logs nothing and waits on nothing but the scene mutex and the hold flag:
// the main thread sets `audio_hold` before it locks the scene mutex and clears
// it once it holds it, and the audio thread yields while the flag is set
// before each chunk, so an editor waiting for the scene gets it within one
// chunk. Everything the per-sample loop reads or writes (the scene, the
// transport clock, the state below, the effect) is guarded by the scene
// mutex; the MIDI clock ring and the recording ring are lock-free and drop
// what does not fit rather than wait. The one exception is a sample rate that is not positive: the block
// is silence and one warning is logged, once per process.
#include <array>
#include <atomic>
#include <cstdint>
#include <sched.h>

#include "tarnwick/scene/SceneLock.h"

namespace tarnwick {

class TarnwickScene;
class MasterEffect;

constexpr uint32_t audio_chunk_frames = 64;
constexpr int      output_peak_slots  = 48;

// The application's audio-side state; all of it is guarded by the scene mutex.
struct AudioLoopState {
    bool           align_requested = false;
    bool           playing         = false;
    bool           solo            = false;
    TarnwickScene* root_scene      = nullptr;
    TarnwickScene* current_scene   = nullptr; // the root or the plane of an entered room
    MasterEffect*  master_reverb   = nullptr; // null: no reverb
    // peak history: slot `peak_write_index` is the oldest
    std::array<float, output_peak_slots> output_peaks{};
    uint64_t peak_write_index = 0;
    float    peak_current     = 0.0f;
    int32_t  peak_count       = 0;
};

// the one state of the process
AudioLoopState& audio_loop_state();

// Renders `frames` samples into left and right. The caller holds the scene
// mutex, has set the effect's targets and has called begin_block on the root
// scene for this device buffer. A rate of 0 writes silence and warns once.
// `stage_ns`: null or five counters; every 16th sample adds its stage times.
void render_audio_block(float* left, float* right, uint32_t frames, uint32_t sample_rate, uint64_t* stage_ns);

// On the first chunk of a buffer: the effect targets from the settings, then
// begin_block on the root scene. The caller holds the scene mutex.
void begin_audio_buffer();

// One device buffer in chunks of at most 64 frames, each under `mutex` (any
// lockable: the scene mutex in the application, a plain one in tests). A
// buffer of 0 frames takes no lock and starts no block.
template <class Mutex>
void render_in_chunks(Mutex& mutex, float* left, float* right, uint32_t frames, uint32_t sample_rate,
                      uint64_t* stage_ns) {
    for (uint32_t off = 0; off < frames; off += audio_chunk_frames) {
        while (audio_hold.load(std::memory_order_acquire)) sched_yield();
        mutex.lock();
        if (off == 0) begin_audio_buffer();
        const uint32_t n = frames - off < audio_chunk_frames ? frames - off : audio_chunk_frames;
        render_audio_block(left + off, right + off, n, sample_rate, stage_ns);
        mutex.unlock();
    }
}

// The device output from the rendered buffers: two channels interleaved (right
// first when `swap_stereo`), one channel the mean of both, any other layout
// left as it was.
void write_device_output(const float* left, const float* right, uint32_t frames, int channels, bool swap_stereo,
                         float* out);

} // namespace tarnwick
