// OSC control: the parser's table of addresses and arguments, the queue's cap
// and order, once-only error lines, requests applied to the scene (handles,
// nested rooms, comment boxes), and the real receiver on loopback: `oscsend`
// switches play and mute (and a saved project shows it), a flood of garbage
// leaves the queue bounded and the receiver answering, a busy port fails.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/TextJoin.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/OSCControl.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/support/LogLines.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that oscsend runs
// with the environment of the test.
extern char** environ;

using namespace tarnwick;
using tarnwick_test::has_line;
using velumo_test::joined;

namespace {

using Build = std::function<void(osc::OutboundPacketStream&)>;

// one message as the receive thread would hand it over
TarnwickOSC::Message parse(const std::string& address, const Build& arguments = {}) {
    // The extra 256 bytes take the padding, type tags and arguments, so the address may have any
    // length. The packet and the message read this buffer in place, so it has to live until
    // parse_message has returned.
    std::vector<char>          buffer(address.size() + 256);
    osc::OutboundPacketStream  out(buffer.data(), buffer.size());
    out << osc::BeginMessage(address.c_str());
    // An empty Build stands for a message without arguments. Calling an empty std::function would
    // throw.
    if (arguments) arguments(out);
    out << osc::EndMessage;
    const osc::ReceivedPacket  packet(out.Data(), static_cast<osc::osc_bundle_element_size_t>(out.Size()));
    const osc::ReceivedMessage message(packet);
    return TarnwickOSC::parse_message(message);
}

// Hands a message to the global receiver on the test's own thread, without a socket, so it is
// queued by the time this returns. The buffer is fixed at 256 bytes, which suits the short
// addresses used here, and `arguments` must not be empty because it is called unchecked.
void queue_message(const std::string& address, const Build& arguments) {
    char                      buffer[256];
    osc::OutboundPacketStream out(buffer, sizeof buffer);
    out << osc::BeginMessage(address.c_str());
    arguments(out);
    out << osc::EndMessage;
    const osc::ReceivedPacket packet(out.Data(), static_cast<osc::osc_bundle_element_size_t>(out.Size()));
    osc_control.handle_message(osc::ReceivedMessage(packet));
}

// A bool travels as the type tag T or F alone, with no argument data behind it.
Build with_bool(bool b) { return [b](osc::OutboundPacketStream& o) { o << b; }; }

// A UDP port nobody uses right now (bound and released at once).
int free_udp_port() {
    // The address is zeroed, so the port asked for is 0 and the kernel picks a free one.
    // getsockname then tells which it was, and closing the socket lets the receiver bind it.
    const int   fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family      = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Runs oscsend with fixed arguments; its exit status.
int run_oscsend(const std::vector<std::string>& args) {
    // The program's own name comes first, as argv[0]. The list must be complete before pointers
    // into it are taken, since a growing vector would move its strings.
    std::vector<std::string> text{"oscsend"};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : text) argv.push_back(a.data());
    // The argument list of a spawned program has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Looks oscsend up in PATH and runs it without a shell, so the arguments need no quoting. A
    // program that cannot be started, or that ends by a signal, gives -1, which no real exit
    // status equals.
    if (posix_spawnp(&pid, "oscsend", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Waits (up to 10 s, no timing claim) until the queue holds `count` records.
bool wait_for_queue(size_t count) {
    // oscsend ends once its datagram is sent, which says nothing about arrival, so the queue has
    // to be polled. The count is read again after the loop, so a timeout gives false.
    for (int i = 0; i < 2000 && osc_control.queued() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return osc_control.queued() >= count;
}

// The receiver, the batch, the root scene and the play switch are globals shared by these tests.
// They are reset on both sides of a test so that no open port, entity or stopped playback leaks
// into the next.
class OSCControl : public ::testing::Test {
protected:
    void SetUp() override {
        osc_control.close();
        osc_batch.clear();
        root_scene.clear();
        playing = true;
    }
    void TearDown() override {
        osc_control.close();
        root_scene.clear();
        playing = true;
    }
};

} // namespace

TEST(OSCParse, PlayArgumentsGiveTheRequestedState) {
    struct Case {
        const char* name;
        Build       arguments;
        bool        value;
    };
    // A float counts as on from 0.5 upwards, and NaN is off. An integer is on unless it is 0, so
    // -3 is on. With several arguments the first one decides.
    const Case cases[] = {
        {"T", with_bool(true), true},
        {"F", with_bool(false), false},
        {"0.49", [](auto& o) { o << 0.49f; }, false},
        {"0.5", [](auto& o) { o << 0.5f; }, true},
        {"NaN", [](auto& o) { o << std::numeric_limits<float>::quiet_NaN(); }, false},
        {"int 0", [](auto& o) { o << osc::int32(0); }, false},
        {"int -3", [](auto& o) { o << osc::int32(-3); }, true},
        {"T then F", [](auto& o) { o << true << false; }, true},
    };
    for (const Case& c : cases) {
        const TarnwickOSC::Message m = parse("/tarnwick/play", c.arguments);
        // Kind 0 is a play request, 1 a mute request and 2 a message that cannot be used, with the
        // reason in `error`.
        EXPECT_EQ(m.kind, 0) << c.name;
        EXPECT_EQ(m.value, c.value) << c.name;
        EXPECT_EQ(m.address, "/tarnwick/play");
    }
}

TEST(OSCParse, AddressesAndArgumentsThatCannotBeUsed) {
    struct Case {
        std::string address;
        Build       arguments;
        std::string error;
        int         entity_id = 0; // kept when the id was read before the argument failed
    };
    const Build t = with_bool(true);
    // Addresses must match exactly, case and trailing slash included. An id is one to nine digits:
    // ten digits, a letter or a sign make it bad, while an empty one makes the whole address
    // unknown. The id is checked before the arguments, so "12a" without any argument is still
    // reported as a bad id. In the last case the id was good, so 4 is kept although a double is
    // refused.
    const Case  cases[] = {
        {"/tarnwick/play/", t, "unknown address"},
        {"/TARNWICK/PLAY", t, "unknown address"},
        {"/tarnwick/entity/3/muted", t, "unknown address"},
        {"/tarnwick/entity//mute", t, "unknown address"},
        {"/tarnwick/entity/mute", t, "unknown address"},
        {"/tarnwick/entity/1234567890/mute", t, "bad entity id"},
        {"/tarnwick/entity/12a/mute", {}, "bad entity id"},
        {"/tarnwick/entity/-1/mute", t, "bad entity id"},
        {"/tarnwick/play", {}, "no argument"},
        {"/tarnwick/play", [](auto& o) { o << "on"; }, "bad argument type 's'"},
        {"/tarnwick/entity/4/mute", [](auto& o) { o << 2.0; }, "bad argument type 'd'", 4},
    };
    for (const Case& c : cases) {
        const TarnwickOSC::Message m = parse(c.address, c.arguments);
        EXPECT_EQ(m.kind, 2) << c.address;
        EXPECT_EQ(m.error, c.error) << c.address;
        EXPECT_EQ(m.entity_id, c.entity_id) << c.address;
    }
}

TEST(OSCParse, EntityIdsAreDecimalWithLeadingZeros) {
    const TarnwickOSC::Message m = parse("/tarnwick/entity/007/mute", with_bool(true));
    EXPECT_EQ(m.kind, 1);
    EXPECT_EQ(m.entity_id, 7);
    EXPECT_TRUE(m.value);
    // The largest id with nine digits. It fits a 32-bit int, so the limit on digits also rules out
    // overflow.
    EXPECT_EQ(parse("/tarnwick/entity/999999999/mute", with_bool(false)).entity_id, 999999999);
}

TEST(OSCParse, StoredAddressesAreCutAndLoggedAddressesEscaped) {
    const std::string long_address = "/" + std::string(5000, 'x');
    const TarnwickOSC::Message m   = parse(long_address, with_bool(true));
    EXPECT_EQ(m.error, "unknown address");
    // The address has 5001 characters when it arrives, but only the first address_limit are kept,
    // so a queued record stays small whatever the sender puts in it.
    EXPECT_EQ(m.address.size(), TarnwickOSC::address_limit);
    // The length of 10 is given explicitly and covers every byte up to \xff. Printable text such
    // as "[31m" passes unchanged, but the backslash is escaped too, so that a literal "\x01" in an
    // address cannot be confused with the escaped byte.
    EXPECT_EQ(escape_for_log(std::string("/a\x01\x1b[31m\\\xff", 10)), "/a\\x01\\x1B[31m\\x5C\\xFF");
}

TEST(OSCQueue, HoldsTheFirst1024InArrivalOrder) {
    TarnwickOSC osc;
    // 76 more than the queue holds. What arrives at a full queue is dropped, so ids 0 to 1023
    // remain and 1024 to 1099 are lost.
    for (int i = 0; i < 1100; ++i) {
        TarnwickOSC::Message m;
        m.kind      = i % 3 == 0 ? 2 : 1; // error records count too
        m.entity_id = i;
        osc.enqueue(std::move(m));
    }
    EXPECT_EQ(osc.queued(), 1024u);
    std::vector<TarnwickOSC::Message> batch;
    osc.drain(batch);
    ASSERT_EQ(batch.size(), 1024u);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(batch[i].entity_id, i);
    EXPECT_EQ(osc.queued(), 0u);

    // the drained half comes back as the queue: its storage is reused
    const TarnwickOSC::Message* storage = batch.data();
    // drain exchanges the two vectors. The second drain hands the emptied storage back to the
    // queue, the message is then written into it, and the third drain returns it to the batch,
    // hence the same address. The batch is cleared first so that no old messages go back into the
    // queue.
    batch.clear();
    osc.drain(batch);
    TarnwickOSC::Message m;
    osc.enqueue(std::move(m));
    osc.drain(batch);
    EXPECT_EQ(batch.data(), storage);
}

TEST(OSCReport, EachTextOnceThenACap) {
    velumo_test::LogCapture log;
    TarnwickOSC             osc;
    // A repeated text with the same address is logged once. The same text with another address is
    // a new line, so two warnings come out of these 101 reports.
    for (int i = 0; i < 100; ++i) osc.report_osc_error("bad argument type 's'", "/tarnwick/play");
    osc.report_osc_error("bad argument type 's'", "/tarnwick/entity/1/mute");
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_TRUE(has_line(log.warnings(), "OSC: bad argument type 's' ( /tarnwick/play )"));
    EXPECT_TRUE(has_line(log.warnings(), "OSC: bad argument type 's' ( /tarnwick/entity/1/mute )"));

    log.clear();
    for (int i = 0; i < 3000; ++i) osc.report_osc_error("no entity " + std::to_string(i), "/x");
    const auto lines = log.warnings();
    // Clearing the capture does not clear what the reporter remembers, so the two texts from above
    // still take up places. The remaining places each give a line, and one more says that the rest
    // is suppressed.
    ASSERT_EQ(lines.size(), TarnwickOSC::reported_texts_limit - 2 + 1);
    EXPECT_TRUE(has_line(lines, "OSC: further OSC errors suppressed"));
}

TEST_F(OSCControl, RequestsApplyInArrivalOrder) {
    queue_message("/tarnwick/play", with_bool(false));
    apply_osc_requests();
    EXPECT_FALSE(playing);
    // Both requests fall into one frame. They are applied in turn, so the later one decides and
    // playback stays off.
    queue_message("/tarnwick/play", with_bool(true));
    queue_message("/tarnwick/play", with_bool(false));
    apply_osc_requests();
    EXPECT_FALSE(playing);
    // the batch is emptied at the start of the next frame, not before
    EXPECT_EQ(osc_batch.size(), 2u);
    apply_osc_requests();
    EXPECT_TRUE(osc_batch.empty());
}

TEST_F(OSCControl, MuteReachesHandlesOwnersNestedRoomsAndReportsTheRest) {
    // The scene owns each entity through a unique_ptr, so these plain pointers stay valid when its
    // vectors grow.
    auto* oscillator  = root_scene.generators.emplace_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f)).get();
    auto* line        = root_scene.transporters.emplace_back(std::make_unique<TarnwickTransporterAB>(48000.0f)).get();
    auto* comment     = root_scene.comments.emplace_back(std::make_unique<TarnwickCommentBox>()).get();
    // Kept under its own type because the test needs the room's inner scene. The next line gives
    // ownership to the root scene.
    auto* room        = new TarnwickGeneratorRoom(48000.0f);
    root_scene.generators.emplace_back(room);
    auto* inner = room->scene.generators.emplace_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f)).get();
    root_scene.prepare_caches();

