#pragma once
// MIDI: one MIDI output port, chosen by name, by number or created as a
// virtual output, through the installed MIDIPortSystem. The first wrapper
// initialises the MIDI library and the last one to go terminates it; a
// class-wide mutex serialises that count between threads.
//
// Every failure is one error line beginning with "+++ " and a false result;
// the application runs on without MIDI.
#include <memory>
#include <mutex>
#include <string>

#include "tarnwick/project/MIDIPort.h"

namespace tarnwick {

class MIDI {
public:
    MIDI();
    ~MIDI(); // closes the output (a virtual output disappears with it)
    MIDI(const MIDI&)            = delete;
    MIDI& operator=(const MIDI&) = delete;

    // An exact name match wins wherever it stands; otherwise the first
    // output whose name contains `name`.
    bool open_output(const std::string& name);
    bool open_output(int id);
    bool open_virtual_output(const std::string& name);

    bool is_open() const { return output != nullptr; }
    // false (and an error line once per run of failures) when the port refuses it
    bool write_short(int64_t time_ms, uint32_t message);

    std::unique_ptr<MIDIOutputPort> output;
    std::string                     output_name;

    static std::mutex instance_mutex;
    static int        instance_count;

private:
    bool refuse_second_output();
    bool write_failing_ = false;
};

// "+++ MIDI input ports", the inputs, "+++ ", "+++ MIDI output ports", the
// outputs, each device as "+++\t" + id + ":\t" + name + " (" + interface + ")".
// A `MIDI` object must exist (the library is initialised).
void list_midi_ports();

// The --list-midi-ports answer: a wrapper for the time of the listing.
void print_midi_ports();

} // namespace tarnwick
