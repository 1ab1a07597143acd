/*
 * Asks an X server where a window lies, how it is stacked and what the screen shows, and puts
 * windows of its own over others. The free functions each open a Connection for one call and close
 * it on return, while a CoverWindow keeps its Connection because the server destroys a client's
 * windows when that client disconnects. Window ids come in as decimal text and are climbed to
 * their top-level window wherever stacking counts, since only the root's children can be compared
 * with one another. Replies are owned by Reply, and a null one stands for an X error or a lost
 * connection, which callers turn into an empty, false or -1 result.
 */
#include "support/DesktopWindow.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

// XCB rather than Xlib: its errors are each request's own, and never meet
// the process-wide handler another helper of the test program installs.
namespace velumo_test {

namespace {

// XCB allocates replies and errors with malloc, so they must go back through free and not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Owns one server connection and the screen the display name selects. A null screen marks a failed
// connection, so callers check ok() before they use any other member.
struct Connection {
    xcb_connection_t* xcb    = nullptr;
    xcb_screen_t*     screen = nullptr;

    explicit Connection(const std::string& display) {
        int number = 0;
        // xcb_connect returns an object even when it fails, which is why the error is asked for
        // separately and the destructor disconnects in either case.
        xcb        = xcb_connect(display.c_str(), &number);
        if (xcb_connection_has_error(xcb) != 0) return;
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(xcb));
        // The iterator has no random access, so it is stepped to the screen number taken from the
        // display name: for ":5.1" number is 1 and one step is made. The check of rem after it
        // leaves screen null when the server has fewer screens.
        for (int i = 0; i < number && roots.rem > 0; ++i) xcb_screen_next(&roots);
        if (roots.rem > 0) screen = roots.data;
    }
    ~Connection() { xcb_disconnect(xcb); }
    Connection(const Connection&)            = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const { return screen != nullptr; }

    xcb_atom_t atom(const char* name) const {
        // The 0 is only_if_exists: an atom no client has named yet is created rather than reported
        // as missing, so XCB_ATOM_NONE comes back only when the request itself fails. The length
        // leaves out the terminating zero, as the protocol wants.
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            xcb, xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // the child of the root that holds `window` (a window manager's frame), or the window itself
    xcb_window_t top_level(xcb_window_t window) const {
        // Climbs one parent at a time, each step a round trip. With a client in a holder in a
        // frame under the root, it ends at the frame. A failed query ends the climb too and yields
        // the last window reached, so a window that is gone comes back unchanged and is then not
        // found among the root's children. The bound of 16 keeps the loop finite while a manager
        // reparents windows.
        for (int depth = 0; depth < 16; ++depth) {
            const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr));
            if (!tree || tree->parent == screen->root || tree->parent == XCB_WINDOW_NONE) break;
            window = tree->parent;
        }
        return window;
    }

    // the format-32 values of a property, at most 1024
    std::vector<std::uint32_t> values(xcb_window_t window, const char* name, xcb_atom_t type) const {
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(xcb, xcb_get_property(xcb, 0, window, atom(name), type, 0, 1024), nullptr));
        // A property that is not set has format 0 and gives an empty list; one of another type
        // than asked for comes with no data and gives an empty list as well.
        if (!reply || reply->format != 32) return {};
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes, so 12 bytes are 3 values. XCB hands over packed 32-bit items,
        // unlike Xlib, which widens them to long.
        return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
};

} // namespace

// Compares the visible part on each axis with the most that could be visible. On a 640 wide
// screen, a window 100 wide at x = -10 shows 90 and fails, while one 800 wide at x = -50 shows
// 640, the whole screen width, and passes. A window entirely off the screen gives a negative part
// and fails.
bool DesktopWindow::whole_on_screen() const {
    const int seen_w = std::min(x + w, screen_w) - std::max(x, 0);
    const int seen_h = std::min(y + h, screen_h) - std::max(y, 0);
    return seen_w >= std::min(w, screen_w) && seen_h >= std::min(h, screen_h);
}

bool DesktopWindow::in_front() const {
    // A desktop that is not known (-1) on either side counts as a match, so a manager without
    // desktops does not fail the test. 0xFFFFFFFF is the EWMH value for a window shown on all
    // desktops.
    const bool on_desktop = desktop < 0 || current_desktop < 0 || desktop == current_desktop || desktop == 0xFFFFFFFFL;
    return viewable && !hidden && !shaded && on_desktop && whole_on_screen() && on_top;
}

