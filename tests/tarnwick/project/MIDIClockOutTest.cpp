// MIDI ports and MIDI clock out over a fake port system: choosing an output
// by name or number, the virtual output, every failure line, the library's
// initialisation count, the sender's stamps, Stop on close, a stalled sender
// and a full ring, the clock sequence the audio block loop sends through a
// real sender thread; and on this machine's real system (no MIDI device, no
// sequencer), clean failures and the bare listing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/app/RemoteControl.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/engine/MIDIClockProducer.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/MIDI.h"
#include "tarnwick/project/MIDIClockOut.h"
#include "tarnwick/project/OSCControl.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/support/FakeMIDIPortSystem.h"
#include "tarnwick/support/LogLines.h"

using namespace tarnwick;
using tarnwick_test::FakeMIDIPortSystem;
using tarnwick_test::has_line;
using Ring = TarnwickMIDIClockRing;

namespace {

MIDIDeviceInfo device(const std::string& name, bool input, bool output) {
    return MIDIDeviceInfo{name, "FAKE", input, output};
}

// Keeps the low byte of each packed message, which is where PortMidi puts the status. Clock,
// Start, Continue and Stop have no data bytes, so nothing is lost by the cast.
std::vector<uint8_t> statuses(const std::vector<tarnwick_test::SentMessage>& sent) {
    std::vector<uint8_t> out;
    for (const auto& m : sent) out.push_back(static_cast<uint8_t>(m.message));
    return out;
}

// A device's place in the list is its port id, 0 to 3, and the tests rely on it. Port 0 is input
// only and port 2 works both ways. "USB MIDI Out 1" stands before "USB MIDI Out" on purpose: the
// shorter name is also part of the longer one, so the order tells an exact match from a first
// match.
struct Ports : ::testing::Test {
    FakeMIDIPortSystem system;
    void SetUp() override {
        system.devices = {device("Keyboard In", true, false), device("USB MIDI Out 1", false, true),
                          device("Synth", true, true), device("USB MIDI Out", false, true)};
    }
};

} // namespace

TEST_F(Ports, AnExactNameWinsOtherwiseTheFirstThatContainsIt) {
    struct Case {
        std::string asked;
        std::string opened;
    };
    // "USB MIDI Out" is contained in port 1 as well, yet the exact port 3 must win. "USB" equals
    // no name, so the first output containing it, port 1, is taken.
    for (const Case& c : {Case{"USB MIDI Out", "USB MIDI Out"}, Case{"USB", "USB MIDI Out 1"}, Case{"Synth", "Synth"}}) {
        MIDI midi;
        ASSERT_TRUE(midi.open_output(c.asked)) << c.asked;
        EXPECT_EQ(midi.output_name, c.opened);
    }
    // PortMidi ignores time stamps on an output opened with latency 0, so the clock's stamps only
    // count if the port is opened with at least 1 ms.
    EXPECT_EQ(system.latency_ms, 1);
}

