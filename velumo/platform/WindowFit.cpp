// Windows fitted to the desktop: see WindowFit.h.
//
// A window's frame is the better of two sources: the sides SDL has seen (an
// EWMH manager's _NET_FRAME_EXTENTS, followed as they change) and the frame
// kept here (asked before the first show, or measured from a manager that
// never says it). A fullscreen window's sides are 0 and say nothing of the
// frame it will have again, so the kept one stands in for them.
#include "velumo/platform/WindowFit.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "velumo/core/Logging.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/platform/VideoDrivers.h"

namespace velumo::platform {

namespace {

// how long a window manager may take to say what frame it draws, or to frame a window again
constexpr int fit_answer_wait_ms = 2000;

struct KeptFit {
    FrameExtents frame;
    bool         asked   = false;
    int          asked_w = 0, asked_h = 0;
};

std::unordered_map<uint32_t, KeptFit>& kept_fits() {
    static std::unordered_map<uint32_t, KeptFit> table;
    return table;
}

struct DrawableLimit {
    int         w = 0, h = 0;
    std::string what;
};

DrawableLimit& drawable_limit() {
    static DrawableLimit limit;
    return limit;
}

// a window manager that left a frame request unanswered is not asked again for later windows
bool frame_request_unanswered = false;

bool cut_size_to(int& width, int& height, int most_width, int most_height, const char* who, const std::string& what,
                 bool warn) {
    if (width <= most_width && height <= most_height) return false;
    const int w = std::min(width, most_width);
    const int h = std::min(height, most_height);
    if (warn) warning(who, ": ", width, " x ", height, " is larger than ", what, " :: using ", w, " x ", h);
    width  = w;
    height = h;
    return true;
}

// The part of `display` (0: the first) that windows may take, and the words
// that name it; false on a driver without a screen or a display that tells nothing.
bool usable_area_of(DisplayID display, DisplayRect& area, std::string& what) {
    const std::string driver = current_video_driver();
    if (driver == "offscreen" || driver == "dummy") return false;
    if (display == 0) {
        const std::vector<DisplayID> displays = get_displays();
        if (displays.empty()) return false;
        display = displays.front();
    }
    DisplayMode mode;
    DisplayRect whole;
    if (!get_display_bounds(display, whole) || whole.w <= 0 || whole.h <= 0) {
        if (!get_current_display_mode(display, mode) || mode.w <= 0 || mode.h <= 0) return false;
        whole = DisplayRect{0, 0, mode.w, mode.h};
    }
    area = whole;
    what = "the display";
    DisplayRect usable;
    if (get_display_usable_bounds(display, usable) && usable.w > 0 && usable.h > 0 &&
        (usable.w < whole.w || usable.h < whole.h)) {
        area = usable;
        what = "the display's usable area";
    }
    return true;
}

// Cuts width x height to the usable area of `display` less `frame`, and to
// the renderer's limit; the warnings only when `warn`. True when cut.
bool cut_to_desktop(int& width, int& height, DisplayID display, const FrameExtents& frame, const char* who,
                    bool warn) {
    bool        cut = false;
    DisplayRect area;
    std::string what;
    if (usable_area_of(display, area, what)) {
        if (frame_is_drawn(frame)) what += " less the window manager's frame";
        const int room_w = std::max(1, area.w - frame.left - frame.right);
        const int room_h = std::max(1, area.h - frame.top - frame.bottom);
        cut              = cut_size_to(width, height, room_w, room_h, who, what, warn) || cut;
    }
    const DrawableLimit& limit = drawable_limit();
    if (limit.w > 0 && limit.h > 0) cut = cut_size_to(width, height, limit.w, limit.h, who, limit.what, warn) || cut;
    return cut;
}

void resize_fitted(Window* window, DesktopFit& fit, int w, int h) {
    if (w != fit.w || h != fit.h) SDL_SetWindowSize(window, w, h);
    fit.w = w;
    fit.h = h;
}

void keep_asked(Window* window, int w, int h) {
    KeptFit& kept = kept_fits()[SDL_GetWindowID(window)];
    kept.asked    = true;
    kept.asked_w  = w;
    kept.asked_h  = h;
}

void keep_frame(Window* window, const FrameExtents& frame) { kept_fits()[SDL_GetWindowID(window)].frame = frame; }

// The frame around the window as best known: none for a borderless window.
FrameExtents known_frame_of(Window* window) {
    const uint32_t flags = SDL_GetWindowFlags(window);
    if ((flags & SDL_WINDOW_BORDERLESS) != 0) return {};
    int top = 0, left = 0, bottom = 0, right = 0;
    if ((flags & SDL_WINDOW_FULLSCREEN) == 0 && SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
        const FrameExtents seen{left, right, top, bottom};
        if (frame_is_drawn(seen)) return seen;
    }
    const auto found = kept_fits().find(SDL_GetWindowID(window));
    return found == kept_fits().end() ? FrameExtents{} : found->second.frame;
}

// Where the frame around a window whose inside lies at `inside` goes to lie
// in `area`; false when it lies there already.
bool frame_moved_into(const DisplayRect& inside, const FrameExtents& frame, const DisplayRect& area, int& frame_x,
                      int& frame_y) {
    const int now_x = inside.x - frame.left, now_y = inside.y - frame.top;
    frame_x         = now_x;
    frame_y         = now_y;
    move_frame_into_area(frame_x, frame_y, inside.w + frame.left + frame.right, inside.h + frame.top + frame.bottom,
                         area);
    return frame_x != now_x || frame_y != now_y;
}

// The frame centred in the area, the window at w x h inside it.
void centre_frame(Window* window, int w, int h, const DisplayRect& area, const FrameExtents& frame) {
    const FramedPlacement placed = place_framed_window(w, h, area, frame);
    set_window_frame_position(window, placed.frame_x, placed.frame_y);
}

// Cuts w x h to the desktop with the window's frame and sizes the window;
// the frame is then centred (`centre`) or moved back into the area when it
// would leave it.
void size_and_place(Window* window, int w, int h, const char* who, bool centre) {
    const FrameExtents frame   = known_frame_of(window);
    const DisplayID    display = get_window_display(window);
    cut_to_desktop(w, h, display, frame, who, true);
    int now_w = 0, now_h = 0;
    SDL_GetWindowSize(window, &now_w, &now_h);
    if (w != now_w || h != now_h) SDL_SetWindowSize(window, w, h);
    DisplayRect area;
    std::string what;
    if (!usable_area_of(display, area, what)) return;
    if (centre) {
        centre_frame(window, w, h, area, frame);
        return;
    }
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    int inside_x = 0, inside_y = 0;
    if (frame_moved_into(DisplayRect{x, y, w, h}, frame, area, inside_x, inside_y))
        set_window_frame_position(window, inside_x, inside_y);
}

} // namespace

DesktopFit begin_desktop_fit(int width, int height, DisplayID display) {
    DesktopFit fit;
    fit.asked_w = fit.w = width;
    fit.asked_h = fit.h = height;
    fit.display         = display;
    cut_to_desktop(fit.w, fit.h, display, {}, "", false);
    return fit;
}

void fit_hidden_window(Window* window, DesktopFit& fit, const char* who, bool framed_window) {
    if (window == nullptr) return;
    keep_asked(window, fit.asked_w, fit.asked_h);
    const bool ask    = framed_window && !frame_request_unanswered;
    const bool framed = ask && request_frame_extents(window, fit.frame, fit_answer_wait_ms);
    if (ask && !framed) frame_request_unanswered = true;
    if (framed) keep_frame(window, fit.frame);
    fit.measure_once_shown = framed_window && !framed && window_manager_runs(window);
    int w = fit.asked_w, h = fit.asked_h;
    // a frame still to be measured: the one warning waits for it
    cut_to_desktop(w, h, fit.display, fit.frame, who, !fit.measure_once_shown);
    resize_fitted(window, fit, w, h);
    DisplayRect area;
    std::string what;
    if (framed && usable_area_of(fit.display, area, what)) centre_frame(window, w, h, area, fit.frame);
}

void fit_shown_window(Window* window, DesktopFit& fit, const char* who) {
    if (window == nullptr || !fit.measure_once_shown) return;
    fit.measure_once_shown = false;
    int        frame_x = 0, frame_y = 0;
    const bool measured = measure_frame(window, fit.frame, frame_x, frame_y, fit_answer_wait_ms);
    if (measured) keep_frame(window, fit.frame);
    int w = fit.asked_w, h = fit.asked_h;
    cut_to_desktop(w, h, fit.display, fit.frame, who, true);
    resize_fitted(window, fit, w, h);
    DisplayRect area;
    std::string what;
    if (!measured || !usable_area_of(fit.display, area, what)) return;
    const FramedPlacement placed = place_framed_window(w, h, area, fit.frame);
    set_window_frame_position(window, placed.frame_x, placed.frame_y);
    // a window manager that sets no frame extents may read the position
    // asked of a framed window its own way: the frame is put right once
    FrameExtents now;
    if (measure_frame(window, now, frame_x, frame_y, fit_answer_wait_ms) &&
        (frame_x != placed.frame_x || frame_y != placed.frame_y)) {
        set_window_frame_position(window, 2 * placed.frame_x - frame_x, 2 * placed.frame_y - frame_y);
    }
}

void fit_window_size(Window* window, int w, int h, const char* who) {
    if (window == nullptr) return;
    keep_asked(window, w, h);
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
        // kept by SDL for the window's return, fitted again then
        cut_to_desktop(w, h, get_window_display(window), known_frame_of(window), who, false);
        SDL_SetWindowSize(window, w, h);
        return;
    }
    size_and_place(window, w, h, who, false);
}