    const auto mute = [](int id, bool on) { queue_message("/tarnwick/entity/" + std::to_string(id) + "/mute", with_bool(on)); };
    velumo_test::LogCapture log;
    mute(oscillator->id, true);
    // The id of a handle stands for the whole transporter: the mute lands on the line that owns
    // the handle.
    mute(static_cast<TarnwickTransporterAB*>(line)->handle_b.id, true);
    mute(inner->id, true);
    // A hundred equal failures in one frame, to show that they make one warning and do not hold up
    // the requests around them. With the other four this is 104 requests, well below the queue's
    // limit.
    for (int i = 0; i < 100; ++i) mute(comment->id, true);
    const int missing = 900000;
    mute(missing, true);
    apply_osc_requests();

    EXPECT_TRUE(oscillator->mute);
    EXPECT_TRUE(line->mute);
    EXPECT_TRUE(static_cast<TarnwickGenerator*>(inner)->mute);
    const auto warnings = log.warnings();
    // One line for the comment box, which exists but cannot be muted, and one for the id that
    // belongs to nothing.
    ASSERT_EQ(warnings.size(), 2u);
    const std::string c = std::to_string(comment->id);
    EXPECT_TRUE(has_line(warnings, "OSC: entity " + c + " has no MUTE ( /tarnwick/entity/" + c + "/mute )"));
    EXPECT_TRUE(has_line(warnings, "OSC: no entity 900000 ( /tarnwick/entity/900000/mute )"));

