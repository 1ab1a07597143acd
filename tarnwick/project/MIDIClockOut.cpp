// TarnwickMIDIClockOut (see MIDIClockOut.h).
#include "tarnwick/project/MIDIClockOut.h"

#include <time.h>

#include <cerrno>
#include <cmath>

#include "tarnwick/engine/MIDIClockProducer.h"
#include "tarnwick/engine/MIDIClockTime.h"
#include "velumo/core/Logging.h"

namespace tarnwick {

// Carries clock events from the producer through a ring to one output port. Opening claims the
// port, resets the ring, connects the producer and starts the sender, which drains the ring until
// closing stops it. The sender thread uses the wrapper without a lock, so closing joins it before
// writing Stop and releasing the port.
TarnwickMIDIClockOut clock_out;

namespace {

void sleep_one_millisecond() {
    timespec wait{0, 1000000};
    timespec left{};
    while (nanosleep(&wait, &left) != 0 && errno == EINTR) wait = left;
}

} // namespace

TarnwickMIDIClockOut::~TarnwickMIDIClockOut() { close(); }

bool TarnwickMIDIClockOut::open(const std::string& port, float offset) {
    close();
    midi = std::make_unique<MIDI>();
    const bool opened = port.empty() ? midi->open_virtual_output("Tarnwick") : midi->open_output(port);
    if (!opened) {
        midi.reset();
        return false;
    }
    offset_ms = offset;
    ring.reset();
    MIDIClockProducer& producer = midi_clock_producer();
    producer.reset();
    producer.connect(&ring, offset);
    if (run_sender_thread) {
        // Set before the thread starts, since the loop would end at once if it found this false.
        running.store(true);
        thread = std::thread(&TarnwickMIDIClockOut::sender_loop, this);
    }
    // Enabled last, once the port, the ring and the producer are ready; is_open reports this same
    // flag.
    ring.set_enabled(true);
    velumo::console("MIDI clock out on '", midi->output_name, "', offset ", offset, " ms");
    return true;
}

void TarnwickMIDIClockOut::close() {
    ring.set_enabled(false);
    // the producer forgets this ring, so it never reaches a clock output that is gone
    if (midi != nullptr) midi_clock_producer().connect(nullptr, 0.0f);
    if (thread.joinable()) {
        running.store(false);
        thread.join();
    }
    if (midi != nullptr) {
        const int64_t now = now_ms ? now_ms() : clock_now_ms();
        if (midi->is_open()) midi->write_short(now - 1, TarnwickMIDIClockRing::status_stop);
        midi.reset();
    }
}

void TarnwickMIDIClockOut::send_pending() {
    ring.drain([this](const TarnwickMIDIClockRing::Event& event) {
        if (midi == nullptr || !midi->is_open()) return; // consumed unsent
        // An event due at 1000.6 ms rounds to 1001 and is stamped 1000, which the 1 ms latency
        // turns back into 1001.
        const auto due = static_cast<int64_t>(std::llround(event.time_ms));
        midi->write_short(due - 1, event.status);
    });
}

void TarnwickMIDIClockOut::sender_loop() {
    while (running.load()) {
        send_pending();
        sleep_one_millisecond();
    }
}

} // namespace tarnwick
