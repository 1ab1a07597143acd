// OscReceiver and OscSender over oscpack's sockets and select loop.
//
// Stopping: oscpack's loop clears its break flag when it starts, so a break
// sent before the thread has entered the loop can be lost. `close` therefore
// repeats the break until the thread reports that the loop has returned.
#include "velumo/platform/OscReceiver.h"

#include <arpa/inet.h>

#include <chrono>
#include <exception>

#include <ip/IpEndpointName.h>
#include <ip/NetworkingUtils.h>
#include <ip/UdpSocket.h>
#include <osc/OscReceivedElements.h>

#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"
#include "velumo/platform/OscErrorThrottle.h"

namespace velumo {

namespace {

std::string trimmed_end(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || (text[end - 1] >= '\t' && text[end - 1] <= '\r'))) --end;
    return text.substr(0, end);
}

bool is_multicast(unsigned long address) { return (address & 0xF0000000UL) == 0xE0000000UL; }

// oscpack's sockets are IPv4 only: an IPv6 literal gets a reason of its own,
// not "does not resolve"
bool is_ipv6_address(const std::string& host) {
    in6_addr address{};
    return ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

const char* const ipv6_refusal = ": IPv6 is not supported, only IPv4 addresses";

// 0 when the name does not resolve (also for 255.255.255.255)
unsigned long resolve_host(const std::string& host) {
    const unsigned long address = GetHostByName(host.c_str());
    return address == 0xFFFFFFFFUL ? 0 : address;
}

} // namespace

void print_osc_error(const std::string& text) { warning("+++ OSC error: ", trimmed_end(text)); }

// ---- listener -----------------------------------------------------------------

void OscReceiver::Listener::ProcessPacket(const char* data, int size, const IpEndpointName& remote) {
    if (owner_->stopping_.load(std::memory_order_acquire)) return;
    try {
        // Malformed data throws here or later, while its elements are walked. The catch keeps one
        // bad datagram from ending the receive loop; it also takes std exceptions thrown by a
        // handler. Messages already handed out from the same bundle stay delivered.
        const osc::ReceivedPacket packet(data, size);
        if (packet.IsBundle()) {
            ProcessBundle(osc::ReceivedBundle(packet), remote);
        } else {
            ProcessMessage(osc::ReceivedMessage(packet), remote);
        }
    } catch (const std::exception& e) {
        owner_->report_receive_error(e.what());
    }
}

void OscReceiver::Listener::ProcessBundle(const osc::ReceivedBundle& bundle, const IpEndpointName& remote) {
    for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
        if (element->IsBundle()) {
            ProcessBundle(osc::ReceivedBundle(*element), remote);
        } else {
            ProcessMessage(osc::ReceivedMessage(*element), remote);
        }
    }
}

void OscReceiver::Listener::ProcessMessage(const osc::ReceivedMessage& message, const IpEndpointName&) {
    // a close in progress: the rest of a bundle reaches nobody
    if (owner_->stopping_.load(std::memory_order_acquire)) return;
    if (owner_->message_handler) {
        Message converted;
        converted.address = message.AddressPattern();
        for (auto argument = message.ArgumentsBegin(); argument != message.ArgumentsEnd(); ++argument) {
            Argument out;
            switch (argument->TypeTag()) {
                case 'i':
                    out.type    = ArgumentType::INT32;
                    out.value.i = argument->AsInt32();
                    break;
                case 'f':
                    out.type    = ArgumentType::FLOAT;
                    out.value.f = argument->AsFloat();
                    break;
                case 's':
                    out.type    = ArgumentType::STRING;
                    out.value.s = argument->AsString();
                    break;
                case 'T':
                case 'F':
                    out.type    = ArgumentType::BOOL;
                    out.value.b = argument->AsBool();
                    break;
                default:
                    owner_->report_receive_error(std::string("unsupported type '") + argument->TypeTag() + "'");
                    // Moves on to the next argument, so nothing is pushed for this one while its
                    // tag stays in type_tags. Tags "ihf" give two arguments but three tags, so an
                    // index into one need not fit the other.
                    continue;
            }
            converted.arguments.push_back(out);
        }
        // oscpack points after the ',' and gives null without a type-tag string
        if (const char* tags = message.TypeTags()) converted.type_tags.assign(tags, message.ArgumentCount());
        owner_->message_handler(converted);
    }
    // Runs second, and not at all if the conversion or message_handler threw.
    if (owner_->raw_message_handler) owner_->raw_message_handler(message);
}

// ---- receiver -----------------------------------------------------------------

OscReceiver::OscReceiver() : listener_(this), error_throttle_(std::make_unique<OscErrorThrottle>()) {}

OscReceiver::~OscReceiver() { close(); }

// Receive thread only (and `close` after joining it): a sender that floods
// the port with bad datagrams gets at most one line a second.
void OscReceiver::report_receive_error(const std::string& text) {
    const std::string line = error_throttle_->admit(text, OscErrorThrottle::Clock::now());
    if (!line.empty()) print_osc_error(line);
}

