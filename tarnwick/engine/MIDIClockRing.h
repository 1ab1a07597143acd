#pragma once
// TarnwickMIDIClockRing: the lock-free ring of timed MIDI clock events from the
// audio thread (the only producer) to the MIDI clock sender thread (the only
// consumer), with the `enabled` gate that says whether events are wanted.
//
// The indices are free-running 64-bit counts of events pushed and consumed;
// only their difference is compared and slot n is n mod 1024. The producer
// fills a slot and then publishes `write_index` (release); the consumer reads
// it (acquire), uses the slots and publishes `read_index` (release), which the
// producer reads (acquire) before it reuses a slot. A full ring drops the new
// event: the audio thread never waits, allocates or logs here.
#include <array>
#include <atomic>
#include <cstdint>

namespace tarnwick {

class TarnwickMIDIClockRing {
public:
    // 16 bytes: the real-time status byte and its due time on the clock-out time base
    struct Event {
        uint8_t status  = 0;
        double  time_ms = 0.0;
    };

    static constexpr uint64_t capacity = 1024;
    static constexpr uint64_t mask     = capacity - 1;

    static constexpr uint8_t status_clock    = 0xF8;
    static constexpr uint8_t status_start    = 0xFA;
    static constexpr uint8_t status_continue = 0xFB;
    static constexpr uint8_t status_stop     = 0xFC;

    // Audio thread: stores the event unless 1024 are already waiting; false
    // when it was dropped.
    bool push(uint8_t status, double time_ms) noexcept {
        const uint64_t w = write_index.load(std::memory_order_relaxed);
        if (w - read_index.load(std::memory_order_acquire) > capacity - 1) return false;
        ring[w & mask] = Event{status, time_ms};
        write_index.store(w + 1, std::memory_order_release);
        return true;
    }

    // Consumer thread: hands every event published so far to `send` (called
    // with a const Event&) in push order, then frees their slots at once.
    // Returns how many were handed over.
    template <class Send>
    uint64_t drain(Send&& send) {
        const uint64_t end   = write_index.load(std::memory_order_acquire);
        const uint64_t begin = read_index.load(std::memory_order_relaxed);
        for (uint64_t j = begin; j != end; ++j) send(static_cast<const Event&>(ring[j & mask]));
        read_index.store(end, std::memory_order_release);
        return end - begin;
    }

    // events pushed and not yet consumed (exact only on the producer or consumer thread)
    uint64_t pending() const noexcept {
        return write_index.load(std::memory_order_acquire) - read_index.load(std::memory_order_acquire);
    }

    // Main thread: the producer checks this before it computes any event.
    // Opening sets it after the ring is reset and the consumer runs; closing
    // clears it before the consumer stops.
    void set_enabled(bool on) noexcept { enabled.store(on, std::memory_order_release); }
    bool is_enabled() const noexcept { return enabled.load(std::memory_order_acquire); }

    // Main thread, only while no consumer runs and the gate is closed: both
    // indices back to 0.
    void reset() noexcept {
        write_index.store(0, std::memory_order_relaxed);
        read_index.store(0, std::memory_order_relaxed);
    }

private:
    std::atomic<bool>           enabled{false};
    std::array<Event, capacity> ring{};
    std::atomic<uint64_t>       write_index{0}; // advanced only by the producer
    std::atomic<uint64_t>       read_index{0};  // advanced only by the consumer
};

static_assert(sizeof(TarnwickMIDIClockRing::Event) == 16);
static_assert((TarnwickMIDIClockRing::capacity & TarnwickMIDIClockRing::mask) == 0);

} // namespace tarnwick