TEST_F(Ports, EveryFailureIsOneErrorLineAndFalse) {
    struct Case {
        std::function<bool(MIDI&)> open;
        std::string                line;
    };
    // "Keyboard" does match port 0, but that is an input, and the search by name looks at outputs
    // only. By number the same port gives its own message. In the last two cases the first open
    // must succeed, because && then makes the refused second open the result.
    const Case cases[] = {
        {[](MIDI& m) { return m.open_output("Keyboard"); }, "+++ MIDI error: output port 'Keyboard' not found"},
        {[](MIDI& m) { return m.open_output(4); }, "+++ MIDI error: port 4 not available"},
        {[](MIDI& m) { return m.open_output(-1); }, "+++ MIDI error: port -1 not available"},
        {[](MIDI& m) { return m.open_output(0); }, "+++ MIDI error: port 0 is not an output port"},
        {[](MIDI& m) { return m.open_output(1) && m.open_output(3); },
         "+++ MIDI error: an output port is already open ( 'USB MIDI Out 1' ) \xE2\x80\x94 use one MIDI instance per port"},
        {[](MIDI& m) { return m.open_output(1) && m.open_virtual_output("Tarnwick"); },
         "+++ MIDI error: an output port is already open ( 'USB MIDI Out 1' ) \xE2\x80\x94 use one MIDI instance per port"},
    };
    // Log and wrapper are new for each case, so the count of one error belongs to that case alone
    // and no port stays open for the next.
    for (const Case& c : cases) {
        velumo_test::LogCapture log;
        MIDI                    midi;
        EXPECT_FALSE(c.open(midi)) << c.line;
        ASSERT_EQ(log.errors().size(), 1u) << c.line;
        EXPECT_TRUE(has_line(log.errors(), c.line)) << log.errors()[0];
    }
    velumo_test::LogCapture log;
    // Both failures go through one wrapper. The failed open must leave it without a port,
    // otherwise the second call would report "already open" instead of the sequencer error.
    system.fail_open    = true;
    system.fail_virtual = true;
    MIDI midi;
    EXPECT_FALSE(midi.open_output(1));
    EXPECT_FALSE(midi.open_virtual_output("Tarnwick"));
    EXPECT_FALSE(midi.is_open());
    EXPECT_TRUE(has_line(log.errors(), "+++ MIDI error opening output: fake device busy"));
    EXPECT_TRUE(has_line(log.errors(), "+++ MIDI error creating virtual output 'Tarnwick': fake sequencer missing"));
}

TEST_F(Ports, TheLibraryIsInitialisedWhileAnyWrapperLives) {
    {
        // Held by pointer so that the first wrapper can end while the second lives. Initialising
        // happens with the first wrapper and terminating with the end of the last, whichever that
        // is.
        auto first  = std::make_unique<MIDI>();
        auto second = std::make_unique<MIDI>();
        EXPECT_EQ(system.initialize_calls, 1);
        first.reset();
        EXPECT_EQ(system.terminate_calls, 0);
    }
    EXPECT_EQ(system.terminate_calls, 1);

    velumo_test::LogCapture log;
    // The count is back at zero here, so the next wrapper initialises the library again and meets
    // the failure.
    system.fail_initialize = true;
    MIDI midi;
    EXPECT_TRUE(has_line(log.errors(), "+++ PortMidi initialization error: fake initialisation failure"));
}

TEST_F(Ports, TheListingShowsInputsThenOutputsWithTheirIds) {
    velumo_test::LogCapture log;
    print_midi_ports();
    const auto lines = log.console();
    // The ids are the system's own and are not counted afresh per heading, since they are what an
    // open by number takes. Port 2 works both ways and so stands under both headings.
    const std::vector<std::string> expected = {
        "+++ MIDI input ports", "+++\t0:\tKeyboard In (FAKE)", "+++\t2:\tSynth (FAKE)", "+++ ", "+++ MIDI output ports",
        "+++\t1:\tUSB MIDI Out 1 (FAKE)", "+++\t2:\tSynth (FAKE)", "+++\t3:\tUSB MIDI Out (FAKE)"};
    ASSERT_EQ(lines.size(), expected.size());
    // Only the end of each line is compared, because the log puts its own prefix before " : ".
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(tarnwick_test::line_ends_with(lines[i], " : " + expected[i])) << lines[i];
}

