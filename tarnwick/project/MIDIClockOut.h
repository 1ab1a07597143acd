#pragma once
// TarnwickMIDIClockOut: MIDI clock to one output port. The audio thread
// fills the clock ring (through the MIDI clock producer); a sender thread
// wakes every millisecond and hands each event to the port stamped one
// millisecond before its due time, which the port's 1 ms latency brings back,
// so the time stamps, not the wake-ups, decide when a message leaves.
//
// Open and close run on the main thread. Close shuts the producer's gate
// before it stops the sender, joins the sender before it touches the port,
// and sends one Stop; events still in the ring are not sent.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tarnwick/engine/MIDIClockRing.h"
#include "tarnwick/project/MIDI.h"

namespace tarnwick {

class TarnwickMIDIClockOut {
public:
    TarnwickMIDIClockOut() = default;
    ~TarnwickMIDIClockOut();
    TarnwickMIDIClockOut(const TarnwickMIDIClockOut&)            = delete;
    TarnwickMIDIClockOut& operator=(const TarnwickMIDIClockOut&) = delete;

    // An empty port: a virtual output named "Tarnwick". False (with an error
    // line from the wrapper) when the port cannot be opened.
    bool open(const std::string& port, float offset_ms);
    void close();
    bool is_open() const { return ring.is_enabled(); }

    // One pass of the sender: every event published so far goes to the port.
    void send_pending();

    std::unique_ptr<MIDI> midi;
    float                 offset_ms = 0.0f;
    TarnwickMIDIClockRing ring;

    // Test seams: the time base for the Stop message, and whether `open`
    // starts the sender thread (a test then calls send_pending itself).
    std::function<int64_t()> now_ms;
    bool                     run_sender_thread = true;

private:
    void sender_loop();

    std::thread       thread;
    std::atomic<bool> running{false};
};

// the application's one clock output
extern TarnwickMIDIClockOut clock_out;

} // namespace tarnwick
