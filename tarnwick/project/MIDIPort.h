#pragma once
// The MIDI library behind the `MIDI` wrapper, as one interface: device
// listing and numbered outputs come from PortMidi, the virtual output from
// the ALSA sequencer (PortMidi 217 cannot create one), and tests install a
// fake that records what would have been sent.
//
// Time stamps are 32-bit milliseconds on the clock-out time base
// (`midi_time_stamp` of `clock_now_ms`); an output delivers a message stamped
// t at t plus its latency, and at once when that time has passed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarnwick {

struct MIDIDeviceInfo {
    std::string name;
    std::string interface_name;
    bool        input  = false;
    bool        output = false;
};

// one open output; destroying it closes it
class MIDIOutputPort {
public:
    virtual ~MIDIOutputPort() = default;
    // a short message (status in the low byte); false with `error` set on failure
    virtual bool write_short(int32_t time_stamp, uint32_t message, std::string& error) = 0;
};

class MIDIPortSystem {
public:
    virtual ~MIDIPortSystem() = default;
    // Called when the first `MIDI` wrapper comes and the last one goes.
    virtual bool initialize(std::string& error) = 0;
    virtual void terminate()                    = 0;

    virtual int                           count_devices()  = 0;
    virtual std::optional<MIDIDeviceInfo> device_info(int id) = 0;
    // null with `error` set on failure
    virtual std::unique_ptr<MIDIOutputPort> open_output(int id, int latency_ms, std::string& error) = 0;
    // A new output that other programs can connect to, under `name`.
    virtual std::unique_ptr<MIDIOutputPort> open_virtual_output(const std::string& name, int latency_ms,
                                                                std::string& error) = 0;
};

// the system the wrappers use: PortMidi and ALSA unless a test installed another
MIDIPortSystem& midi_port_system();
// Installs `system` (null restores the real one). Only while no `MIDI` wrapper exists.
void set_midi_port_system(MIDIPortSystem* system);

// the 32-bit stamp of a 64-bit time on the clock-out time base (wraps after 24 days, as the library's does)
inline int32_t midi_time_stamp(int64_t ms) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms))); }

} // namespace tarnwick