TEST_F(Ports, ClockOutOnAVirtualOutputStampsEventsAndEndsWithOneStop) {
    TarnwickMIDIClockOut out;
    // Set before open, so that no thread starts and events leave only when the test calls
    // send_pending. The fixed clock makes the stamp of the final Stop predictable.
    out.run_sender_thread = false;
    out.now_ms            = [] { return int64_t{5000}; };
    {
        velumo_test::LogCapture log;
        // An empty name asks for the virtual output, which is called 'Tarnwick'.
        ASSERT_TRUE(out.open("", -12.5f));
        EXPECT_TRUE(has_line(log.console(), "MIDI clock out on 'Tarnwick', offset -12.5 ms"));
    }
    EXPECT_TRUE(out.is_open());
    EXPECT_TRUE(midi_clock_producer().is_open());
    out.ring.push(Ring::status_start, 100.4);
    out.ring.push(Ring::status_clock, 100.5); // halves round away from zero
    out.ring.push(Ring::status_clock, 101.6);
    out.send_pending();
    out.ring.push(Ring::status_clock, 200.0); // still in the ring at close: never sent
    out.close();
    EXPECT_FALSE(midi_clock_producer().is_open());
    const auto sent = system.sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(statuses(sent), (std::vector<uint8_t>{0xFA, 0xF8, 0xF8, 0xFC}));
    // PortMidi delivers a message at its stamp plus the latency, so the stamps are 1 ms early:
    // 100.4 gives 99, 100.5 gives 100, 101.6 gives 101. The offset of -12.5 ms does not show here,
    // so sending does not apply it to times already in the ring.
    EXPECT_EQ(sent[0].time_stamp, 99);
    EXPECT_EQ(sent[1].time_stamp, 100);
    EXPECT_EQ(sent[2].time_stamp, 101);
    // The Stop does not pass through the ring. It is stamped from now_ms, 5000 less the same 1 ms.
    EXPECT_EQ(sent[3].time_stamp, 4999);
    EXPECT_EQ(sent[3].port, "Tarnwick");
    // A second close must be harmless: the port is gone and no second Stop goes out.
    out.close();
    EXPECT_EQ(system.sent().size(), 4u);
}

TEST_F(Ports, AStalledSenderDropsTheNewestEventsAndKeepsTheOrder) {
    TarnwickMIDIClockOut out;
    out.run_sender_thread = false;
    ASSERT_TRUE(out.open("Synth", 0.0f));
    // The ring holds 1024 events, so the last 6 of these 1030 are refused and those already
    // waiting stay untouched.
    for (int i = 0; i < 1030; ++i) out.ring.push(Ring::status_clock, 1000.0 + i);
    out.send_pending();
    out.ring.push(Ring::status_continue, 5000.0); // room again
    out.send_pending();
    const auto sent = system.sent();
    // 1024 clocks and the Continue. The messages are read while the output is still open, so there
    // is no Stop from close among them.
    ASSERT_EQ(sent.size(), 1025u);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(sent[i].time_stamp, 999 + i);
    EXPECT_EQ(sent[1024].message, 0xFBu);
}

TEST_F(Ports, AFailedOpenLeavesClockOutClosedWithoutAThread) {
    velumo_test::LogCapture log;
    TarnwickMIDIClockOut    out;
    EXPECT_FALSE(out.open("Nothing like it", 0.0f));
    EXPECT_FALSE(out.is_open());
    EXPECT_EQ(out.midi, nullptr);
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(log.console().empty());
    // Closing after a failed open must not try to send a Stop, as there is no port to send it to.
    out.close();
    EXPECT_TRUE(system.sent().empty());
}

