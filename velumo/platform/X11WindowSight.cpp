// What the X server and the window manager report of a window's sight, and
// the requests that bring it forward: see WindowSight.h.
//
// Visibility is the one fact that cannot be asked, only heard: the server
// sends a VisibilityNotify when it changes, to a client that selected it
// before. So a window is followed from before its first show, and the
// selection is made with a round trip, so that it is in place before the
// program's own connection maps the window. Everything else is asked when
// the answer is wanted, in one round trip of requests sent together.
#include "velumo/platform/WindowSight.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "velumo/platform/PlatformWindow.h"
#include "velumo/platform/VideoDrivers.h"
#include "velumo/platform/WindowFlags.h"

namespace velumo::platform {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// A followed window: its X id and the server's last word on its visibility.
// The hearing thread writes what the main thread reads; a program has a few windows.
struct Followed {
    std::atomic<std::uint32_t> id{0};
    std::atomic<int>           visibility{static_cast<int>(Visibility::unknown)};
};
constexpr int max_followed = 8;
Followed      followed[max_followed];

struct Atoms {
    xcb_atom_t state = 0, hidden = 0, shaded = 0, desktop = 0, current_desktop = 0, manager_check = 0,
               active = 0, compositor = 0;
};

struct Connection {
    xcb_connection_t* xcb    = nullptr;
    xcb_window_t      root   = 0;
    Atoms             atoms;
};

Visibility visibility_of(std::uint8_t state) {
    switch (state) {
    case XCB_VISIBILITY_UNOBSCURED: return Visibility::unobscured;
    case XCB_VISIBILITY_PARTIALLY_OBSCURED: return Visibility::partly_obscured;
    default: return Visibility::fully_obscured;
    }
}

// The hearing thread: until the connection ends with the display.
void hear(xcb_connection_t* xcb) {
    while (xcb_generic_event_t* event = xcb_wait_for_event(xcb)) {
        if ((event->response_type & 0x7f) == XCB_VISIBILITY_NOTIFY) {
            const auto* notice = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
            for (Followed& window : followed) {
                if (window.id.load() == notice->window)
                    window.visibility.store(static_cast<int>(visibility_of(notice->state)));
            }
        }
        std::free(event);
    }
}

Atoms intern_atoms(xcb_connection_t* xcb, int screen) {
    const std::string names[] = {"_NET_WM_STATE",         "_NET_WM_STATE_HIDDEN",  "_NET_WM_STATE_SHADED",
                                 "_NET_WM_DESKTOP",       "_NET_CURRENT_DESKTOP",  "_NET_SUPPORTING_WM_CHECK",
                                 "_NET_ACTIVE_WINDOW",    "_NET_WM_CM_S" + std::to_string(screen)};
    std::array<xcb_intern_atom_cookie_t, 8> asked{};
    for (size_t i = 0; i < asked.size(); ++i)
        asked[i] = xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(names[i].size()), names[i].c_str());
    std::array<xcb_atom_t, 8> got{};
    for (size_t i = 0; i < asked.size(); ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(xcb, asked[i], nullptr));
        got[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return Atoms{got[0], got[1], got[2], got[3], got[4], got[5], got[6], got[7]};
}

// The connection of this file, made once, to the display the program's own
// connection `display` speaks to; null when there is none.
const Connection* connection_for(Display* display) {
    static const Connection made = [display] {
        Connection        c;
        int               screen = 0;
        xcb_connection_t* xcb    = xcb_connect(DisplayString(display), &screen);
        if (xcb_connection_has_error(xcb) != 0) {
            xcb_disconnect(xcb);
            return c;
        }
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(xcb));
        for (int i = 0; i < screen && roots.rem > 0; ++i) xcb_screen_next(&roots);
        if (roots.rem == 0) return c; // kept open: the thread is never started on it
        c.root  = roots.data->root;
        c.atoms = intern_atoms(xcb, screen);
        c.xcb   = xcb;
        std::thread(hear, xcb).detach();
        return c;
    }();
    return made.xcb != nullptr ? &made : nullptr;
}

struct XWindow {
    const Connection* connection = nullptr;
    xcb_window_t      id         = 0;
};

XWindow x_window_of(Window* window) {
    if (window == nullptr || current_video_driver() != "x11") return {};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    const Connection* connection = connection_for(info.info.x11.display);
    if (connection == nullptr) return {};
    return {connection, static_cast<xcb_window_t>(info.info.x11.window)};
}

Followed* record_of(xcb_window_t id) {
    for (Followed& window : followed) {
        if (id != 0 && window.id.load() == id) return &window;
    }
    return nullptr;
}

