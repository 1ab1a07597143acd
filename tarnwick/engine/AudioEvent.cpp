// One device buffer of the application: underrun check, the MIDI clock's
// delay-locked loop, chunked render under the scene mutex, the recording
// feed, device output. The recording gets the buffers as rendered, before
// any stereo swap, so a swapped output still records left first.
#include "tarnwick/engine/AudioEvent.h"

#include "tarnwick/engine/BenchmarkAudioProbe.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/MIDIClockProducer.h"
#include "tarnwick/engine/MIDIClockTime.h"
#include "tarnwick/engine/RecordingRing.h"
#include "tarnwick/scene/SceneLock.h"
#include "velumo/audio/PAudio.h"

namespace tarnwick {

std::atomic<int32_t> underrun_count{0};
std::atomic<int64_t> last_underrun_ms{0};

namespace {

std::vector<float> block_left;
std::vector<float> block_right;
UnderrunDetector   detector;

std::atomic<TarnwickRecordingRing*> recording_ring{nullptr};

uint64_t event_clock_ns() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

bool UnderrunDetector::on_buffer(uint64_t now, uint32_t frames, uint32_t rate) {
    if (rate == 0) return false;
    if (!audio_started) {
        audio_started  = true;
        audio_start_ns = now;
    }
    const double elapsed = static_cast<double>(now - audio_start_ns) / 1e9;
    const double lag     = elapsed - static_cast<double>(frames_delivered) / rate;
    bool         late    = false;
    if (lag - std::min(lag_min_previous, lag_min_current) > static_cast<double>(frames) / rate) {
        late = true;
        underrun_count.fetch_add(1, std::memory_order_relaxed);
        last_underrun_ms.store(static_cast<int64_t>(now / 1000000), std::memory_order_relaxed);
        lag_min_current  = lag;
        lag_min_previous = lag;
    } else {
        lag_min_current = std::min(lag, lag_min_current);
    }
    if (elapsed - lag_window_start > 10.0) {
        lag_min_previous = lag_min_current;
        lag_window_start = elapsed;
        lag_min_current  = lag;
    }
    frames_delivered += frames;
    return late;
}

void connect_recording_ring(TarnwickRecordingRing* ring) { recording_ring.store(ring, std::memory_order_release); }

void prepare_audio_buffers(uint32_t frames) {
    if (frames > block_left.size()) {
        block_left.resize(frames);
        block_right.resize(frames);
    }
}

void audio_event(velumo::PAudio& device, bool swap_stereo) {
    const uint32_t frames = device.buffer_size > 0 ? static_cast<uint32_t>(device.buffer_size) : 0;
    const uint32_t rate   = device.sample_rate > 0 ? static_cast<uint32_t>(device.sample_rate) : 0;
    detector.on_buffer(event_clock_ns(), frames, rate);
    MIDIClockProducer& midi = midi_clock_producer();
    if (midi.is_open()) midi.begin_buffer(static_cast<double>(clock_now_ms()), frames, rate);
    prepare_audio_buffers(frames); // grows only past every earlier buffer length
    BenchmarkAudioProbe probe(benchmark); // measures and records only in a benchmark run
    auto                lock = probe.timed(scene_mutex);
    render_in_chunks(lock, block_left.data(), block_right.data(), frames, rate, probe.stage_times());
    probe.finish(static_cast<uint32_t>(underrun_count.load(std::memory_order_relaxed)));
    if (TarnwickRecordingRing* ring = recording_ring.load(std::memory_order_acquire)) {
        ring->write(block_left.data(), block_right.data(), frames);
    }
    write_device_output(block_left.data(), block_right.data(), frames, device.output_channels, swap_stereo,
                        device.output_buffer);
    // a benchmark run measures the rendering and plays nothing; the clearing lies outside the timed span
    if (benchmark.enabled && device.output_buffer != nullptr && device.output_channels > 0) {
        std::fill(device.output_buffer, device.output_buffer + static_cast<size_t>(device.output_channels) * frames,
                  0.0f);
    }
}

} // namespace tarnwick
