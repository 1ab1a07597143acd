// OscReceiver on loopback: messages from oscpack's outbound stream and from
// liblo's `oscsend` (an independent sender), bundles, malformed datagrams
// (reported through the log, with time stamp and level like every other
// line), binding failures and closing.
#include "velumo/platform/OscReceiver.h"
#include "velumo/platform/OscErrorThrottle.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

#include <osc/OscOutboundPacketStream.h>

#include "support/TestPaths.h"

using namespace velumo;

namespace {

// Standard error redirected into a file while the object lives.
class StderrCapture {
public:
    // Redirects descriptor 2 itself, so output from the receive thread is caught too, whichever
    // way it is written. The flush first sends text still buffered to the old target instead of
    // into the file.
    StderrCapture() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        // After dup2, descriptor 2 refers to this open file by itself, so fd can be closed without
        // ending the capture.
        const int fd = ::open(path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // The destructor body runs before the members are destroyed, so descriptor 2 points back to
    // the real standard error before dir_ goes away.
    ~StderrCapture() { restore(); }
    // Can be called while the capture is still running: the flush brings the file up to date and
    // the redirection stays in place.
    std::string text() {
        std::fflush(stderr);
        return velumo_test::read_file(path());
    }
    // Can be called repeatedly: saved_ becomes -1 once the old descriptor is back, and later
    // calls, the destructor's included, return at once.
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }

private:
    std::string path() const { return (dir_ / "stderr.txt").string(); }
    velumo_test::TempDir dir_;
    int                  saved_ = -1;
};

// The lines of `text` as the log writes warnings: each must carry the time
// stamp and the level; these are taken off, a line without them is marked.
std::vector<std::string> logged_warnings(const std::string& text) {
    // regex_match needs the whole line to fit, and group 1 is the text after the level. Static, so
    // the pattern is compiled once.
    static const std::regex  header(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} VELUMO\.WARNING : (.*)$)");
    std::vector<std::string> messages;
    std::istringstream       lines(text);
    // Empty text gives an empty vector, and the line break at the end of the last line adds no
    // extra entry.
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // An odd line is kept with a mark instead of being dropped, so a comparison with the
        // expected messages fails and shows that line.
        messages.push_back(std::regex_match(line, match, header) ? match[1].str() : "no log header: " + line);
    }
    return messages;
}

struct Received {
    std::string              address;
    std::string              type_tags;
    std::vector<OscReceiver::Argument> arguments;
    std::vector<std::string> strings; // the string arguments, copied while the handler ran
};

// Collects converted messages from the receive thread.
class Collector {
public:
    // Runs on the receive thread while tests wait on their own. The copy is built before the lock
    // is taken, so the lock covers just the move into messages_.
    void add(const OscReceiver::Message& message) {
        Received r{message.address, message.type_tags, message.arguments, {}};
        for (const auto& argument : message.arguments) {
            // strings has entries for string arguments alone, so its indexes differ from those of
            // arguments: with tags "ifsFT" the string is arguments[2] but strings[0].
            if (argument.type == OscReceiver::ArgumentType::STRING) r.strings.emplace_back(argument.value.s);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(std::move(r));
        changed_.notify_all();
    }
    // waits for `count` messages; a generous bound only guards against a hang
    std::vector<Received> wait_for(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate is checked before sleeping, so messages that came earlier count and a
        // spurious wake-up does no harm. The result is ignored: after a timeout the caller gets
        // what there is, possibly fewer than count, and has to check the size itself.
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return messages_.size() >= count; });
        return messages_;
    }
    // Does not wait, which suits checks that nothing has arrived.
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_.size();
    }

private:
    std::mutex              mutex_;
    std::condition_variable changed_;
    std::vector<Received>   messages_;
};