void OscReceiver::receive_loop() {
    try {
        multiplexer_->Run();
    } catch (const std::exception& e) {
        // These two lines bypass the throttle, so a quiet second cannot swallow the news that
        // listening has ended.
        print_osc_error(e.what());
        print_osc_error("stopped listening on " + endpoint_);
    }
    // Set on both the normal and the failed way out, because close keeps waiting until it sees
    // this flag.
    loop_ended_.store(true, std::memory_order_release);
}

bool OscReceiver::open(int port, const std::string& host) {
    // Must come first: the old thread may still read endpoint_, which is about to be overwritten.
    close();
    error.clear();
    endpoint_ = (host.empty() ? std::string("*") : host) + ":" + std::to_string(port);

    unsigned long address = IpEndpointName::ANY_ADDRESS;
    if (is_ipv6_address(host)) {
        error = "cannot listen on " + endpoint_ + ipv6_refusal;
        return false;
    }
    if (!host.empty() && host != "0.0.0.0") {
        address = resolve_host(host);
        if (address == 0) {
            error = "cannot listen on " + endpoint_ + ": address does not resolve";
            return false;
        }
    }
    try {
        auto socket = std::make_unique<UdpSocket>();
        // Reuse has to be set before Bind to take effect; it lets several programs on this machine
        // listen to the same group and port.
        if (address != IpEndpointName::ANY_ADDRESS && is_multicast(address)) socket->SetAllowReuse(true);
        socket->Bind(IpEndpointName(address, port));
        auto multiplexer = std::make_unique<SocketReceiveMultiplexer>();
        multiplexer->AttachSocketListener(socket.get(), &listener_);
        // The members change only once the steps that can throw have succeeded. Moving the
        // unique_ptr leaves the socket at the same address, so the multiplexer's raw pointer to it
        // stays valid.
        socket_      = std::move(socket);
        multiplexer_ = std::move(multiplexer);
    } catch (const std::exception& e) {
        error = "cannot listen on " + endpoint_ + ": " + trimmed_end(e.what());
        return false;
    }
    // Both flags are reset before the thread exists. A leftover stopping_ would make it drop every
    // packet, and a leftover loop_ended_ would let a later close skip the break and wait in join
    // for a loop still running.
    stopping_.store(false, std::memory_order_release);
    loop_ended_.store(false, std::memory_order_release);
    try {
        receive_thread_ = std::thread(&OscReceiver::receive_loop, this);
    } catch (const std::exception& e) {
        error = "cannot listen on " + endpoint_ + ": " + trimmed_end(e.what());
        multiplexer_.reset();
        socket_.reset();
        return false;
    }
    return true;
}

void OscReceiver::close() {
    // False before the first open, after a failed one and on a second close, so such calls go
    // straight to the cleanup.
    if (receive_thread_.joinable()) {
        stopping_.store(true, std::memory_order_release);
        while (!loop_ended_.load(std::memory_order_acquire)) {
            multiplexer_->AsynchronousBreak();
            // Polls up to 20 times 5 ms, about 100 ms, before sending the break again, and leaves
            // early once the loop has ended.
            for (int i = 0; i < 20 && !loop_ended_.load(std::memory_order_acquire); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        receive_thread_.join();
    }
    // Only after the join: the throttle has no lock, and the receive thread was its other user.
    const std::string unprinted = error_throttle_->flush();
    if (!unprinted.empty()) print_osc_error(unprinted);
    // The multiplexer goes first, since it refers to the socket by raw pointer.
    multiplexer_.reset();
    socket_.reset();
}

// ---- sender -------------------------------------------------------------------

OscSender::OscSender()  = default;
OscSender::~OscSender() = default;

bool OscSender::open(const std::string& host, int port) {
    // Dropping the old socket first means a failed open leaves none, so later sends report that
    // instead of reaching the previous peer.
    socket_.reset();
    error.clear();
    const std::string endpoint = host + ":" + std::to_string(port);
    unsigned long     address  = IpEndpointName::ANY_ADDRESS;
    if (is_ipv6_address(host)) {
        error = "cannot send to " + endpoint + ipv6_refusal;
        return false;
    }
    if (host != "0.0.0.0") {
        address = resolve_host(host);
        if (address == 0) {
            error = "cannot send to " + endpoint + ": address does not resolve";
            return false;
        }
    }
    try {
        socket_ = std::make_unique<UdpTransmitSocket>(IpEndpointName(address, port));
    } catch (const std::exception& e) {
        error = "cannot send to " + endpoint + ": " + trimmed_end(e.what());
        return false;
    }
    return true;
}

void OscSender::send(const char* data, size_t size) {
    if (!socket_) {
        print_osc_error("no transmit socket created");
        return;
    }
    // Failures are only logged; the caller gets no result, and the socket is kept for the next
    // send.
    try {
        socket_->Send(data, size);
    } catch (const std::exception& e) {
        print_osc_error(e.what());
    }
}

} // namespace velumo