std::string DesktopWindow::describe() const {
    std::ostringstream text;
    text << (viewable ? "viewable" : "not viewable") << (hidden ? ", hidden" : "") << (shaded ? ", shaded" : "")
         << ", on desktop " << desktop << " of " << current_desktop << " shown, at " << x << "," << y << " " << w
         << "x" << h << " on " << screen_w << "x" << screen_h << (on_top ? ", on top" : ", not on top");
    return text.str();
}

std::optional<DesktopWindow> read_desktop_window(const std::string& display, const std::string& id) {
    const Connection c(display);
    if (!c.ok()) return std::nullopt;
    // Text that is no number becomes id 0, which names no window, so the requests below fail and
    // nothing is returned.
    const xcb_window_t window = static_cast<xcb_window_t>(std::strtoul(id.c_str(), nullptr, 10));
    const xcb_window_t root   = c.screen->root;
    const Reply<xcb_get_window_attributes_reply_t> about(
        xcb_get_window_attributes_reply(c.xcb, xcb_get_window_attributes(c.xcb, window), nullptr));
    const Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c.xcb, xcb_get_geometry(c.xcb, window), nullptr));
    // The geometry's own x and y are relative to the parent, which is the frame once a manager has
    // reparented the window, so the origin is translated to root coordinates instead.
    const Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c.xcb, xcb_translate_coordinates(c.xcb, window, root, 0, 0), nullptr));
    if (!about || !size || !at) return std::nullopt;
    DesktopWindow found;
    found.viewable            = about->map_state == XCB_MAP_STATE_VIEWABLE;
    found.x                   = at->dst_x;
    found.y                   = at->dst_y;
    found.w                   = size->width;
    found.h                   = size->height;
    found.screen_w            = c.screen->width_in_pixels;
    found.screen_h            = c.screen->height_in_pixels;
    const xcb_atom_t hidden   = c.atom("_NET_WM_STATE_HIDDEN");
    const xcb_atom_t shaded   = c.atom("_NET_WM_STATE_SHADED");
    // The property is a list of atoms, and the two states can stand anywhere in it or both at
    // once, so each entry is compared with both and a match is kept.
    for (const std::uint32_t state : c.values(window, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
        found.hidden = found.hidden || state == hidden;
        found.shaded = found.shaded || state == shaded;
    }
    const auto desktop = c.values(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    const auto current = c.values(root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    if (!desktop.empty()) found.desktop = static_cast<long>(desktop.front());
    if (!current.empty()) found.current_desktop = static_cast<long>(current.front());
    // The root's children as the server stacks them (not the manager's own
    // _NET_CLIENT_LIST_STACKING, which fluxbox leaves as it was after a raise).
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.xcb, xcb_query_tree(c.xcb, root), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t*             first = xcb_query_tree_children(tree.get());
    const std::vector<xcb_window_t> stack(first, first + xcb_query_tree_children_length(tree.get()));
    // Gives a client's place in the stack through its top-level window. The server lists children
    // from bottom to top, so a larger number is nearer the user; -1 means it is not among the
    // root's children.
    const auto                      level = [&](xcb_window_t client) {
        const auto at = std::find(stack.begin(), stack.end(), c.top_level(client));
        return at == stack.end() ? -1L : static_cast<long>(at - stack.begin());
    };
    const xcb_window_t                    top = c.top_level(window);
    const Reply<xcb_get_geometry_reply_t> frame(xcb_get_geometry_reply(c.xcb, xcb_get_geometry(c.xcb, top), nullptr));
    if (frame) {
        found.frame_x = frame->x;
        found.frame_y = frame->y;
        // X sizes leave out the border while x and y name its outer corner, so it is added on both
        // sides: a width of 800 with a border of 1 covers 802.
        found.frame_w = frame->width + 2 * frame->border_width;
        found.frame_h = frame->height + 2 * frame->border_width;
    }
    // The window starts as on top if it was found in the stack at all, and loses that to the first
    // listed client with a higher level. Windows the manager does not list, such as popups, are
    // not counted here, and without a client list nothing can displace it.
    const long ours = level(window);
    found.on_top    = ours >= 0;
    for (const std::uint32_t other : c.values(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
        if (other != window && level(other) > ours) found.on_top = false;
    }
    return found;
}

// Success means the server took the message, not that the window is rolled up: the manager acts on
// it later or ignores it. The outcome is seen in the shaded field of a later read_desktop_window.
bool shade_window(const std::string& display, const std::string& id) {
    const Connection c(display);
    if (!c.ok()) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format        = 32;
    message.window        = static_cast<xcb_window_t>(std::strtoul(id.c_str(), nullptr, 10));
    message.type          = c.atom("_NET_WM_STATE");
    constexpr std::uint32_t add = 1, from_a_pager = 2;
    // EWMH order: the action, the state to change, a second state (left 0, none) and the source of
    // the request.
    message.data.data32[0] = add;
    message.data.data32[1] = c.atom("_NET_WM_STATE_SHADED");
    message.data.data32[3] = from_a_pager;
    // Sent to the root with the substructure masks, which is where a window manager listens; the
    // message's window field tells it which client is meant. The checked request waits for the
    // server, so the message has been delivered before the connection closes.
    const Reply<xcb_generic_error_t> failed(xcb_request_check(
        c.xcb, xcb_send_event_checked(c.xcb, 0, c.screen->root,
                                      XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                      reinterpret_cast<const char*>(&message))));
    return !failed;
}

bool lies_over(const std::string& display, const std::string& upper, const std::string& lower) {
    const Connection c(display);
    if (!c.ok()) return false;
    const auto id = [](const std::string& decimal) {
        return static_cast<xcb_window_t>(std::strtoul(decimal.c_str(), nullptr, 10));
    };
    const xcb_window_t top[2] = {c.top_level(id(upper)), c.top_level(id(lower))};
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c.xcb, xcb_query_tree(c.xcb, c.screen->root), nullptr));
    if (!tree) return false;
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    const xcb_window_t* last  = first + xcb_query_tree_children_length(tree.get());
    // The inner search finds the lower window, the outer one looks for the upper from there on,
    // towards the top. If either is absent the result is last, hence false.
    if (std::find(std::find(first, last, top[1]), last, top[0]) == last) return false; // not above it
    int rect[2][4] = {};
    for (int i = 0; i < 2; ++i) {
        const Reply<xcb_get_window_attributes_reply_t> about(
            xcb_get_window_attributes_reply(c.xcb, xcb_get_window_attributes(c.xcb, top[i]), nullptr));
        const Reply<xcb_get_geometry_reply_t> place(
            xcb_get_geometry_reply(c.xcb, xcb_get_geometry(c.xcb, top[i]), nullptr));
        if (!about || !place || about->map_state != XCB_MAP_STATE_VIEWABLE) return false;
        // Each rectangle is left, top, right, bottom with the border counted, right and bottom
        // lying just past the last pixel. The strict comparisons below therefore reject windows
        // that only touch: spans 0 to 100 and 100 to 200 do not overlap.
        rect[i][0] = place->x;
        rect[i][1] = place->y;
        rect[i][2] = place->x + place->width + 2 * place->border_width;
        rect[i][3] = place->y + place->height + 2 * place->border_width;
    }
    return rect[0][0] < rect[1][2] && rect[1][0] < rect[0][2] && rect[0][1] < rect[1][3] && rect[1][1] < rect[0][3];
}

int pixels_standing_out(const std::string& display, int x, int y, int w, int h) {
    const Connection c(display);
    if (!c.ok() || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > c.screen->width_in_pixels ||
        y + h > c.screen->height_in_pixels)
        return -1;
    const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c.xcb,
        xcb_get_image(c.xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, c.screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h),
                      ~0u),
        nullptr));
    // 24-bit colour in 32-bit pixels, as the test's X servers keep it
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Four bytes per pixel with no row padding is what pixel() relies on to index the data;
    // another depth or length is refused rather than misread.
    if (!image || image->depth != 24 || static_cast<size_t>(xcb_get_image_data_length(image.get())) != count * 4)
        return -1;
    const std::uint8_t*          data = xcb_get_image_data(image.get());
    std::map<std::uint32_t, int> colours;
    // Puts the three colour bytes together, lowest first, and drops the fourth, so that unused
    // byte cannot split one colour into several.
    const auto                   pixel = [&](size_t i) {
        return static_cast<std::uint32_t>(data[4 * i]) | static_cast<std::uint32_t>(data[4 * i + 1]) << 8 |
               static_cast<std::uint32_t>(data[4 * i + 2]) << 16;
    };
    for (size_t i = 0; i < count; ++i) ++colours[pixel(i)];
    // The most frequent colour is taken as the background. On a tie the smallest pixel value wins,
    // as the map is ordered and max_element keeps the first maximum.
    const std::uint32_t plain =
        std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    // far from it in some channel: a letter's stroke, not a grid's grey dot nor a smoothed edge's shade
    constexpr int far = 96;
    int           standing_out = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixel(i);
        // One channel is enough and the pixel is counted once. Against white (255), a grey of 159
        // differs by 96 and does not count, while 158 differs by 97 and does.
        for (int shift : {0, 8, 16}) {
            if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((plain >> shift) & 0xFF)) > far) {
                ++standing_out;
                break;
            }
        }
    }
    return standing_out;
}