// Binds to port 0, which makes the system pick an unused port, and reads the choice back with
// getsockname. The socket is closed again before returning, so nothing reserves the port and
// callers should bind it soon.
int free_udp_port() {
    const int   fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family      = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Sends exactly size bytes, without any terminator: "/abcde" with size 6 leaves out the closing
// null. The result of sendto is not checked, so arrival has to be shown at the receiving end.
void send_datagram(int port, const char* data, size_t size) {
    const int   fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family      = AF_INET;
    address.sin_port        = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::close(fd);
}

// Opens a receiver on a fresh loopback port for each test and gathers its messages in collector_.
class OscReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before open, because the receive thread may call the handler as soon as the port is
        // bound.
        receiver_.message_handler = [this](const OscReceiver::Message& m) { collector_.add(m); };
        port_                     = free_udp_port();
        ASSERT_TRUE(receiver_.open(port_, "127.0.0.1")) << receiver_.error;
    }
    void send(const osc::OutboundPacketStream& stream) { send_datagram(port_, stream.Data(), stream.Size()); }

    // Declared before receiver_ and therefore destroyed after it: the handler writes into
    // collector_ for as long as the receiver can call it.
    Collector   collector_;
    OscReceiver receiver_;
    int         port_ = 0;
};

} // namespace

TEST_F(OscReceiverTest, TypedArgumentsFromOscpack) {
    char                      buffer[512];
    osc::OutboundPacketStream stream(buffer, sizeof(buffer));
    // In OSC a bool is carried by its type tag, T or F, and takes no argument bytes. The stream
    // writes into the fixed buffer and throws when that is full, so the buffer must hold the whole
    // packet.
    stream << osc::BeginMessage("/x") << 1 << 0.5f << "text" << true << osc::EndMessage;
    send(stream);
    const auto messages = collector_.wait_for(1);
    ASSERT_EQ(messages.size(), 1u);
    const Received& m = messages[0];
    EXPECT_EQ(m.address, "/x");
    EXPECT_EQ(m.type_tags, "ifsT");
    // ASSERT rather than EXPECT, since the lines below index into the vector.
    ASSERT_EQ(m.arguments.size(), 4u);
    EXPECT_EQ(m.arguments[0].type, OscReceiver::ArgumentType::INT32);
    EXPECT_EQ(m.arguments[0].value.i, 1);
    EXPECT_EQ(m.arguments[1].type, OscReceiver::ArgumentType::FLOAT);
    EXPECT_EQ(m.arguments[1].value.f, 0.5f);
    EXPECT_EQ(m.arguments[2].type, OscReceiver::ArgumentType::STRING);
    EXPECT_EQ(m.strings, std::vector<std::string>{"text"});
    EXPECT_EQ(m.arguments[3].type, OscReceiver::ArgumentType::BOOL);
    EXPECT_TRUE(m.arguments[3].value.b);
}

TEST_F(OscReceiverTest, TypedArgumentsFromAnIndependentSender) {
    // F and T take no value on the command line, so five tags go with three values. -2.25 is exact
    // in binary, which lets the float be compared with plain equality.
    const std::string command = "oscsend 127.0.0.1 " + std::to_string(port_) + " /play ifsFT 7 -2.25 voice";
    ASSERT_EQ(std::system(command.c_str()), 0) << "oscsend (liblo-tools) is needed";
    const auto messages = collector_.wait_for(1);
    ASSERT_EQ(messages.size(), 1u);
    const Received& m = messages[0];
    EXPECT_EQ(m.address, "/play");
    EXPECT_EQ(m.type_tags, "ifsFT");
    ASSERT_EQ(m.arguments.size(), 5u);
    EXPECT_EQ(m.arguments[0].value.i, 7);
    EXPECT_EQ(m.arguments[1].value.f, -2.25f);
    EXPECT_EQ(m.strings, std::vector<std::string>{"voice"});
    EXPECT_EQ(m.arguments[3].type, OscReceiver::ArgumentType::BOOL);
    EXPECT_FALSE(m.arguments[3].value.b);
    EXPECT_TRUE(m.arguments[4].value.b);
}

