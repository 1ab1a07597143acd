// The real MIDI port system: PortMidi for the device list and numbered
// outputs, the ALSA sequencer for the virtual output.
//
// Machines without a sequencer device are common (containers, servers): ALSA
// then prints its own complaint to standard error on every open attempt. A
// quiet ALSA error handler is installed around the calls that may fail that
// way, so the only trace is this program's own "+++ MIDI" line.
#include <alsa/asoundlib.h>
#include <portmidi.h>

#include "tarnwick/engine/MIDIClockTime.h"
#include "tarnwick/project/MIDIPort.h"

namespace tarnwick {

namespace {

// Implements the port interface twice over: numbered outputs wrap a PortMidi stream, and the
// virtual output is an ALSA sequencer client that schedules its own events. Both measure time on
// the clock-out time base, PortMidi through a callback and the virtual output by reading the clock
// at each write, so a stamp means the same to either. A replaceable pointer decides which system
// the callers get, the real one by default.
void quiet_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// ALSA's messages silenced for the lifetime of this object
struct QuietAlsa {
    QuietAlsa() { snd_lib_error_set_handler(&quiet_alsa_error); }
    // Null brings back ALSA's default handler, not one set earlier, so an inner object of this
    // type would end the silence of an outer one.
    ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
};

// PortMidi compares stamps with this clock, so it has to be the one the senders stamp from, cut to
// 32 bits in the same way.
PmTimestamp midi_time_proc(void*) { return midi_time_stamp(clock_now_ms()); }

class PortMidiOutput final : public MIDIOutputPort {
public:
    explicit PortMidiOutput(PortMidiStream* stream) : stream_(stream) {}
    ~PortMidiOutput() override { Pm_Close(stream_); }

    bool write_short(int32_t time_stamp, uint32_t message, std::string& error) override {
        const PmError result = Pm_WriteShort(stream_, time_stamp, static_cast<PmMessage>(message));
        if (result == pmNoError) return true;
        error = Pm_GetErrorText(result);
        return false;
    }

private:
    PortMidiStream* stream_;
};

// A sequencer client with one readable port and a queue of its own: a
// message due later is scheduled on the queue relative to now, so it leaves
// at its time stamp plus latency like a PortMidi output's.
class AlsaVirtualOutput final : public MIDIOutputPort {
public:
    // Also cleans up after an open that failed halfway: a port or queue that was not obtained is
    // negative and skipped. The client handle goes last because the other two calls need it.
    ~AlsaVirtualOutput() override {
        if (seq_ == nullptr) return;
        if (queue_ >= 0) snd_seq_free_queue(seq_, queue_);
        if (port_ >= 0) snd_seq_delete_simple_port(seq_, port_);
        snd_seq_close(seq_);
    }

