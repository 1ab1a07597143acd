// What the X server and the window manager report of a window's sight, and
// the requests that bring it forward: see WindowSight.h.
//
// Everything is asked when the answer is wanted, on the session watch's
// connection, in as few round trips as the tree allows: the window's own
// facts together, its way up to its top-level window, the root's children,
// then the map state and geometry of every child above that top-level
// window together. Asked only while a message waits to be read, so nothing
// is followed in between.
#include "velumo/platform/WindowSight.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "velumo/platform/PlatformWindow.h"
#include "velumo/platform/VideoDrivers.h"
#include "velumo/platform/WindowFit.h"
#include "velumo/platform/WindowFlags.h"
#include "velumo/platform/X11SessionWatch.h"

namespace velumo::platform {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

struct Atoms {
    xcb_atom_t state = 0, hidden = 0, shaded = 0, desktop = 0, current_desktop = 0, manager_check = 0, active = 0;
};

// Interned once per connection (the watch has one for the process's life).
const Atoms& atoms_of(xcb_connection_t* xcb) {
    static const Atoms interned = [xcb] {
        const char* names[] = {"_NET_WM_STATE",        "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SHADED",
                               "_NET_WM_DESKTOP",      "_NET_CURRENT_DESKTOP", "_NET_SUPPORTING_WM_CHECK",
                               "_NET_ACTIVE_WINDOW"};
        std::array<xcb_intern_atom_cookie_t, 7> asked{};
        for (size_t i = 0; i < asked.size(); ++i)
            asked[i] = xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
        std::array<xcb_atom_t, 7> got{};
        for (size_t i = 0; i < asked.size(); ++i) {
            const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(xcb, asked[i], nullptr));
            got[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
        return Atoms{got[0], got[1], got[2], got[3], got[4], got[5], got[6]};
    }();
    return interned;
}

struct XWindow {
    xcb_connection_t* xcb  = nullptr;
    xcb_window_t      root = 0;
    xcb_window_t      id   = 0;
};

XWindow x_window_of(Window* window, const SessionQuestions& questions) {
    if (window == nullptr || questions.connection() == nullptr || current_video_driver() != "x11") return {};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {questions.connection(), questions.root(), static_cast<xcb_window_t>(info.info.x11.window)};
}

std::vector<std::uint32_t> property_values(xcb_connection_t* xcb, xcb_get_property_cookie_t asked) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(xcb, asked, nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// The rectangles of the mapped windows the server stacks above the
// window's top-level window (the window manager's frame around it, or
// itself); false when the tree cannot be read.
bool windows_above(const XWindow& w, std::vector<DisplayRect>& above) {
    xcb_window_t top = w.id;
    for (int depth = 0; depth < 16; ++depth) {
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(w.xcb, xcb_query_tree(w.xcb, top), nullptr));
        if (!tree) return false;
        if (tree->parent == w.root || tree->parent == XCB_WINDOW_NONE) break;
        top = tree->parent;
    }
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(w.xcb, xcb_query_tree(w.xcb, w.root), nullptr));
    if (!tree) return false;
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    const xcb_window_t* last  = first + xcb_query_tree_children_length(tree.get());
    const xcb_window_t* ours  = std::find(first, last, top);
    if (ours == last) return false;
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t>          geometries;
    for (const xcb_window_t* it = ours + 1; it != last; ++it) {
        attributes.push_back(xcb_get_window_attributes(w.xcb, *it));
        geometries.push_back(xcb_get_geometry(w.xcb, *it));
    }
    for (size_t i = 0; i < attributes.size(); ++i) {
        const Reply<xcb_get_window_attributes_reply_t> about(
            xcb_get_window_attributes_reply(w.xcb, attributes[i], nullptr));
        const Reply<xcb_get_geometry_reply_t> place(xcb_get_geometry_reply(w.xcb, geometries[i], nullptr));
        // gone since the tree was read, unmapped, or an input-only window, which shows nothing
        if (!about || !place || about->map_state != XCB_MAP_STATE_VIEWABLE ||
            about->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        const int border = place->border_width;
        above.push_back(DisplayRect{place->x, place->y, place->width + 2 * border, place->height + 2 * border});
    }
    return true;
}

// What the window system reports of the window, with what bringing it
// forward needs besides; false when the window cannot be asked about.
struct Report {
    SightFacts    facts;
    bool          unmapped        = false; // the window itself (ICCCM's iconic state)
    bool          manager_follows = false; // an EWMH window manager runs
    bool          desktop_known   = false;
    std::uint32_t current_desktop = 0;
};

bool report(const XWindow& w, Report& out) {
    xcb_connection_t*  xcb        = w.xcb;
    const Atoms&       atoms      = atoms_of(xcb);
    const auto         attributes = xcb_get_window_attributes(xcb, w.id);
    const auto         geometry   = xcb_get_geometry(xcb, w.id);
    const auto         place      = xcb_translate_coordinates(xcb, w.id, w.root, 0, 0);
    const auto         screen     = xcb_get_geometry(xcb, w.root);
    const auto         state      = xcb_get_property(xcb, 0, w.id, atoms.state, XCB_ATOM_ATOM, 0, 64);
    const auto         desktop    = xcb_get_property(xcb, 0, w.id, atoms.desktop, XCB_ATOM_CARDINAL, 0, 1);
    const auto         current = xcb_get_property(xcb, 0, w.root, atoms.current_desktop, XCB_ATOM_CARDINAL, 0, 1);
    const auto         check   = xcb_get_property(xcb, 0, w.root, atoms.manager_check, XCB_ATOM_WINDOW, 0, 1);

    const Reply<xcb_get_window_attributes_reply_t> about(xcb_get_window_attributes_reply(xcb, attributes, nullptr));
    const Reply<xcb_get_geometry_reply_t>          size(xcb_get_geometry_reply(xcb, geometry, nullptr));
    const Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(xcb, place, nullptr));
    const Reply<xcb_get_geometry_reply_t>          whole(xcb_get_geometry_reply(xcb, screen, nullptr));
    const std::vector<std::uint32_t>               states        = property_values(xcb, state);
    const std::vector<std::uint32_t>               on_desktop    = property_values(xcb, desktop);
    const std::vector<std::uint32_t>               shown_desktop = property_values(xcb, current);
    const std::vector<std::uint32_t>               manager       = property_values(xcb, check);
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
    xcb_send_event(w.xcb, 0, w.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

} // namespace

bool window_in_sight(Window* window, const std::vector<DisplayRect>& parts) {
    if (window == nullptr) return true;
    if ((get_window_flags(window) & (WINDOW_MINIMIZED | WINDOW_HIDDEN)) != 0) return false;
    const SessionQuestions questions;
    const XWindow          w = x_window_of(window, questions);
    if (w.xcb == nullptr) return true; // nothing more to ask
    Report answer;
    if (!report(w, answer)) return false;
    SightFacts& f = answer.facts;
    for (const DisplayRect& piece : parts)
        f.parts.push_back(DisplayRect{f.window.x + piece.x, f.window.y + piece.y, piece.w, piece.h});
    // the stacking is read only when nothing else keeps the part out of sight
    if (!in_sight(f)) return false;
    return windows_above(w, f.above) && in_sight(f);
}

void bring_window_forward(Window* window) {
    const SessionQuestions questions;
    const XWindow          w = x_window_of(window, questions);
    Report                 answer;
    if (w.xcb == nullptr || !report(w, answer)) return;
    xcb_connection_t*       xcb   = w.xcb;
    const Atoms&            atoms = atoms_of(xcb);
    const SightFacts&       f     = answer.facts;
    constexpr std::uint32_t from_an_application = 1;
    // out of the iconic state (ICCCM): the window manager maps it again
    if (answer.unmapped) xcb_map_window(xcb, w.id);
    if (answer.manager_follows && !f.on_current_desktop && answer.desktop_known)
        send_to_root(w, atoms.desktop, {answer.current_desktop, from_an_application, 0, 0, 0});
    if (answer.manager_follows && (f.shaded || f.hidden)) {
        constexpr std::uint32_t remove = 0;
        send_to_root(w, atoms.state, {remove, atoms.shaded, atoms.hidden, from_an_application, 0});
    }
    // the frame's corner, as a window manager places a window by it (WindowFrame.h)
    int frame_x = 0, frame_y = 0;
    if (frame_back_on_desktop(window, f.window, frame_x, frame_y)) {
        const std::uint32_t corner[2] = {static_cast<std::uint32_t>(frame_x), static_cast<std::uint32_t>(frame_y)};
        xcb_configure_window(xcb, w.id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
    }
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(xcb, w.id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    if (answer.manager_follows) send_to_root(w, atoms.active, {from_an_application, XCB_CURRENT_TIME, 0, 0, 0});
    xcb_flush(xcb);
}

} // namespace velumo::platform