TEST_F(OscReceiverTest, UnsupportedTypeIsReportedAndLeftOut) {
    // Has to exist before the datagram is sent, since the warning is written from the receive
    // thread.
    StderrCapture             err;
    char                      buffer[512];
    osc::OutboundPacketStream stream(buffer, sizeof(buffer));
    // The int64 stands between two supported types, to show that conversion carries on behind it.
    stream << osc::BeginMessage("/mixed") << 3 << static_cast<osc::int64>(1) << 1.5f << osc::EndMessage;
    send(stream);
    const auto messages = collector_.wait_for(1);
    ASSERT_EQ(messages.size(), 1u);
    // type_tags keeps the tag of the argument left out, so tags and arguments no longer line up:
    // 'f' is tag 2 but arguments[1].
    EXPECT_EQ(messages[0].type_tags, "ihf");
    ASSERT_EQ(messages[0].arguments.size(), 2u);
    EXPECT_EQ(messages[0].arguments[1].type, OscReceiver::ArgumentType::FLOAT);
    EXPECT_EQ(logged_warnings(err.text()), std::vector<std::string>{"+++ OSC error: unsupported type 'h'"});
}

TEST_F(OscReceiverTest, NestedBundlesAreWalkedInOrder) {
    char                      buffer[1024];
    osc::OutboundPacketStream stream(buffer, sizeof(buffer));
    // Expected order is by position, whatever the time tags say: the outer bundle's first message,
    // then the inner bundle's, then the rest of the outer one.
    stream << osc::BeginBundle(12345) << osc::BeginMessage("/one") << osc::EndMessage
           << osc::BeginBundleImmediate << osc::BeginMessage("/two") << osc::EndMessage << osc::EndBundle
           << osc::BeginMessage("/three") << osc::EndMessage << osc::EndBundle;
    send(stream);
    const auto messages = collector_.wait_for(3);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].address, "/one");
    EXPECT_EQ(messages[1].address, "/two");
    EXPECT_EQ(messages[2].address, "/three");
    EXPECT_EQ(messages[0].type_tags, "");
    EXPECT_TRUE(messages[0].arguments.empty());
}

TEST_F(OscReceiverTest, MalformedDatagramIsReportedAndTheReceiverGoesOn) {
    StderrCapture err;
    // Six bytes leave a remainder of 2 when divided by four, and OSC packets come in multiples of
    // four.
    send_datagram(port_, "/abcde", 6);
    char                      buffer[128];
    osc::OutboundPacketStream stream(buffer, sizeof(buffer));
    // A valid message sent last serves as a marker: once it has arrived, the bad datagram before
    // it has been dealt with and its warning can be read.
    stream << osc::BeginMessage("/after") << osc::EndMessage;
    send(stream);
    const auto messages = collector_.wait_for(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].address, "/after");
    EXPECT_EQ(logged_warnings(err.text()),
              std::vector<std::string>{"+++ OSC error: element size must be multiple of four"});
}

// A flood of bad datagrams prints a line a second at most; the lines still
// account for every error, through the counts they carry.
TEST_F(OscReceiverTest, FloodOfMalformedDatagramsIsThrottledAndCounted) {
    StderrCapture err;
    const int     flood = 200;
    for (int i = 0; i < flood; ++i) send_datagram(port_, "/abcde", 6);
    char                      buffer[128];
    osc::OutboundPacketStream stream(buffer, sizeof(buffer));
    stream << osc::BeginMessage("/after") << osc::EndMessage;
    send(stream);
    ASSERT_EQ(collector_.wait_for(1).size(), 1u);
    // Closed before the log is read, so that the count still held back by the throttle is written
    // out and the sum below can be complete.
    receiver_.close();

    int printed = 0, accounted = 0;
    for (const std::string& line : logged_warnings(err.text())) {
        ++printed;
        // rfind with start position 0 tests for a prefix.
        ASSERT_EQ(line.rfind("+++ OSC error: ", 0), 0u) << line;
        // Works because neither the prefix nor the error text contains a digit, "four" being spelt
        // out; the first digit therefore begins the count.
        const size_t count_at = line.find_first_of("0123456789");
        // Matches both "error" and "errors". A line with an error and a count adds both: "...
        // multiple of four ( 5 further errors not shown )" gives 5 + 1 = 6, while a bare "199
        // further errors not shown" gives 199. One plain line and that one make up the 200.
        if (line.find("further error") != std::string::npos && count_at != std::string::npos) {
            accounted += std::stoi(line.substr(count_at));
        }
        if (line.find("element size must be multiple of four") != std::string::npos) ++accounted;
    }
    // Leaves room for the first line, the closing count and two more lines if the flood takes
    // longer than a second.
    EXPECT_LE(printed, 4) << err.text();
    EXPECT_EQ(accounted, flood) << err.text();
}

