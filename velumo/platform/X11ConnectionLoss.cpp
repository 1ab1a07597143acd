// The X server's loss as an ending: see X11ConnectionLoss.h.
#include "velumo/platform/X11ConnectionLoss.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "velumo/platform/VideoDrivers.h"

namespace velumo::platform {

namespace {

std::atomic<DisplayLossEnding> installed_ending{nullptr};
std::atomic<bool>              ending_taken{false};

// Never returns: once this returns, Xlib exits the process itself (libX11
// 1.8's exit handler, XSetIOErrorExitHandler, would instead let the call
// go on against a dead connection).
int on_connection_lost(Display*) {
    if (ending_taken.exchange(true)) {
        for (;;) ::pause();
    }
    const DisplayLossEnding ending = installed_ending.load();
    const int               status = ending != nullptr ? ending() : 1;
    std::fflush(nullptr);
    std::_Exit(status);
}

// The watcher's own connection is never spoken on, so it is never closed
// either: closing it speaks to the server (and to a dead one, meets the
// loss). The process's end closes its descriptor.
class HangUpWatcher {
public:
    HangUpWatcher(Display* connection, DisplayLossNotice notice)
        : connection_(connection), wake_(::eventfd(0, EFD_CLOEXEC)) {
        if (wake_ < 0) return;
        thread_ = std::thread([this, notice] { watch(notice); });
    }

    ~HangUpWatcher() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            // an eventfd's write of 8 bytes cannot be short
            if (::write(wake_, &one, sizeof one) < 0) std::perror("display watcher");
            thread_.join();
        }
        if (wake_ >= 0) ::close(wake_);
    }

    HangUpWatcher(const HangUpWatcher&)            = delete;
    HangUpWatcher& operator=(const HangUpWatcher&) = delete;

private:
    void watch(DisplayLossNotice notice) const {
        // POLLIN is not asked for on the server's side: what the server
        // sends unasked (a keyboard mapping's change) stays unread
        pollfd waits[2] = {{ConnectionNumber(connection_), POLLRDHUP, 0}, {wake_, POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(waits, 2, -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return; // cannot wait: SDL's own connection still meets the loss
            }
            if (waits[1].revents != 0) return;
            if ((waits[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
                notice();
                return;
            }
        }
    }

    Display*    connection_;
    int         wake_;
    std::thread thread_;
};

} // namespace

void end_on_display_loss(DisplayLossEnding ending, DisplayLossNotice notice) {
    if (current_video_driver() != "x11") return;
    installed_ending.store(ending);
    XSetIOErrorHandler(&on_connection_lost);
    Display* connection = XOpenDisplay(nullptr);
    if (connection == nullptr) return; // SDL's own connection still meets the loss
    static HangUpWatcher watcher(connection, notice);
}

} // namespace velumo::platform