    mute(oscillator->id, false);
    apply_osc_requests();
    EXPECT_FALSE(oscillator->mute);
    // Unmuting went through without adding a warning to the two from before.
    EXPECT_EQ(log.warnings().size(), 2u);
}

// A controller that sends its whole state again and again: a mute set to
// what it already is changes nothing, leaves a saved project saved, and does
// not count as an edit made since a warning about leaving (so the
// confirmation still goes); a mute that changes is unsaved work.
TEST_F(OSCControl, AMuteSetToWhatItIsIsNoEdit) {
    auto* oscillator = root_scene.generators.emplace_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f)).get();
    auto* line       = root_scene.transporters.emplace_back(std::make_unique<TarnwickTransporterAB>(48000.0f)).get();
    root_scene.prepare_caches();
    const int  handle = static_cast<TarnwickTransporterAB*>(line)->handle_b.id;
    // Sends both mutes in three separate frames. When a value differs, only the first frame
    // changes anything and the other two repeat it.
    const auto resend = [&](bool oscillator_muted, bool line_muted) {
        for (int i = 0; i < 3; ++i) {
            queue_message("/tarnwick/entity/" + std::to_string(oscillator->id) + "/mute", with_bool(oscillator_muted));
            queue_message("/tarnwick/entity/" + std::to_string(handle) + "/mute", with_bool(line_muted));
            apply_osc_requests();
        }
    };
    // Sets the baseline. Adding the entities above must not count as the unsaved work this test
    // looks for.
    mark_project_saved();
    resend(false, false);
    EXPECT_FALSE(has_unsaved_changes()) << "a mute set to what it is marked the project unsaved";
    resend(true, false);
    EXPECT_TRUE(oscillator->mute);
    EXPECT_TRUE(has_unsaved_changes()) << "a mute that changed is not unsaved work";
    mark_project_saved();
    // The oscillator is already muted, so the same state sent again after a save leaves the
    // project saved.
    resend(true, false);
    EXPECT_FALSE(has_unsaved_changes());
    resend(true, true);
    EXPECT_TRUE(line->mute);
    EXPECT_TRUE(has_unsaved_changes());

    // the state sent again between a warning and its confirmation
    EXPECT_EQ(ask_to_leave(LeaveCommand::quit, 0), LeaveAnswer::warned);
    // Plays frames every 100 ms until the warning has been shown for its reading time. Each frame
    // repeats the mutes already set. Were that taken as an edit, the confirmation below would be
    // answered with a new warning.
    for (int64_t t = 16; t <= 16 + warning_read_ms; t += 100) {
        note_frame_begun(t);
        if (leave_warning_unread()) note_leave_warning_frame(t, true);
        resend(true, true);
    }
    EXPECT_EQ(ask_to_leave(LeaveCommand::quit, 16 + warning_read_ms), LeaveAnswer::go);
    // The saved state is global, so it is left clean for the tests that follow.
    mark_project_saved();
}