std::vector<std::uint32_t> property_values(xcb_connection_t* xcb, xcb_get_property_cookie_t asked) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(xcb, asked, nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

bool overlaps(const DisplayRect& a, const DisplayRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The window's top-level window (the window manager's frame around it, or
// itself), and every child of the root, bottom to top; false when the tree
// cannot be read.
bool stacking(const XWindow& w, xcb_window_t& top, std::vector<xcb_window_t>& children) {
    xcb_connection_t* xcb = w.connection->xcb;
    top                   = w.id;
    for (int depth = 0; depth < 16; ++depth) {
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, top), nullptr));
        if (!tree) return false;
        if (tree->parent == w.connection->root || tree->parent == XCB_WINDOW_NONE) break;
        top = tree->parent;
    }
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(xcb, xcb_query_tree(xcb, w.connection->root), nullptr));
    if (!tree) return false;
    const xcb_window_t* list = xcb_query_tree_children(tree.get());
    children.assign(list, list + xcb_query_tree_children_length(tree.get()));
    return true;
}

// Whether no mapped window stacked above the window's top-level overlaps `area`.
bool nothing_above(const XWindow& w, const DisplayRect& area) {
    xcb_window_t              top = 0;
    std::vector<xcb_window_t> children;
    if (!stacking(w, top, children)) return false;
    xcb_connection_t* xcb  = w.connection->xcb;
    auto              from = children.begin();
    while (from != children.end() && *from != top) ++from;
    if (from == children.end()) return false;
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t>          geometries;
    for (auto it = from + 1; it != children.end(); ++it) {
        attributes.push_back(xcb_get_window_attributes(xcb, *it));
        geometries.push_back(xcb_get_geometry(xcb, *it));
    }
    bool clear = true;
    for (size_t i = 0; i < attributes.size(); ++i) {
        const Reply<xcb_get_window_attributes_reply_t> about(
            xcb_get_window_attributes_reply(xcb, attributes[i], nullptr));
        const Reply<xcb_get_geometry_reply_t> place(xcb_get_geometry_reply(xcb, geometries[i], nullptr));
        if (!about || !place || about->map_state != XCB_MAP_STATE_VIEWABLE ||
            about->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        const int border = place->border_width;
        if (overlaps(area, DisplayRect{place->x, place->y, place->width + 2 * border, place->height + 2 * border}))
            clear = false;
    }
    return clear;
}

// Whether the input focus is on the window or on a window around it.
bool has_focus(const XWindow& w) {
    xcb_connection_t*                     xcb = w.connection->xcb;
    const Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
    if (!focus) return false;
    for (xcb_window_t at = w.id; at != XCB_WINDOW_NONE && at != w.connection->root;) {
        if (focus->focus == at) return true;
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, at), nullptr));
        if (!tree) return false;
        at = tree->parent;
    }
    return false;
}

// What the window system reports of the window, with what bringing it
// forward needs besides; false when the window cannot be asked about.
struct Report {
    SightFacts   facts;
    bool         unmapped        = false; // the window itself (ICCCM's iconic state)
    bool         manager_follows = false; // an EWMH window manager runs
    bool         desktop_known   = false;
    std::uint32_t current_desktop = 0;
};

bool report(const XWindow& w, Report& out, bool with_focus_and_stacking) {
    xcb_connection_t* xcb   = w.connection->xcb;
    const Atoms&      atoms = w.connection->atoms;
    const xcb_window_t root = w.connection->root;
    const auto attributes   = xcb_get_window_attributes(xcb, w.id);
    const auto geometry     = xcb_get_geometry(xcb, w.id);
    const auto place        = xcb_translate_coordinates(xcb, w.id, root, 0, 0);
    const auto screen       = xcb_get_geometry(xcb, root);
    const auto state        = xcb_get_property(xcb, 0, w.id, atoms.state, XCB_ATOM_ATOM, 0, 64);
    const auto desktop      = xcb_get_property(xcb, 0, w.id, atoms.desktop, XCB_ATOM_CARDINAL, 0, 1);
    const auto current      = xcb_get_property(xcb, 0, root, atoms.current_desktop, XCB_ATOM_CARDINAL, 0, 1);
    const auto check        = xcb_get_property(xcb, 0, root, atoms.manager_check, XCB_ATOM_WINDOW, 0, 1);
    const auto compositor   = xcb_get_selection_owner(xcb, atoms.compositor);

    const Reply<xcb_get_window_attributes_reply_t> about(xcb_get_window_attributes_reply(xcb, attributes, nullptr));
    const Reply<xcb_get_geometry_reply_t>          size(xcb_get_geometry_reply(xcb, geometry, nullptr));
    const Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(xcb, place, nullptr));
    const Reply<xcb_get_geometry_reply_t>          whole(xcb_get_geometry_reply(xcb, screen, nullptr));
    const std::vector<std::uint32_t>               states       = property_values(xcb, state);
    const std::vector<std::uint32_t>               on_desktop   = property_values(xcb, desktop);
    const std::vector<std::uint32_t>               shown_desktop = property_values(xcb, current);
    const std::vector<std::uint32_t>               manager      = property_values(xcb, check);
    const Reply<xcb_get_selection_owner_reply_t>   owner(xcb_get_selection_owner_reply(xcb, compositor, nullptr));
    if (!about || !size || !at || !whole) return false;

    SightFacts& f = out.facts;
    f.viewable    = about->map_state == XCB_MAP_STATE_VIEWABLE;
    out.unmapped  = about->map_state == XCB_MAP_STATE_UNMAPPED;
    for (const std::uint32_t s : states) {
        f.hidden = f.hidden || (s == atoms.hidden && s != XCB_ATOM_NONE);
        f.shaded = f.shaded || (s == atoms.shaded && s != XCB_ATOM_NONE);
    }
    out.desktop_known = !shown_desktop.empty();
    if (out.desktop_known) out.current_desktop = shown_desktop.front();
    constexpr std::uint32_t every_desktop = 0xFFFFFFFFu;
    f.on_current_desktop = on_desktop.empty() || !out.desktop_known || on_desktop.front() == every_desktop ||
                           on_desktop.front() == out.current_desktop;
    out.manager_follows = !manager.empty() && manager.front() != XCB_WINDOW_NONE;
    f.window            = DisplayRect{at->dst_x, at->dst_y, size->width, size->height};
    f.screen            = DisplayRect{0, 0, whole->width, whole->height};
    const Followed* record = record_of(w.id);
    f.visibility           = record != nullptr ? static_cast<Visibility>(record->visibility.load()) : Visibility::unknown;
    f.composited           = owner && owner->owner != XCB_WINDOW_NONE;
    if (with_focus_and_stacking && (f.composited || f.visibility == Visibility::unknown)) {
        f.has_focus     = has_focus(w);
        f.nothing_above = nothing_above(w, f.window);
    }
    return true;
}

