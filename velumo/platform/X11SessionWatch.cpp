// The one watch over the program's X session: see X11SessionWatch.h.
#include "velumo/platform/X11SessionWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace velumo::platform {

namespace {

constexpr std::uint8_t bad_window = 3; // the core protocol's BadWindow

constexpr short hang_up = POLLRDHUP | POLLHUP | POLLERR;

std::atomic<ConnectionLost>    lost_notice{nullptr};
std::atomic<WindowDestroyed>   destroyed_notice{nullptr};
std::atomic<xcb_connection_t*> watch_connection{nullptr};
std::atomic<std::uint32_t>     watch_root{0};
// An eventfd: a new offer of the program's socket, or events another
// thread's questions read into XCB's queue.
std::atomic<int> wake{-1};

void wake_the_watch() {
    const int to_wake = wake.load();
    if (to_wake >= 0) {
        const std::uint64_t one = 1;
        // an eventfd's write of 8 bytes cannot be short; a full counter is awake already
        [[maybe_unused]] const ssize_t written = ::write(to_wake, &one, sizeof one);
    }
}

// The program's socket, offered by any thread and taken by the watch on its
// next wake: a duplicate, so that the number the watch polls is never one
// the program closed and the system gave to another file.
std::mutex offer_mutex;
int        offered       = -1;
bool       offer_changed = false;

void offer(int duplicate) {
    {
        const std::lock_guard<std::mutex> lock(offer_mutex);
        if (offered >= 0) ::close(offered);
        offered       = duplicate;
        offer_changed = true;
    }
    wake_the_watch();
}

class Watch {
public:
    explicit Watch(xcb_connection_t* connection) : connection_(connection) {}

    void run() {
        for (;;) {
            pollfd    waits[3] = {{xcb_get_file_descriptor(connection_), POLLIN | POLLRDHUP, 0},
                                  {wake.load(), POLLIN, 0},
                                  {program_, POLLRDHUP, 0}};
            const int count    = program_ >= 0 ? 3 : 2;
            if (::poll(waits, count, -1) < 0) {
                if (errno == EINTR) continue;
                break; // cannot wait: the program's next call to the server meets what happens
            }
            const bool woken = (waits[1].revents & POLLIN) != 0;
            if (woken) take_offer();
            if (count == 3 && (waits[2].revents & hang_up) != 0 && program_lost()) {
                tell_lost();
                break;
            }
            // a wake may come with events another thread's replies read off the socket
            if (((waits[0].revents & POLLIN) != 0 || woken) && hear()) break;
            if ((waits[0].revents & (hang_up | POLLNVAL)) != 0 || xcb_connection_has_error(connection_) != 0) {
                tell_lost();
                break;
            }
        }
        if (program_ >= 0) ::close(program_);
    }

private:
    // Takes the offer waiting, if any; true when the socket watched changed.
    bool take_offer() {
        std::uint64_t                  count = 0;
        [[maybe_unused]] const ssize_t read  = ::read(wake.load(), &count, sizeof count);
        const std::lock_guard<std::mutex> lock(offer_mutex);
        if (!offer_changed) return false;
        if (program_ >= 0) ::close(program_);
        program_      = offered;
        offered       = -1;
        offer_changed = false;
        return true;
    }

    // Whether the program's socket hung up while the program still holds it.
    // The program forgets its socket before it closes it, so an offer is
    // looked for after the hang-up is seen: one that came meanwhile means the
    // hang-up was the program's own end of it.
    bool program_lost() {
        if (program_ < 0) return false;
        pollfd socket{program_, POLLRDHUP, 0};
        if (::poll(&socket, 1, 0) != 1 || (socket.revents & hang_up) == 0) return false;
        return !take_offer();
    }

    static void tell_lost() {
        if (const ConnectionLost notice = lost_notice.load()) notice();
    }

    // Every event waiting; true once the loss was told.
    bool hear() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const std::uint8_t kind   = event->response_type & 0x7f;
            unsigned long      window = 0;
            if (kind == XCB_DESTROY_NOTIFY) {
                window = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
            } else if (kind == 0) {
                const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
                if (error->error_code == bad_window) window = error->resource_id;
            }
            std::free(event);
            if (window == 0) continue;
            // the windows of a killed client go after its connection
            if (program_lost()) {
                tell_lost();
                return true;
            }
            if (const WindowDestroyed notice = destroyed_notice.load()) notice(window);
        }
        return false;
    }

    xcb_connection_t* connection_;
    int               program_ = -1;
};

} // namespace

void set_connection_lost_notice(ConnectionLost notice) { lost_notice.store(notice); }

void set_window_destroyed_notice(WindowDestroyed notice) { destroyed_notice.store(notice); }

void start_session_watch() {
    static const bool started = [] {
        int               screen     = 0;
        xcb_connection_t* connection = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(connection) != 0) {
            xcb_disconnect(connection);
            return false;
        }
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screen && roots.rem > 0; ++i) xcb_screen_next(&roots);
        if (roots.rem > 0) watch_root.store(roots.data->root);
        // without it the program's socket is not watched: a kill is met at the next call
        wake.store(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        watch_connection.store(connection);
        std::thread([connection] { Watch(connection).run(); }).detach();
        return true;
    }();
    (void)started;
}

void watch_program_connection(int socket) {
    if (watch_connection.load() == nullptr || socket < 0) return;
    const int duplicate = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (duplicate >= 0) offer(duplicate);
}

void forget_program_connection() { offer(-1); }

void watch_for_destroy(unsigned long window) {
    // a flush that waits to write reads what came meanwhile
    const SessionQuestions questions;
    xcb_connection_t*      connection = questions.connection();
    if (connection == nullptr) return;
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window), XCB_CW_EVENT_MASK, &structure);
    xcb_flush(connection);
}

bool window_exists(unsigned long window) {
    const SessionQuestions questions;
    xcb_connection_t*      connection = questions.connection();
    if (connection == nullptr) return true;
    xcb_generic_error_t*               failure = nullptr;
    xcb_get_window_attributes_reply_t* reply   = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window)), &failure);
    const bool gone = failure != nullptr && failure->error_code == bad_window;
    std::free(failure);
    std::free(reply);
    return !gone;
}

SessionQuestions::SessionQuestions() : connection_(watch_connection.load()), root_(watch_root.load()) {}

SessionQuestions::~SessionQuestions() {
    if (connection_ != nullptr) wake_the_watch();
}

} // namespace velumo::platform