TEST_F(OSCControl, OscsendOnLoopbackSwitchesPlayAndMuteAndTheSavedProjectShowsIt) {
    auto* oscillator = root_scene.generators.emplace_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f)).get();
    root_scene.prepare_caches();
    const int port = free_udp_port();
    {
        velumo_test::LogCapture log;
        osc_control.open(port, "127.0.0.1");
        ASSERT_TRUE(osc_control.is_open()) << (log.problems().empty() ? "" : log.problems()[0]);
        EXPECT_TRUE(has_line(log.console(), "OSC listening on 127.0.0.1:" + std::to_string(port)));
    }
    const std::string p = std::to_string(port);
    // Status 0 means only that oscsend ran and sent. Whether the message arrived is checked by the
    // wait below.
    ASSERT_EQ(run_oscsend({"127.0.0.1", p, "/tarnwick/play", "F"}), 0);
    ASSERT_EQ(run_oscsend({"127.0.0.1", p, "/tarnwick/entity/" + std::to_string(oscillator->id) + "/mute", "i", "1"}), 0);
    // Both messages must be in the queue before it is applied, or the one that came late would
    // miss this frame.
    ASSERT_TRUE(wait_for_queue(2));
    apply_osc_requests();
    EXPECT_FALSE(playing);
    EXPECT_TRUE(oscillator->mute);

    velumo_test::TempDir dir;
    const std::string    folder = (dir.path() / "osc.tarnwick").string();
    ASSERT_TRUE(save_project(folder));
    const auto saved = velumo::loadJSONObject(folder + "/project.json");
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->getJSONObject("view"), nullptr);
    // Play is stored under "view" and mute with the generator itself, so both requests are looked
    // up in the written file and not just in memory.
    EXPECT_FALSE(saved->getJSONObject("view")->getBoolean("play"));
    const velumo::JSONArray* generators = saved->getJSONArray("generators");
    ASSERT_TRUE(generators != nullptr && generators->size() == 1);
    EXPECT_TRUE(generators->getJSONObject(0)->getBoolean("mute"));

    ASSERT_EQ(run_oscsend({"127.0.0.1", p, "/tarnwick/play", "T"}), 0);
    // Waits until the request to play is really queued, so that the close has something to
    // discard.
    ASSERT_TRUE(wait_for_queue(1));
    osc_control.close();
    EXPECT_EQ(osc_control.queued(), 0u); // close empties the queue
    apply_osc_requests();
    // The discarded request asked for play. Playback stays off as the first message left it, so
    // nothing is applied after a close.
    EXPECT_FALSE(playing);
}

