// MIDI, the output wrapper (see MIDI.h).
#include "tarnwick/project/MIDI.h"

#include "velumo/core/Logging.h"

namespace tarnwick {

namespace {
// Opens at most one output per wrapper and counts wrappers, so that the port library is up from
// the first to the last of them. Opening by name settles on a device number and passes it to the
// opener by number; a virtual output needs no device list. A successful open records the name for
// later error lines and clears the failure flag, and writes turn 64-bit times into the port's
// 32-bit stamps.
constexpr int output_latency_ms = 1; // the sender stamps every message 1 ms early to match
}

std::mutex MIDI::instance_mutex;
int        MIDI::instance_count = 0;

MIDI::MIDI() {
    std::lock_guard<std::mutex> lock(instance_mutex);
    if (instance_count++ == 0) {
        std::string error;
        if (!midi_port_system().initialize(error)) velumo::error("+++ PortMidi initialization error: ", error);
    }
}

MIDI::~MIDI() {
    // The port has to close while the library is still initialised; left to the member's own
    // destruction, it would close after the terminate below.
    output.reset();
    std::lock_guard<std::mutex> lock(instance_mutex);
    if (--instance_count == 0) midi_port_system().terminate();
}

bool MIDI::refuse_second_output() {
    if (output == nullptr) return false;
    velumo::error("+++ MIDI error: an output port is already open ( '", output_name,
                  "' ) \xE2\x80\x94 use one MIDI instance per port");
    return true;
}

bool MIDI::open_output(int id) {
    MIDIPortSystem& system = midi_port_system();
    if (id < 0 || id >= system.count_devices()) {
        velumo::error("+++ MIDI error: port ", id, " not available");
        return false;
    }
    const std::optional<MIDIDeviceInfo> info = system.device_info(id);
    if (!info || !info->output) {
        velumo::error("+++ MIDI error: port ", id, " is not an output port");
        return false;
    }
    // Asked once the number has been checked, so a bad number is reported as such even while a
    // port is open.
    if (refuse_second_output()) return false;
    std::string error;
    output = system.open_output(id, output_latency_ms, error);
    if (output == nullptr) {
        velumo::error("+++ MIDI error opening output: ", error);
        return false;
    }
    output_name    = info->name;
    write_failing_ = false;
    return true;
}

bool MIDI::open_output(const std::string& name) {
    MIDIPortSystem& system = midi_port_system();
    const int       count  = system.count_devices();
    int             match  = -1;
    for (int id = 0; id < count; ++id) {
        const std::optional<MIDIDeviceInfo> info = system.device_info(id);
        if (!info || !info->output) continue;
        if (info->name == name) {
            match = id;
            break;
        }
        // Keeps the first partial match but goes on looking for an exact one: with outputs "Synth
        // 10" and "Synth 1" in that order, "Synth 1" matches the first in part, then the second
        // exactly, and the second is opened.
        if (match == -1 && info->name.find(name) != std::string::npos) match = id;
    }
    if (match == -1) {
        velumo::error("+++ MIDI error: output port '", name, "' not found");
        return false;
    }
    return open_output(match);
}

bool MIDI::open_virtual_output(const std::string& name) {
    if (refuse_second_output()) return false;
    std::string error;
    output = midi_port_system().open_virtual_output(name, output_latency_ms, error);
    if (output == nullptr) {
        velumo::error("+++ MIDI error creating virtual output '", name, "': ", error);
        return false;
    }
    output_name    = name;
    write_failing_ = false;
    return true;
}

bool MIDI::write_short(int64_t time_ms, uint32_t message) {
    if (output == nullptr) return false;
    std::string error;
    if (output->write_short(midi_time_stamp(time_ms), message, error)) {
        write_failing_ = false;
        return true;
    }
    // a port that went away fails every message: one line per run of failures
    if (!write_failing_) velumo::error("+++ MIDI error writing to '", output_name, "': ", error);
    // Two failures, a success and another failure give two lines, as the success clears the flag.
    write_failing_ = true;
    return false;
}

void list_midi_ports() {
    MIDIPortSystem& system = midi_port_system();
    const int       count  = system.count_devices();
    // The number shown is the one open_output(int) takes, so a list can skip numbers; a device
    // that is both input and output appears in both.
    auto            list   = [&](bool inputs) {
        for (int id = 0; id < count; ++id) {
            const std::optional<MIDIDeviceInfo> info = system.device_info(id);
            if (!info || !(inputs ? info->input : info->output)) continue;
            velumo::console("+++\t", id, ":\t", info->name, " (", info->interface_name, ")");
        }
    };
    velumo::console("+++ MIDI input ports");
    list(true);
    velumo::console("+++ ");
    velumo::console("+++ MIDI output ports");
    list(false);
}

void print_midi_ports() {
    MIDI midi;
    list_midi_ports();
}

} // namespace tarnwick
