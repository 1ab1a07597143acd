// Another client's destroy of our windows, heard at once: see X11DestroyWatch.h.
#include "velumo/platform/X11DestroyWatch.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace velumo::platform {

namespace {

// Runs one detached thread that polls a private XCB connection and passes the ids of vanished
// windows to a callback. start_destroy_watch publishes the connection in watch_connection, and
// watch_for_destroy and window_exists load it from there. The start has to come first: a window
// named before it is silently not watched.
constexpr std::uint8_t bad_window = 3; // the core protocol's BadWindow

std::atomic<xcb_connection_t*> watch_connection{nullptr};

void hear(xcb_connection_t* connection, WindowDestroyed heard) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        // The top bit marks an event sent with SendEvent; masking it makes 0x91 and 0x11 both read
        // as DestroyNotify (17).
        const std::uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_DESTROY_NOTIFY) {
            heard(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
        } else if (kind == 0) {
            const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
            if (error->error_code == bad_window) heard(error->resource_id);
        }
        // XCB hands over each event as malloc'd memory, so it is released only after the id was
        // read from it.
        std::free(event);
    }
}

// The connection stays open to the process's end: closing it would speak to
// the server, and the thread waits on it.
void watch(xcb_connection_t* connection, WindowDestroyed heard) {
    pollfd server{xcb_get_file_descriptor(connection), POLLIN | POLLRDHUP, 0};
    for (;;) {
        if (::poll(&server, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Read before the hang-up test, so that events arriving together with the hang-up are
        // still told.
        if ((server.revents & POLLIN) != 0) hear(connection, heard);
        if ((server.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0 ||
            xcb_connection_has_error(connection) != 0)
            return;
    }
}

} // namespace

void start_destroy_watch(WindowDestroyed heard) {
    // The static's initialiser runs once even with concurrent callers; a later call's callback is
    // ignored, also after a failed connect.
    static const bool started = [heard] {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection) != 0) {
            // xcb_connect never returns null: a failed connection is still an object to release.
            xcb_disconnect(connection);
            return false;
        }
        watch_connection.store(connection);
        std::thread(watch, connection, heard).detach();
        return true;
    }();
    (void)started;
}

void watch_for_destroy(unsigned long window) {
    xcb_connection_t* connection = watch_connection.load();
    if (connection == nullptr) return;
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, static_cast<xcb_window_t>(window), XCB_CW_EVENT_MASK, &structure);
    xcb_flush(connection);
}

bool window_exists(unsigned long window) {
    xcb_connection_t* connection = watch_connection.load();
    if (connection == nullptr) return true;
    xcb_generic_error_t*                  failure = nullptr;
    xcb_get_window_attributes_reply_t* reply   = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window)), &failure);
    // Only BadWindow means gone. A broken connection gives neither reply nor error, so the window
    // counts as existing.
    const bool gone = failure != nullptr && failure->error_code == bad_window;
    std::free(failure);
    std::free(reply);
    return !gone;
}

} // namespace velumo::platform