CoverWindow::CoverWindow(const std::string& display) {
    // The connection stays in the unique_ptr until the window is mapped, so an early return closes
    // it, the server drops the window, and made() stays false.
    auto c = std::make_unique<Connection>(display);
    if (!c->ok()) return;
    const xcb_window_t  made = xcb_generate_id(c->xcb);
    const std::uint16_t w = c->screen->width_in_pixels, h = c->screen->height_in_pixels;
    const std::uint32_t white = c->screen->white_pixel;
    xcb_create_window(c->xcb, XCB_COPY_FROM_PARENT, made, c->screen->root, 0, 0, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, c->screen->root_visual, XCB_CW_BACK_PIXEL, &white);
    xcb_change_property(c->xcb, XCB_PROP_MODE_REPLACE, made, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "cover");
    // WM_NORMAL_HINTS: placed and sized by the user, at the screen's corner
    constexpr std::uint32_t us_position = 1, us_size = 2;
    // The ICCCM layout of 18 words: flags, x, y, width, height, then fields left 0 because no flag
    // announces them. x and y stay 0 here, the corner.
    std::array<std::uint32_t, 18> hints{};
    hints[0] = us_position | us_size;
    hints[3] = w;
    hints[4] = h;
    xcb_change_property(c->xcb, XCB_PROP_MODE_REPLACE, made, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    // The create request above is unchecked, but if it failed the map fails too, as the id then
    // names no window; this one check covers both.
    const Reply<xcb_generic_error_t> failed(xcb_request_check(c->xcb, xcb_map_window_checked(c->xcb, made)));
    if (failed) return;
    window_     = made;
    connection_ = c.release();
}

CoverWindow::CoverWindow(const std::string& display, Kind kind, int x, int y, int w, int h) {
    auto c = std::make_unique<Connection>(display);
    if (!c->ok()) return;
    const xcb_window_t made = xcb_generate_id(c->xcb);
    // a popup is no window manager's: it lies where it is made, above the managed windows
    const std::uint32_t values[2] = {c->screen->black_pixel, kind == Kind::popup ? 1u : 0u};
    // The values must follow the order of the mask's bits, lowest first: the background pixel
    // before override-redirect.
    xcb_create_window(c->xcb, XCB_COPY_FROM_PARENT, made, c->screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, c->screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_change_property(c->xcb, XCB_PROP_MODE_REPLACE, made, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "above");
    // WM_NORMAL_HINTS: placed and sized by the user
    constexpr std::uint32_t us_position = 1, us_size = 2;
    std::array<std::uint32_t, 18> hints{};
    hints[0] = us_position | us_size;
    hints[1] = static_cast<std::uint32_t>(x);
    hints[2] = static_cast<std::uint32_t>(y);
    hints[3] = static_cast<std::uint32_t>(w);
    hints[4] = static_cast<std::uint32_t>(h);
    xcb_change_property(c->xcb, XCB_PROP_MODE_REPLACE, made, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    // WM_HINTS: input false, as a clock or a panel asks
    constexpr std::uint32_t input_hint = 1;
    // The first word says that the input field is valid, the second is that field, 0 for no
    // keyboard focus; the others are not announced.
    const std::uint32_t     wm_hints[9] = {input_hint, 0, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c->xcb, XCB_PROP_MODE_REPLACE, made, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, wm_hints);
    // Both properties are set before the window is mapped, since a manager reads them as it takes
    // the window over. On a mapped window the state would have to be asked for by a message, as
    // shade_window does.
    if (kind == Kind::kept_above) {
        const xcb_atom_t above = c->atom("_NET_WM_STATE_ABOVE");
        xcb_change_property(c->xcb, XCB_PROP_MODE_REPLACE, made, c->atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
    } else if (kind == Kind::dock) {
        const xcb_atom_t dock = c->atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c->xcb, XCB_PROP_MODE_REPLACE, made, c->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &dock);
    }
    const Reply<xcb_generic_error_t> failed(xcb_request_check(c->xcb, xcb_map_window_checked(c->xcb, made)));
    if (failed) return;
    window_     = made;
    connection_ = c.release();
}

// connection_ is a void pointer and must be cast back for the Connection destructor to run; that
// disconnects, and the window goes with it. After a failed constructor it is null and the delete
// does nothing.
CoverWindow::~CoverWindow() { delete static_cast<Connection*>(connection_); }

} // namespace velumo_test
