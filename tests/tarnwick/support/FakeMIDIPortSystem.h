/*
 * Takes the place of the program's MIDI port system as soon as it is constructed, so code that
 * asks for ports reaches this object instead of hardware. The open calls hand out Output objects
 * that refer back to it and add their messages to one shared list, which sent() copies for the
 * test. An output must therefore not outlive the fake that opened it. The mutex guards that list
 * alone; devices, switches and counters are plain fields.
 */
#pragma once
// A MIDI port system without a MIDI library: a device list the test sets,
// outputs that record every message with its time stamp, and switches that
// make initialisation, opening or writing fail. Installed for the lifetime of
// the object.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tarnwick/project/MIDIPort.h"

namespace tarnwick_test {

// One successful write. The port is the device's name or, for a virtual output, the name it was
// opened with, which tells outputs apart in the shared list.
struct SentMessage {
    int32_t     time_stamp;
    uint32_t    message;
    std::string port;
};

class FakeMIDIPortSystem final : public tarnwick::MIDIPortSystem {
public:
    std::vector<tarnwick::MIDIDeviceInfo> devices;
    bool        fail_initialize = false;
    bool        fail_open       = false;
    bool        fail_virtual    = false;
    bool        fail_write      = false;
    int         initialize_calls = 0;
    int         terminate_calls  = 0;
    int         opened           = 0; // outputs opened, virtual ones included
    // Stays -1 until an output opens, then holds the latency of the latest one.
    int         latency_ms       = -1;

    FakeMIDIPortSystem() { tarnwick::set_midi_port_system(this); }
    // Passes null whichever system is installed at that moment, so keep one fake alive at a time.
    ~FakeMIDIPortSystem() override { tarnwick::set_midi_port_system(nullptr); }

    // Returns a copy made under the lock, so the test can walk it while another thread still
    // writes.
    std::vector<SentMessage> sent() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }

    bool initialize(std::string& error) override {
        // Counted before the switch is looked at, so failed attempts are included.
        ++initialize_calls;
        if (fail_initialize) error = "fake initialisation failure";
        return !fail_initialize;
    }
    void terminate() override { ++terminate_calls; }
    int  count_devices() override { return static_cast<int>(devices.size()); }
    std::optional<tarnwick::MIDIDeviceInfo> device_info(int id) override {
        if (id < 0 || id >= count_devices()) return std::nullopt;
        return devices[static_cast<size_t>(id)];
    }
    std::unique_ptr<tarnwick::MIDIOutputPort> open_output(int id, int latency, std::string& error) override {
        // A refused open returns before latency_ms and opened change.
        if (fail_open) {
            error = "fake device busy";
            return nullptr;
        }
        latency_ms = latency;
        ++opened;
        return std::make_unique<Output>(*this, devices[static_cast<size_t>(id)].name);
    }
    std::unique_ptr<tarnwick::MIDIOutputPort> open_virtual_output(const std::string& name, int latency,
                                                                  std::string& error) override {
        if (fail_virtual) {
            error = "fake sequencer missing";
            return nullptr;
        }
        latency_ms = latency;
        ++opened;
        return std::make_unique<Output>(*this, name);
    }

private:
    // Being nested, it can reach the owner's private mutex and list. It keeps its own copy of the
    // name, so later changes to devices do not affect it.
    class Output final : public tarnwick::MIDIOutputPort {
    public:
        Output(FakeMIDIPortSystem& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
        bool write_short(int32_t time_stamp, uint32_t message, std::string& error) override {
            // Read on every write, so a test can make a port fail after it was opened. A failed
            // write is not recorded.
            if (owner_.fail_write) {
                error = "fake port gone";
                return false;
            }
            std::lock_guard<std::mutex> lock(owner_.mutex_);
            owner_.sent_.push_back({time_stamp, message, name_});
            return true;
        }

    private:
        FakeMIDIPortSystem& owner_;
        std::string         name_;
    };

    // Mutable because sent() is const and still has to lock it.
    mutable std::mutex       mutex_;
    std::vector<SentMessage> sent_;
};

} // namespace tarnwick_test