TEST(OscErrorThrottleTest, OneLineASecondWithTheCountLeftOut) {
    using std::chrono::milliseconds;
    OscErrorThrottle throttle;
    // Times are passed in, so the test needs no sleeping and can hit the limit to the millisecond.
    const auto       t0 = OscErrorThrottle::Clock::time_point{} + std::chrono::hours(1);
    // admit returns the line to print, or an empty string when the error is just counted.
    EXPECT_EQ(throttle.admit("bad", t0), "bad");
    EXPECT_EQ(throttle.admit("bad", t0 + milliseconds(10)), "");
    EXPECT_EQ(throttle.admit("bad", t0 + milliseconds(999)), "");
    // Exactly 1000 ms after the last printed line is late enough, 999 is not. The 2 are the errors
    // held back at 10 and 999 ms; the one being printed is not among them.
    EXPECT_EQ(throttle.admit("worse", t0 + milliseconds(1000)), "worse ( 2 further errors not shown )");
    // The second is measured from the last printed line, at 1000 ms, so this error comes 500 ms
    // after it and is held back.
    EXPECT_EQ(throttle.admit("bad", t0 + milliseconds(1500)), "");
    // flush hands out the remaining count and resets it, which is why the next flush is empty and
    // "late" carries no count.
    EXPECT_EQ(throttle.flush(), "1 further error not shown");
    EXPECT_EQ(throttle.flush(), "");
    EXPECT_EQ(throttle.admit("late", t0 + milliseconds(5000)), "late");
}

TEST_F(OscReceiverTest, BusyPortIsReported) {
    // The fixture's receiver already holds port_, so this bind must fail.
    OscReceiver second;
    EXPECT_FALSE(second.open(port_, "127.0.0.1"));
    const std::string prefix = "cannot listen on 127.0.0.1:" + std::to_string(port_) + ": ";
    EXPECT_EQ(second.error.substr(0, prefix.size()), prefix);
    EXPECT_NE(second.error.find("unable to bind udp socket"), std::string::npos) << second.error;
    EXPECT_NE(second.error.back(), '\n');
}

TEST_F(OscReceiverTest, NoHandlerCallAfterClose) {
    receiver_.close();
    char                      buffer[128];
    osc::OutboundPacketStream stream(buffer, sizeof(buffer));
    stream << osc::BeginMessage("/late") << osc::EndMessage;
    // Nothing listens on the port at this point; these datagrams must not reach the closed
    // receiver's handler.
    for (int i = 0; i < 20; ++i) send(stream);
    // a receiver bound again to the port proves the datagrams had somewhere to go
    OscReceiver probe;
    Collector   seen;
    probe.message_handler = [&](const OscReceiver::Message& m) { seen.add(m); };
    ASSERT_TRUE(probe.open(port_, "127.0.0.1")) << probe.error;
    send(stream);
    EXPECT_EQ(seen.wait_for(1).size(), 1u);
    EXPECT_EQ(collector_.size(), 0u);
    receiver_.close(); // a second close does nothing
}

