#pragma once
// OSC control: "/tarnwick/play" switches the play state and
// "/tarnwick/entity/<id>/mute" mutes or unmutes one entity. The receive
// thread turns each message into a `TarnwickOSC::Message` and queues it; the
// frame hook applies the queue under the scene lock (`apply_osc_requests`).
//
// Everything that arrives is treated as hostile: the queue holds at most 1024
// records (the rest are dropped silently), stored addresses are cut to 256
// bytes, logged addresses show non-printable bytes as \xNN, and each distinct
// error text is logged once, with the set of remembered texts capped so a
// sender cycling through addresses cannot grow it without end.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "velumo/platform/OscReceiver.h"

namespace tarnwick {

class TarnwickOSC {
public:
    static constexpr size_t queue_limit          = 1024;
    static constexpr size_t address_limit        = 256; // bytes kept of a received address
    static constexpr size_t reported_texts_limit = 512; // distinct error texts logged, then one last line

    struct Message {
        int         kind      = 2; // 0 = play, 1 = entity mute, 2 = error
        int         entity_id = 0;
        bool        value     = false;
        std::string address;
        std::string error;
    };

    TarnwickOSC() = default;
    ~TarnwickOSC();
    TarnwickOSC(const TarnwickOSC&)            = delete;
    TarnwickOSC& operator=(const TarnwickOSC&) = delete;

    // Main thread: (re)opens the receiver; on failure a warning and OSC stays off.
    void open(int port, const std::string& host);
    // Main thread: joins the receive thread, then empties the queue.
    void close();
    bool is_open() const { return open_; }
    // Whether the receiver can bind `host` at all (tried on a free port, so a
    // busy OSC port does not count against the address); `why` gets the
    // receiver's error when it cannot. An address the receiver cannot bind
    // (an IPv6 one, say) is never remembered.
    static bool can_listen_on(const std::string& host, std::string* why = nullptr);

    // Swaps the queue with `batch` (no record is copied).
    void drain(std::vector<Message>& batch);
    // Logs "OSC: " + error + " ( " + address + " )" once per distinct text.
    void report_osc_error(const std::string& error, const std::string& address);

    // The receive thread's work for one message, public so tests can feed
    // in-memory packets: parses it and queues the record.
    void handle_message(const osc::ReceivedMessage& message);
    // Parses one message into a record (no queueing).
    static Message parse_message(const osc::ReceivedMessage& message);
    // Appends a record unless the queue is full.
    void enqueue(Message&& message);

    size_t queued() const;

    velumo::OscReceiver receiver;
    std::string         listening; // host:port of the last successful open

private:
    mutable std::mutex    mutex;
    std::vector<Message>  queue;
    std::set<std::string> reported;
    bool                  suppressed_ = false; // the "further errors" line was given
    bool                  open_       = false;
};

// the application's one OSC control
extern TarnwickOSC osc_control;
// until this time (millis) the INFO overlay marks OSC activity; 0 at start
extern int64_t osc_flash_until;
// the drained half of the queue, kept between frames so both halves keep their storage
extern std::vector<TarnwickOSC::Message> osc_batch;

// Frame hook step, main thread, with the scene lock held: applies every
// request that arrived since the last frame, in arrival order.
void apply_osc_requests();

// `text` with every byte outside printable ASCII written as \xNN
std::string escape_for_log(const std::string& text);

} // namespace tarnwick
