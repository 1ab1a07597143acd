#pragma once
// TarnwickRecordingRing: the lock-free ring of interleaved stereo samples from
// the audio thread (the only producer, once per device buffer) to the
// recorder's writer thread (the only consumer), with the `recording` gate, the
// `writers` handshake and the written and dropped frame counters.
//
// A device buffer goes in whole or not at all: when the ring cannot take all
// of it, the whole buffer is dropped and counted, so the file gets gaps in
// time rather than half buffers. The indices count samples (both stay even, so
// a frame never straddles the end of the ring). Stopping the feed clears
// `recording` and then waits until `writers` is 0: the audio thread raises
// `writers` before it looks at `recording`, so once the wait ends no write is
// in progress or can begin, and a final drain sees every sample there will be.
#include <atomic>
#include <cstdint>
#include <vector>

namespace tarnwick {

class TarnwickRecordingRing {
public:
    static constexpr uint64_t capacity = 1u << 20; // samples, 4 MiB
    static constexpr uint64_t mask     = capacity - 1;

    // allocates and zero-fills the ring once
    TarnwickRecordingRing();

    // Audio thread, once per device buffer, with the unswapped channels: while
    // recording, appends frames x (left, right) or, when they do not fit,
    // counts them as dropped. Never waits, allocates or logs.
    void write(const float* left, const float* right, uint32_t frames) noexcept;

    // Writer thread: hands everything published so far to `take` (called with
    // const float* samples and uint64_t count, an even number of interleaved
    // samples) in at most two contiguous spans, before and after the end of
    // the ring, then frees it. Returns the number of samples handed over.
    template <class Take>
    uint64_t drain(Take&& take) {
        const uint64_t end = write_index.load(std::memory_order_acquire);
        uint64_t       r   = read_index.load(std::memory_order_relaxed);
        while (r < end) {
            const uint64_t position = r & mask;
            const uint64_t count    = end - r < capacity - position ? end - r : capacity - position;
            take(static_cast<const float*>(ring.data() + position), count);
            r += count;
        }
        const uint64_t taken = r - read_index.load(std::memory_order_relaxed);
        read_index.store(r, std::memory_order_release);
        return taken;
    }

    // Main thread, while the feed is stopped and no writer thread runs: both
    // indices and both counters back to 0.
    void reset() noexcept;
    // Main thread: the audio thread feeds the ring from its next buffer on.
    void start_feeding() noexcept;
    // Main thread: stops the feed and yields until no write is in progress.
    // False (and nothing waits) when the feed was not running.
    bool stop_feeding() noexcept;

    bool     is_recording() const noexcept { return recording.load(); }
    uint64_t written_frames() const noexcept { return frames_written.load(std::memory_order_relaxed); }
    uint64_t dropped_frames() const noexcept { return frames_dropped.load(std::memory_order_relaxed); }

private:
    std::vector<float>    ring;
    std::atomic<uint64_t> write_index{0}; // samples ever written; advanced only by the audio thread
    std::atomic<uint64_t> read_index{0};  // samples ever taken; advanced only by the writer thread
    std::atomic<bool>     recording{false};
    std::atomic<int>      writers{0}; // audio callbacks inside `write`
    std::atomic<uint64_t> frames_written{0};
    std::atomic<uint64_t> frames_dropped{0};
};

} // namespace tarnwick
