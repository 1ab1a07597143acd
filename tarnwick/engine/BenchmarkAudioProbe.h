#pragma once
// BenchmarkAudioProbe: what the live audio hook measures of one device
// buffer in a benchmark run, so the hook itself needs only a few lines:
//
//     BenchmarkAudioProbe probe(benchmark);
//     auto lock = probe.timed(scene_mutex);
//     render_in_chunks(lock, left, right, frames, rate, probe.stage_times());
//     probe.finish(underrun_count.load());
//
// While the benchmark is enabled the probe counts the thread's allocations
// from construction to `finish`, sums the time spent waiting for the lock
// over every chunk, and hands start, lock wait, compute (the rest), the
// sampled stage times x 16 and the underrun counter to
// `Benchmark::record_audio_block`. Disabled, it measures and records nothing
// and `stage_times` is null, so the render does no extra clock reads.
//
// Audio thread: nothing here allocates, logs or waits beyond the lock it wraps.
#include <cstdint>

#include "tarnwick/engine/AllocationCounting.h"
#include "tarnwick/engine/Benchmark.h"

namespace tarnwick {

// a lockable that adds the time each lock() waited to a counter
template <class Mutex>
class TimedLock {
public:
    TimedLock(Mutex& mutex, uint64_t& wait_ns, bool timing) : mutex_(mutex), wait_ns_(wait_ns), timing_(timing) {}
    void lock() {
        if (!timing_) {
            mutex_.lock();
            return;
        }
        const uint64_t before = monotonic_ns();
        mutex_.lock();
        const uint64_t after = monotonic_ns();
        wait_ns_ += after > before ? after - before : 0;
    }
    void unlock() { mutex_.unlock(); }

private:
    Mutex&    mutex_;
    uint64_t& wait_ns_;
    bool      timing_;
};

class BenchmarkAudioProbe {
public:
    explicit BenchmarkAudioProbe(Benchmark& record)
        : record_(record), enabled_(record.enabled), counting_(record.enabled),
          start_(record.enabled ? monotonic_ns() : 0) {}
    BenchmarkAudioProbe(const BenchmarkAudioProbe&)            = delete;
    BenchmarkAudioProbe& operator=(const BenchmarkAudioProbe&) = delete;

    template <class Mutex>
    TimedLock<Mutex> timed(Mutex& mutex) {
        return TimedLock<Mutex>(mutex, lock_wait_, enabled_);
    }

    // the five stage counters for render_audio_block; null when disabled
    uint64_t* stage_times() { return enabled_ ? stages_ : nullptr; }

    // Records the buffer once; later calls do nothing.
    void finish(uint32_t underruns) {
        if (!enabled_ || finished_) return;
        finished_ = true;
        tarnwick_count_allocations = false; // the flag the constructor's guard set
        const uint64_t total   = monotonic_ns() - start_;
        const uint64_t compute = total > lock_wait_ ? total - lock_wait_ : 0;
        for (uint64_t& s : stages_) s *= 16; // one sample in 16 was timed
        record_.record_audio_block(start_, lock_wait_, compute, stages_, underruns);
    }

private:
    Benchmark&       record_;
    bool             enabled_;
    CountAllocations counting_;
    uint64_t         start_;
    uint64_t         lock_wait_ = 0;
    uint64_t         stages_[5] = {0, 0, 0, 0, 0};
    bool             finished_  = false;
};

} // namespace tarnwick
