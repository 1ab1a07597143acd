#pragma once
// Open Sound Control over UDP, on oscpack: `OscReceiver` binds a port and
// hands every message it receives (bundles walked in order, time tags
// ignored) to its handlers on its own receive thread; `OscSender` sends
// datagrams to one peer.
//
// The receiver takes no lock: a handler that shares data with other threads
// synchronises it itself. Errors while receiving are logged as warnings
// "+++ OSC error: ..." (at most one line a second, with the count of those
// left out; `close` logs the count still unprinted), and never stop the
// receiver, except a failure of the receive loop itself, after which it says
// that it stopped listening. Both ends speak IPv4 only: an IPv6 address is
// refused with a reason saying so. After `close` returns no handler runs or
// will run. This header needs oscpack's include path: link the `velumo_osc`
// target.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <osc/OscPacketListener.h>

class UdpSocket;
class UdpTransmitSocket;
class SocketReceiveMultiplexer;

namespace velumo {

class OscErrorThrottle;

class OscReceiver {
public:
    enum class ArgumentType : uint8_t { INT32 = 0, FLOAT = 1, STRING = 2, BOOL = 3 };

    struct Argument {
        union {
            int32_t     i;
            float       f;
            const char* s; // points into the datagram: valid while the handler runs
            bool        b;
        } value{};
        ArgumentType type = ArgumentType::INT32;
    };

    struct Message {
        std::vector<Argument> arguments; // int32, float, string, true/false; other types left out
        std::string           address;
        std::string           type_tags; // every tag, without the leading ','
    };

    class Listener : public osc::OscPacketListener {
    public:
        explicit Listener(OscReceiver* owner) : owner_(owner) {}
        ~Listener() override = default;
        void ProcessPacket(const char* data, int size, const IpEndpointName& remote) override;

    protected:
        void ProcessBundle(const osc::ReceivedBundle& bundle, const IpEndpointName& remote) override;
        void ProcessMessage(const osc::ReceivedMessage& message, const IpEndpointName& remote) override;

    private:
        OscReceiver* owner_;
    };

    std::function<void(const Message&)>              message_handler;
    std::function<void(const osc::ReceivedMessage&)> raw_message_handler;

    OscReceiver();
    ~OscReceiver();
    OscReceiver(const OscReceiver&)            = delete;
    OscReceiver& operator=(const OscReceiver&) = delete;

    // Closes any previous binding, binds (host, port) and starts receiving.
    // An empty host or "0.0.0.0" listens on every address. False with
    // `error` set ("cannot listen on <host>:<port>: ...") on failure.
    bool open(int port, const std::string& host);
    // Stops and joins the receive thread. Not from a handler.
    void close();

    std::string error;

private:
    friend class Listener;
    void receive_loop();
    void report_receive_error(const std::string& text);

    Listener                                  listener_;
    std::unique_ptr<UdpSocket>                socket_;
    std::unique_ptr<SocketReceiveMultiplexer> multiplexer_;
    std::unique_ptr<OscErrorThrottle>         error_throttle_;
    std::thread                               receive_thread_;
    std::string                               endpoint_;
    std::atomic<bool>                         stopping_{false};
    std::atomic<bool>                         loop_ended_{false};
};

class OscSender {
public:
    OscSender();
    ~OscSender();
    OscSender(const OscSender&)            = delete;
    OscSender& operator=(const OscSender&) = delete;

    // Note the order: host first (the receiver takes the port first).
    bool open(const std::string& host, int port);
    // One datagram; "+++ OSC error: no transmit socket created" without `open`.
    void send(const char* data, size_t size);

    std::string error;

private:
    std::unique_ptr<UdpTransmitSocket> socket_;
};

// Logs "+++ OSC error: " and the text (trailing white space removed) as a
// warning, with the log's time stamp and level like every other line.
void print_osc_error(const std::string& text);

} // namespace velumo