TEST_F(Ports, TheAudioLoopsClockReachesThePortThroughTheSenderThread) {
    TarnwickScene root;
    audio_loop_state()               = AudioLoopState{};
    // The global loop state now points at a local scene, so it has to be reset before this test
    // returns.
    audio_loop_state().root_scene    = &root;
    audio_loop_state().current_scene = &root;
    transport_clock()                = TransportClock{};
    global_settings()                = TarnwickGlobalSettings{}; // 120 bpm: a beat is 24,000 samples at 48 kHz

    TarnwickMIDIClockOut out;
    ASSERT_TRUE(out.open("Synth", 0.0f));
    midi_clock_producer().begin_buffer(1000.0, 48000, 48000);
    std::vector<float> left(48000), right(48000);
    const auto render = [&](uint32_t frames, bool playing) {
        audio_loop_state().playing = playing;
        render_audio_block(left.data(), right.data(), frames, 48000, nullptr);
    };
    // At 120 bpm a clock falls every 24,000 / 24 = 1000 samples, so these 4000 samples give about
    // four clocks. The check below asks for three, which leaves room at the edge.
    render(4000, false);  // the clock runs while stopped
    render(48000, true);  // Start, then two beats
    render(4000, false);  // Stop
    render(24000, true);  // Continue, one beat
    // close drops what is still in the ring, so the sender thread gets up to 10 s to empty it
    // first.
    for (int i = 0; i < 2000 && out.ring.pending() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    out.close();
    audio_loop_state() = AudioLoopState{};
    transport_clock()  = TransportClock{};

    const auto sent = statuses(system.sent());
    // Gives sent.size() when the status is not found, so a missing message fails the order checks
    // below.
    const auto at   = [&](uint8_t status, size_t from) {
        for (size_t i = from; i < sent.size(); ++i)
            if (sent[i] == status) return i;
        return sent.size();
    };
    const size_t start = at(0xFA, 0), stop = at(0xFC, 0), resume = at(0xFB, 0);
    ASSERT_LT(start, stop);
    ASSERT_LT(stop, resume);
    // Also keeps the subtraction further down from wrapping: at least one message must follow the
    // Continue.
    ASSERT_LT(resume, sent.size() - 1);
    EXPECT_GE(start, 3u); // clocks while stopped came first
    for (size_t i = 0; i < start; ++i) EXPECT_EQ(sent[i], 0xF8);
    EXPECT_EQ(stop - start - 1, 48u); // 24 clocks per beat
    for (size_t i = start + 1; i < stop; ++i) EXPECT_EQ(sent[i], 0xF8);
    EXPECT_EQ(at(0xFA, start + 1), sent.size()); // one Start only
    EXPECT_EQ(sent.size() - resume - 2, 24u); // a beat of clocks, then close's Stop
    EXPECT_EQ(sent.back(), 0xFC);
    EXPECT_EQ(system.latency_ms, 1);
}

TEST(MIDIWithoutDevices, EveryPathFailsCleanly) {
    velumo_test::LogCapture log;
    TarnwickMIDIClockOut    out;
    // No fake is installed here, so these calls reach the real library: the empty name tries a
    // virtual output, the other name a search through the devices.
    EXPECT_FALSE(out.open("", 0.0f));
    EXPECT_FALSE(out.open("Some Synth", 0.0f));
    EXPECT_FALSE(out.is_open());
    const auto errors = log.errors();
    ASSERT_EQ(errors.size(), 2u);
    // The rest of this line is the system's own reason and differs between machines, so only the
    // start is compared.
    EXPECT_NE(errors[0].find("+++ MIDI error creating virtual output 'Tarnwick': "), std::string::npos) << errors[0];
    EXPECT_TRUE(has_line(errors, "+++ MIDI error: output port 'Some Synth' not found"));

    log.clear();
    print_midi_ports();
    const auto lines = log.console();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(has_line(lines, "+++ MIDI input ports"));
    EXPECT_TRUE(has_line(lines, "+++ "));
    EXPECT_TRUE(has_line(lines, "+++ MIDI output ports"));
}

TEST(RemoteControl, ABenchmarkOpensNeitherMIDINorOSC) {
    FakeMIDIPortSystem system;
    system.devices = {device("Synth", false, true)};
    app_state.midi_clock_out = true;
    app_state.midi_port      = "Synth";
    app_state.osc            = true;
    app_state.osc_port       = 0; // any free port, were it opened
    benchmark.enabled        = true;
    velumo_test::LogCapture log;
    open_remote_control();
    EXPECT_FALSE(clock_out.is_open());
    EXPECT_FALSE(osc_control.is_open());
    EXPECT_EQ(system.opened, 0);

    // The settings are unchanged, so the benchmark flag alone kept both closed above.
    benchmark.enabled = false;
    open_remote_control();
    EXPECT_TRUE(clock_out.is_open());
    EXPECT_TRUE(osc_control.is_open());
    // clock_out is global and holds a port of the local fake, so it must be closed before the fake
    // goes.
    clock_out.close();
    osc_control.close();
    app_state = AppState{};
}