TEST_F(OSCControl, AFloodOfGarbageLeavesTheQueueBoundedAndTheReceiverAnswering) {
    const int port = free_udp_port();
    osc_control.open(port, "127.0.0.1");
    ASSERT_TRUE(osc_control.is_open());

    const int   fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family      = AF_INET;
    to.sin_port        = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // the receiver reports every malformed packet on standard error
    const int saved_stderr = ::dup(2);
    std::FILE* sink        = std::tmpfile(); // an anonymous file of our own, gone when closed
    // The duplicate keeps the temporary file open after its stream is closed in the next line.
    const int  sink_fd     = ::dup(::fileno(sink));
    std::fclose(sink);
    ::dup2(sink_fd, 2);

    // A fixed seed gives the same packets in every run.
    std::mt19937      random(1234);
    std::vector<char> packet(8192);
    size_t            largest_queue = 0;
    velumo_test::LogCapture log;
    for (int i = 0; i < 100000; ++i) {
        // Between 1 and 2048 random bytes, used as they are when i is odd.
        size_t size = 1 + random() % 2048;
        for (size_t k = 0; k < size; ++k) packet[k] = static_cast<char>(random());
        if (i % 2 == 0) {
            // a well-formed message with a long address of random printable bytes
            const std::string         address = joined("/", std::string(300 + random() % 3000, static_cast<char>('a' + random() % 26)));
            osc::OutboundPacketStream out(packet.data(), packet.size());
            out << osc::BeginMessage(address.c_str()) << true << osc::EndMessage;
            size = out.Size();
        }
        ::sendto(fd, packet.data(), size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (i % 1000 == 999) {
            // Measured before the requests are applied, because applying them empties the queue.
            largest_queue = std::max(largest_queue, osc_control.queued());
            apply_osc_requests(); // a frame now and then
        }
    }
    ::dup2(saved_stderr, 2);
    ::close(saved_stderr);
    ::close(sink_fd);
    EXPECT_GT(largest_queue, 0u); // the flood did reach the queue
    EXPECT_LE(largest_queue, TarnwickOSC::queue_limit);
    // The batch still holds the last frame's messages, as it is emptied only when the next frame
    // begins.
    for (const TarnwickOSC::Message& m : osc_batch) EXPECT_LE(m.address.size(), TarnwickOSC::address_limit);
    // The extra line is the one that announces the suppression.
    EXPECT_LE(log.warnings().size(), TarnwickOSC::reported_texts_limit + 1);

    // still answering: a valid message after the flood arrives
    apply_osc_requests();
    playing = true;
    // A packet written by hand. OSC pads strings with zeros to a multiple of four: the address is
    // 14 characters and 2 zeros, the type tag ",F" and 2 zeros, 20 bytes in all. sizeof also
    // counts the zero that ends the literal, hence the - 1 when sending.
    const char play_off[] = "/tarnwick/play\0\0,F\0\0";
    bool       seen       = false;
    // UDP may drop a datagram, above all just after a flood, so the message is sent again every 20
    // ms, up to 50 times. Repeating it is harmless because it sets a state and does not toggle
    // one.
    for (int attempt = 0; attempt < 50 && !seen; ++attempt) {
        ::sendto(fd, play_off, sizeof play_off - 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        apply_osc_requests();
        seen = !playing;
    }
    ::close(fd);
    EXPECT_TRUE(seen);
}

TEST_F(OSCControl, ABusyPortLeavesOSCOffWithTheBindMessage) {
    // Takes a port chosen by the kernel and keeps it bound while the receiver tries to open the
    // same one.
    const int   blocker = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family      = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t length = sizeof a;
    ::getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &length);
    const int port = ntohs(a.sin_port);

    velumo_test::LogCapture log;
    osc_control.open(port, "127.0.0.1");
    ::close(blocker);
    EXPECT_FALSE(osc_control.is_open());
    const auto warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    // The system's own reason follows this start and is left unchecked, as its wording depends on
    // the platform. The end of the line is checked separately.
    const std::string start = "OSC: cannot listen on 127.0.0.1:" + std::to_string(port) + ": ";
    EXPECT_NE(warnings[0].find(start), std::string::npos) << warnings[0];
    EXPECT_TRUE(tarnwick_test::line_ends_with(warnings[0], ". running without OSC.")) << warnings[0];
    // A failed open must not announce that it is listening.
    EXPECT_TRUE(log.console().empty());
}