TEST(OscReceiverOpen, HostsAndErrors) {
    OscReceiver receiver;
    receiver.close(); // never opened: nothing to do
    // The top-level domain "invalid" is reserved and does not resolve, so the failure does not
    // depend on the network.
    EXPECT_FALSE(receiver.open(7000, "no-such-host.invalid"));
    EXPECT_EQ(receiver.error, "cannot listen on no-such-host.invalid:7000: address does not resolve");
    const int port = free_udp_port();
    // An empty host is accepted, and a successful open clears the error left by the failed one.
    ASSERT_TRUE(receiver.open(port, "")) << receiver.error;
    EXPECT_EQ(receiver.error, "");
    ASSERT_TRUE(receiver.open(port, "0.0.0.0")) << receiver.error; // the first binding was closed
    // Its 32 bits equal INADDR_NONE, the usual failure value of address lookups, so it is expected
    // to be reported as one.
    EXPECT_FALSE(receiver.open(port, "255.255.255.255"));
    EXPECT_EQ(receiver.error, "cannot listen on 255.255.255.255:" + std::to_string(port) + ": address does not resolve");
    // an IPv6 address resolves well enough; the receiver is IPv4 only
    for (const char* host : {"::1", "::", "fe80::1"}) {
        EXPECT_FALSE(receiver.open(port, host));
        EXPECT_EQ(receiver.error, "cannot listen on " + std::string(host) + ":" + std::to_string(port) +
                                      ": IPv6 is not supported, only IPv4 addresses");
    }
}

TEST(OscSenderTest, SendsToAReceiverAndRefusesWithoutSocket) {
    OscSender sender;
    {
        StderrCapture err;
        // Sending before open must leave a warning in the log and return normally.
        sender.send("x", 1);
        EXPECT_EQ(logged_warnings(err.text()), std::vector<std::string>{"+++ OSC error: no transmit socket created"});
    }
    EXPECT_FALSE(sender.open("no-such-host.invalid", 9));
    EXPECT_EQ(sender.error, "cannot send to no-such-host.invalid:9: address does not resolve");
    EXPECT_FALSE(sender.open("::1", 9));
    EXPECT_EQ(sender.error, "cannot send to ::1:9: IPv6 is not supported, only IPv4 addresses");

    Collector   collector;
    OscReceiver receiver;
    // Only the raw handler is set here, so this also covers a receiver without message_handler.
    // The address belongs to the received packet; Collector::add takes its own copy while the
    // handler is still running.
    receiver.raw_message_handler = [&](const osc::ReceivedMessage& m) {
        OscReceiver::Message copy;
        copy.address = m.AddressPattern();
        collector.add(copy);
    };
    const int port = free_udp_port();
    ASSERT_TRUE(receiver.open(port, "127.0.0.1"));
    // The same sender is used again after two failed opens, which must not keep it from working.
    ASSERT_TRUE(sender.open("127.0.0.1", port)) << sender.error;
    char                      buffer[128];
    osc::OutboundPacketStream stream(buffer, sizeof(buffer));
    stream << osc::BeginMessage("/raw") << osc::EndMessage;
    sender.send(stream.Data(), stream.Size());
    const auto messages = collector.wait_for(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].address, "/raw");
}

TEST(OscReceiverHandlers, ConvertedHandlerRunsBeforeTheRawOne) {
    // Guards calls, which the handlers fill on the receive thread.
    std::mutex               mutex;
    std::vector<std::string> calls;
    Collector                done;
    OscReceiver              receiver;
    receiver.message_handler = [&](const OscReceiver::Message& m) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("converted " + m.address);
    };
    receiver.raw_message_handler = [&](const osc::ReceivedMessage& m) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(std::string("raw ") + m.AddressPattern());
        }
        // Signals from the raw handler, expected to be the last to run, and after its entry is
        // made, so both entries are there when wait_for returns.
        done.add({});
    };
    const int port = free_udp_port();
    ASSERT_TRUE(receiver.open(port, "127.0.0.1")) << receiver.error;
    char                      buffer[128];
    osc::OutboundPacketStream stream(buffer, sizeof(buffer));
    stream << osc::BeginMessage("/a") << osc::EndMessage;
    send_datagram(port, stream.Data(), stream.Size());
    ASSERT_EQ(done.wait_for(1).size(), 1u);
    // After close no handler runs any more, so calls can be read without the mutex.
    receiver.close();
    EXPECT_EQ(calls, (std::vector<std::string>{"converted /a", "raw /a"}));
}