void fit_after_fullscreen(Window* window, const char* who) {
    if (window == nullptr) return;
    FrameExtents frame;
    int          frame_x = 0, frame_y = 0;
    // a frame measured as none may be the fullscreen's, which a manager
    // that says nothing has not yet taken down: it replaces no frame kept
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) == 0 &&
        (wait_for_frame_after_fullscreen(window, frame, fit_answer_wait_ms) ||
         (measure_frame(window, frame, frame_x, frame_y, fit_answer_wait_ms) && frame_is_drawn(frame)))) {
        keep_frame(window, frame);
    }
    const auto found = kept_fits().find(SDL_GetWindowID(window));
    int        w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (found != kept_fits().end() && found->second.asked) {
        w = found->second.asked_w;
        h = found->second.asked_h;
    }
    // back from fullscreen the window is centred, as when it first showed
    size_and_place(window, w, h, who, true);
}

bool frame_back_on_desktop(Window* window, const DisplayRect& inside, int& frame_x, int& frame_y) {
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) return false;
    DisplayRect area;
    std::string what;
    return usable_area_of(get_window_display(window), area, what) &&
           frame_moved_into(inside, known_frame_of(window), area, frame_x, frame_y);
}

void set_drawable_size_limit(int most_w, int most_h, const char* what) {
    DrawableLimit& limit = drawable_limit();
    limit.w              = std::max(0, most_w);
    limit.h              = std::max(0, most_h);
    limit.what           = what != nullptr ? what : "";
}

void forget_window_fit(Window* window) {
    if (window != nullptr) kept_fits().erase(SDL_GetWindowID(window));
}

void forget_all_window_fits() {
    kept_fits().clear();
    frame_request_unanswered = false;
}

} // namespace velumo::platform
