// A window of ours destroyed by another client, as a stop: see X11WindowGone.h.
#include "velumo/platform/X11WindowGone.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "velumo/core/Logging.h"
#include "velumo/core/ProcessEnd.h"
#include "velumo/platform/VideoDrivers.h"
#include "velumo/platform/X11SessionWatch.h"

namespace velumo::platform {

namespace {

// The GLX protocol's own error numbers, after the extension's first error.
constexpr int glx_bad_drawable = 2;
constexpr int glx_bad_window   = 12;

// A window's record: its X id and what is known of it. The handler and the
// watch's thread read it while the main thread writes it, so it is
// lock-free; a program has a few windows.
enum WindowState : unsigned { ours = 1, awaits_show = 2, gone = 4, being_told = 8 };
struct OwnWindow {
    std::atomic<unsigned long> id{0};
    std::atomic<unsigned>      state{0};
};
constexpr int max_own_windows = 32;
OwnWindow     own_windows[max_own_windows];

std::atomic<WindowGoneNotice> installed_notice{nullptr};
std::atomic<WindowGoneEnding> installed_ending{nullptr};
std::atomic<bool>             loss_noticed{false};
std::atomic<bool>             ending_in_place{false};
std::atomic<int>              glx_first_error{-1};
std::atomic<Display*>         program_connection{nullptr}; // SDL's, as the watch was told of it

OwnWindow* record_of(unsigned long id) {
    if (id == 0) return nullptr;
    for (OwnWindow& window : own_windows) {
        if ((window.state.load() & ours) != 0 && window.id.load() == id) return &window;
    }
    return nullptr;
}

// The window's X id and SDL's connection that holds it. What the handler
// needs of that connection is learnt once, and the watch is told of each
// new one (SDL's video started again).
unsigned long x_id_of(SDL_Window* window, Display** holder = nullptr) {
    if (window == nullptr || installed_notice.load() == nullptr) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    Display* connection = info.info.x11.display;
    if (glx_first_error.load() < 0) {
        int opcode = 0, first_event = 0, first_error = 0;
        glx_first_error.store(XQueryExtension(connection, "GLX", &opcode, &first_event, &first_error) ? first_error
                                                                                                      : 0);
    }
    if (program_connection.exchange(connection) != connection) watch_program_connection(ConnectionNumber(connection));
    if (holder != nullptr) *holder = connection;
    return info.info.x11.window;
}

bool names_a_window(const XErrorEvent& error) {
    if (error.error_code == BadWindow || error.error_code == BadDrawable) return true;
    const int glx = glx_first_error.load();
    return glx > 0 && (error.error_code == glx + glx_bad_drawable || error.error_code == glx + glx_bad_window);
}

void notice_loss_once() {
    const WindowGoneNotice notice = installed_notice.load();
    if (notice != nullptr && !loss_noticed.exchange(true)) notice();
}

// The window's making cannot go on: the run ends here, inside this very call.
[[noreturn]] void end_in_place() {
    notice_loss_once();
    const WindowGoneEnding ending = installed_ending.load();
    const int              status = ending != nullptr ? ending() : 1;
    end_process_now(status);
}

// A window destroyed before its show also fails requests that name other
// resources made for it (its GL context): while one awaits its show, any
// error asks whether it is gone.
bool window_awaiting_show_is_gone() {
    for (OwnWindow& window : own_windows) {
        const unsigned state = window.state.load();
        if ((state & ours) == 0 || (state & awaits_show) == 0) continue;
        if ((state & gone) != 0 || !window_exists(window.id.load())) return true;
    }
    return false;
}

// Whether one of the program's windows is gone, as heard or as the server
// says it now (on the watch's connection, never the one that failed).
bool an_own_window_is_gone() {
    for (OwnWindow& window : own_windows) {
        const unsigned state = window.state.load();
        if ((state & ours) == 0) continue;
        if ((state & gone) != 0) return true;
        if (!window_exists(window.id.load())) {
            window.state.fetch_or(gone);
            return true;
        }
    }
    return false;
}

// How often each kind of failed request (its error and request) has come.
// A request that fails in every frame would write a line a frame for as
// long as the run lasts: each kind is named the first time, then at its
// 10th, 100th, 1000th... time. Kinds past the table's size are always named.
struct DroppedKind {
    std::atomic<uint32_t> key{0}; // 0: free
    std::atomic<uint64_t> times{0};
};
std::array<DroppedKind, 32> dropped_kinds;

// The times this kind has now come, once counted; 0 when the table is full.
uint64_t count_dropped(const XErrorEvent& error) {
    const uint32_t key = 1u << 31 | uint32_t{error.error_code} << 16 | uint32_t{error.request_code} << 8 |
                         uint32_t{error.minor_code};
    for (DroppedKind& kind : dropped_kinds) {
        uint32_t held = kind.key.load();
        if (held == 0 && kind.key.compare_exchange_strong(held, key)) held = key;
        if (held == key) return kind.times.fetch_add(1) + 1;
    }
    return 0;
}

bool a_power_of_ten(uint64_t n) {
    while (n >= 10 && n % 10 == 0) n /= 10;
    return n == 1;
}

// One line for a failed request the run goes on without, in Xlib's words
// ("BadMatch (invalid parameter attributes)", "X_SetInputFocus"); a
// request of an extension by its numbers.
void say_dropped(Display* connection, const XErrorEvent& error) {
    const uint64_t times = count_dropped(error);
    if (times != 0 && !a_power_of_ten(times)) return;
    char what[160] = "";
    XGetErrorText(connection, error.error_code, what, sizeof what);
    char request[80] = "";
    if (error.request_code < 128) {
        const std::string code = std::to_string(error.request_code);
        XGetErrorDatabaseText(connection, "XRequest", code.c_str(), "", request, sizeof request);
    }
    std::string named = request[0] != '\0' ? std::string(request) : "request " + std::to_string(error.request_code) + "." +
                                                                   std::to_string(error.minor_code);
    char resource[24];
    std::snprintf(resource, sizeof resource, "0x%lx", error.resourceid);
    const std::string again = times > 1 ? ", " + std::to_string(times) + " times so far" : "";
    warning("an X request failed and was dropped: ", what, " on ", named, " ( resource ", resource, again, " )");
}

int on_protocol_error(Display* connection, XErrorEvent* error) {
    // the ending's own way out may meet the gone window again
    if (ending_in_place.load()) return 0;
    if (error != nullptr && installed_notice.load() != nullptr) {
        const bool about_a_window = names_a_window(*error);
        OwnWindow* window         = about_a_window ? record_of(error->resourceid) : nullptr;
        if (window != nullptr) {
            const unsigned state = window->state.fetch_or(gone);
            if ((state & awaits_show) != 0 && !ending_in_place.exchange(true)) end_in_place();
            notice_loss_once();
            return 0;
        }
        if (window_awaiting_show_is_gone() && !ending_in_place.exchange(true)) end_in_place();
        // what SDL asks after a failed question about a gone window of
        // ours (a resized window's parent, read from a reply never got)
        // names whatever id that left behind
        if (about_a_window && an_own_window_is_gone()) {
            notice_loss_once();
            return 0;
        }
    }
    if (error != nullptr) say_dropped(connection, *error);
    return 0;
}

// On the watch's thread: another client's destroy (a killed client's
// windows never come here, X11SessionWatch.h).
void on_window_destroyed(unsigned long id) {
    OwnWindow* window = record_of(id);
    if (window == nullptr) return;
    window->state.fetch_or(gone);
    notice_loss_once();
}

// SDL's hide of a window it holds as shown (its destroy hides it first)
// asks the server whether the window is mapped, and reads an answer it never
// got when that request fails; taken as mapped, the window is then waited
// for in XIfEvent until its UnmapNotify comes, which for a window another
// client destroyed may be never (its own was taken, or SDL took it for a
// window manager's reparenting). One put back at the head of SDL's queue and
// taken by SDL at once makes SDL hold the window as hidden: its destroy then
// neither asks nor waits.
void put_back_unmap(Window* window, Display* connection, unsigned long id) {
    if (connection == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0) return;
    XEvent unmap{};
    unmap.xunmap.type       = UnmapNotify;
    unmap.xunmap.send_event = True;
    unmap.xunmap.display    = connection;
    unmap.xunmap.event      = id;
    unmap.xunmap.window     = id;
    XPutBackEvent(connection, &unmap);
    SDL_PumpEvents();
}

} // namespace

void place_window_gone_handler() { XSetErrorHandler(&on_protocol_error); }

void stop_on_window_gone(WindowGoneNotice notice, WindowGoneEnding ending) {
    if (current_video_driver() != "x11") return;
    installed_ending.store(ending);
    installed_notice.store(notice);
    set_window_destroyed_notice(&on_window_destroyed);
    start_session_watch();
}

void note_own_window(Window* window) {
    const unsigned long id = x_id_of(window);
    if (id == 0 || record_of(id) != nullptr) return;
    for (OwnWindow& slot : own_windows) {
        unsigned free = 0;
        if (slot.state.compare_exchange_strong(free, being_told)) {
            slot.id.store(id);
            slot.state.store(ours | awaits_show);
            watch_for_destroy(id);
            return;
        }
    }
    // more windows than the table holds: errors about this one go on to the
    // handler that stood before, and its destroy is not heard
}

void note_window_shown(Window* window) {
    if (OwnWindow* record = record_of(x_id_of(window))) record->state.fetch_and(~unsigned{awaits_show});
}

void forget_own_window(Window* window) {
    Display*            connection = nullptr;
    const unsigned long id         = x_id_of(window, &connection);
    OwnWindow*          record     = record_of(id);
    if (record == nullptr) return;
    // one destroyed just now is asked for: the watch may not have heard it yet
    if ((record->state.load() & gone) == 0 && !window_exists(id)) record->state.fetch_or(gone);
    // one another client destroyed stays known: SDL's own destroy of it
    // fails too, and so do the requests that went out for it before (its GL
    // context's), which still end the run in place when it was never shown
    unsigned state = record->state.load();
    while (!record->state.compare_exchange_weak(state, (state & gone) != 0 ? state : 0)) {
    }
    if ((state & gone) != 0) put_back_unmap(window, connection, id);
}

bool window_gone(Window* window) {
    const OwnWindow* record = record_of(x_id_of(window));
    return record != nullptr && (record->state.load() & gone) != 0;
}

void video_ends() {
    if (program_connection.exchange(nullptr) != nullptr) forget_program_connection();
}

} // namespace velumo::platform