    bool open(const std::string& name, int latency_ms, std::string& error) {
        latency_ms_ = latency_ms;
        QuietAlsa quiet;
        int       rc = snd_seq_open(&seq_, "default", SND_SEQ_OPEN_OUTPUT, 0);
        if (rc < 0) {
            // Tells the destructor that there is nothing to close.
            seq_  = nullptr;
            error = std::string("no ALSA sequencer (") + snd_strerror(rc) + ")";
            return false;
        }
        snd_seq_set_client_name(seq_, name.c_str());
        port_ = snd_seq_create_simple_port(seq_, name.c_str(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port_ < 0) {
            error = std::string("cannot create the sequencer port (") + snd_strerror(port_) + ")";
            return false;
        }
        queue_ = snd_seq_alloc_named_queue(seq_, name.c_str());
        if (queue_ < 0) {
            error = std::string("cannot create the sequencer queue (") + snd_strerror(queue_) + ")";
            return false;
        }
        snd_seq_start_queue(seq_, queue_, nullptr);
        // The start request is only buffered until drained; without this the queue would stand
        // still and scheduled events would not leave.
        snd_seq_drain_output(seq_);
        return true;
    }

    bool write_short(int32_t time_stamp, uint32_t message, std::string& error) override {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // Just the status byte is looked at, and each of these four messages has its own sequencer
        // event type; anything else fails before an event is sent.
        switch (message & 0xFF) {
            case 0xF8: event.type = SND_SEQ_EVENT_CLOCK; break;
            case 0xFA: event.type = SND_SEQ_EVENT_START; break;
            case 0xFB: event.type = SND_SEQ_EVENT_CONTINUE; break;
            case 0xFC: event.type = SND_SEQ_EVENT_STOP; break;
            default: error = "only MIDI real-time messages go to the virtual output"; return false;
        }
        snd_seq_ev_set_source(&event, port_);
        snd_seq_ev_set_subs(&event);
        const int32_t now   = midi_time_stamp(clock_now_ms());
        // Unsigned sums wrap where signed ones would overflow: stamp 2147483647 plus latency 1,
        // less a now of 2147483646, still gives 2 ms. A result of zero or less means the time has
        // come or passed.
        const int32_t delay = static_cast<int32_t>(static_cast<uint32_t>(time_stamp) + static_cast<uint32_t>(latency_ms_) -
                                                   static_cast<uint32_t>(now));
        if (delay > 0) {
            // A delay of 1500 ms becomes 1 s and 500000000 ns; the 1 passed below marks the time
            // as relative to the queue's current time.
            snd_seq_real_time_t when{static_cast<unsigned int>(delay / 1000),
                                     static_cast<unsigned int>(delay % 1000) * 1000000u};
            snd_seq_ev_schedule_real(&event, queue_, 1, &when);
        } else {
            snd_seq_ev_set_direct(&event);
        }
        // Goes past the output buffer, so no drain is needed after it.
        const int rc = snd_seq_event_output_direct(seq_, &event);
        if (rc >= 0) return true;
        error = snd_strerror(rc);
        return false;
    }

private:
    snd_seq_t* seq_        = nullptr;
    int        port_       = -1;
    int        queue_      = -1;
    int        latency_ms_ = 0;
};

class RealMIDIPortSystem final : public MIDIPortSystem {
public:
    bool initialize(std::string& error) override {
        QuietAlsa     quiet;
        const PmError result = Pm_Initialize();
        if (result == pmNoError) return true;
        error = Pm_GetErrorText(result);
        return false;
    }
    void terminate() override { Pm_Terminate(); }

    int count_devices() override { return Pm_CountDevices(); }

    std::optional<MIDIDeviceInfo> device_info(int id) override {
        const PmDeviceInfo* info = Pm_GetDeviceInfo(id);
        // PortMidi answers null for a number outside its list. Otherwise the names are copied, as
        // the structure belongs to the library.
        if (info == nullptr) return std::nullopt;
        MIDIDeviceInfo out;
        out.name           = info->name != nullptr ? info->name : "";
        out.interface_name = info->interf != nullptr ? info->interf : "";
        out.input          = info->input != 0;
        out.output         = info->output != 0;
        return out;
    }

    std::unique_ptr<MIDIOutputPort> open_output(int id, int latency_ms, std::string& error) override {
        PortMidiStream* stream = nullptr;
        const PmError   result = Pm_OpenOutput(&stream, id, nullptr, 1024, &midi_time_proc, nullptr, latency_ms);
        if (result != pmNoError || stream == nullptr) {
            error = Pm_GetErrorText(result);
            return nullptr;
        }
        return std::make_unique<PortMidiOutput>(stream);
    }

    std::unique_ptr<MIDIOutputPort> open_virtual_output(const std::string& name, int latency_ms,
                                                        std::string& error) override {
        auto output = std::make_unique<AlsaVirtualOutput>();
        // On failure the half-opened client is released by its destructor as this returns.
        if (!output->open(name, latency_ms, error)) return nullptr;
        return output;
    }
};

RealMIDIPortSystem real_system;
MIDIPortSystem*    installed_system = &real_system;

} // namespace

MIDIPortSystem& midi_port_system() { return *installed_system; }

// A switch while a wrapper lives would have one system initialised and the other terminated. The
// null case keeps the pointer valid for midi_port_system, which dereferences it unchecked.
void set_midi_port_system(MIDIPortSystem* system) { installed_system = system != nullptr ? system : &real_system; }

} // namespace tarnwick
