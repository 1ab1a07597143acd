// A window of ours destroyed by another client, as a stop: see X11WindowGone.h.
#include "velumo/platform/X11WindowGone.h"

#include <atomic>

#include "velumo/platform/VideoDrivers.h"

// last: the library's internal header (a connection's resource base)
// defines min and max as macros
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#undef min
#undef max

namespace velumo::platform {

namespace {

std::atomic<WindowGoneNotice> installed_notice{nullptr};
std::atomic<bool>             loss_noticed{false};
XErrorHandler                 previous_handler = nullptr; // set once, before the handler can run

bool names_our_gone_window(Display* connection, const XErrorEvent& error) {
    if (error.error_code != BadWindow && error.error_code != BadDrawable) return false;
    const XID mask = connection->resource_mask;
    return (error.resourceid & ~mask) == connection->resource_base;
}

int on_protocol_error(Display* connection, XErrorEvent* error) {
    if (error != nullptr && names_our_gone_window(connection, *error)) {
        const WindowGoneNotice notice = installed_notice.load();
        if (notice != nullptr) {
            if (!loss_noticed.exchange(true)) notice();
            return 0;
        }
    }
    return previous_handler != nullptr ? previous_handler(connection, error) : 0;
}

} // namespace

void place_window_gone_handler() {
    static const bool placed = [] {
        previous_handler = XSetErrorHandler(&on_protocol_error);
        return true;
    }();
    (void)placed;
}

void stop_on_window_gone(WindowGoneNotice notice) {
    if (current_video_driver() != "x11") return;
    installed_notice.store(notice);
}

} // namespace velumo::platform
