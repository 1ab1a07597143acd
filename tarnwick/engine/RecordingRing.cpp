// The recording ring's producer side and its feed gate.
#include "tarnwick/engine/RecordingRing.h"

#include <thread>

namespace tarnwick {

TarnwickRecordingRing::TarnwickRecordingRing() : ring(capacity, 0.0f) {}

void TarnwickRecordingRing::write(const float* left, const float* right, uint32_t frames) noexcept {
    // sequentially consistent with the gate's store and load in stop_feeding
    writers.fetch_add(1);
    if (recording.load()) {
        const uint64_t w       = write_index.load(std::memory_order_relaxed);
        // Both indices only grow, so w minus read_index is the fill. With w = 1048000 and
        // read_index = 1000, 1576 samples are free: 512 frames (1024 samples) fit, 1024 frames do
        // not. The acquire pairs with the release in drain, so a slot is reused only after `take`
        // has finished with it.
        const uint64_t free    = read_index.load(std::memory_order_acquire) + capacity - w;
        const uint64_t samples = 2 * static_cast<uint64_t>(frames);
        if (samples > free) {
            frames_dropped.fetch_add(frames, std::memory_order_relaxed);
        } else {
            float* data = ring.data();
            for (uint64_t i = 0; i < frames; ++i) {
                data[(w + 2 * i) & mask]     = left[i];
                data[(w + 2 * i + 1) & mask] = right[i];
            }
            // Stored after the samples, with release, so drain never sees an index that covers
            // slots still being filled.
            write_index.store(w + samples, std::memory_order_release);
            frames_written.fetch_add(frames, std::memory_order_relaxed);
        }
    }
    writers.fetch_sub(1);
}

// The samples stay in the ring, but drain reads only below write_index, so old ones are never
// handed over.
void TarnwickRecordingRing::reset() noexcept {
    write_index.store(0, std::memory_order_relaxed);
    read_index.store(0, std::memory_order_relaxed);
    frames_written.store(0, std::memory_order_relaxed);
    frames_dropped.store(0, std::memory_order_relaxed);
}

void TarnwickRecordingRing::start_feeding() noexcept { recording.store(true); }

bool TarnwickRecordingRing::stop_feeding() noexcept {
    // The exchange makes a second stop return false without waiting.
    if (!recording.exchange(false)) return false;
    while (writers.load() != 0) std::this_thread::yield();
    return true;
}

} // namespace tarnwick