void send_to_root(const XWindow& w, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
    if (type == XCB_ATOM_NONE) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format        = 32;
    message.window        = w.id;
    message.type          = type;
    for (size_t i = 0; i < data.size(); ++i) message.data.data32[i] = data[i];
    xcb_send_event(w.connection->xcb, 0, w.connection->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

} // namespace

void follow_window_sight(Window* window) {
    const XWindow w = x_window_of(window);
    if (w.connection == nullptr || record_of(w.id) != nullptr) return;
    const std::uint32_t mask = XCB_EVENT_MASK_VISIBILITY_CHANGE;
    const Reply<xcb_generic_error_t> failed(xcb_request_check(
        w.connection->xcb, xcb_change_window_attributes_checked(w.connection->xcb, w.id, XCB_CW_EVENT_MASK, &mask)));
    if (failed) return;
    for (Followed& slot : followed) {
        std::uint32_t free_slot = 0;
        if (slot.id.compare_exchange_strong(free_slot, w.id)) {
            slot.visibility.store(static_cast<int>(Visibility::unknown));
            return;
        }
    }
    // more windows than the table holds: this one's visibility stays unknown
}

void forget_window_sight(Window* window) {
    const XWindow w = x_window_of(window);
    if (Followed* record = record_of(w.id)) record->id.store(0);
}

bool window_in_sight(Window* window) {
    if (window == nullptr) return true;
    if ((get_window_flags(window) & (WINDOW_MINIMIZED | WINDOW_HIDDEN)) != 0) return false;
    const XWindow w = x_window_of(window);
    if (w.connection == nullptr) return true; // nothing more to ask
    Report answer;
    return report(w, answer, true) && in_sight(answer.facts);
}

void bring_window_forward(Window* window) {
    const XWindow w = x_window_of(window);
    Report        answer;
    if (w.connection == nullptr || !report(w, answer, false)) return;
    xcb_connection_t*   xcb   = w.connection->xcb;
    const Atoms&        atoms = w.connection->atoms;
    const SightFacts&   f     = answer.facts;
    constexpr std::uint32_t from_an_application = 1;
    // out of the iconic state (ICCCM): the window manager maps it again
    if (answer.unmapped) xcb_map_window(xcb, w.id);
    if (answer.manager_follows && !f.on_current_desktop && answer.desktop_known)
        send_to_root(w, atoms.desktop, {answer.current_desktop, from_an_application, 0, 0, 0});
    if (answer.manager_follows && (f.shaded || f.hidden)) {
        constexpr std::uint32_t remove = 0;
        send_to_root(w, atoms.state, {remove, atoms.shaded, atoms.hidden, from_an_application, 0});
    }
    if (!placed_on_screen(f.window, f.screen)) {
        const DisplayRect   moved    = moved_onto_screen(f.window, f.screen);
        const std::uint32_t place[2] = {static_cast<std::uint32_t>(moved.x), static_cast<std::uint32_t>(moved.y)};
        xcb_configure_window(xcb, w.id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    }
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(xcb, w.id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    if (answer.manager_follows) send_to_root(w, atoms.active, {from_an_application, XCB_CURRENT_TIME, 0, 0, 0});
    xcb_flush(xcb);
}

} // namespace velumo::platform
