// The frames' notes of the warning's sight: see LeaveWarningSight.h.
#include "tarnwick/app/LeaveWarningSight.h"

#include <cmath>
#include <cstdint>

#include "tarnwick/project/UnsavedChanges.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/runtime/PlatformWrappers.h"

namespace tarnwick {

namespace {

uint64_t    placed_warning = 0; // the warning `place` is of (leave_warning_number), 0 for none
OverlayArea place;
bool        frame_drawn   = false; // a frame drew the overlays and is not presented yet
bool        warning_drawn = false; // that frame drew the warning
bool        splash_over   = false; // the splash lay over it

// Whether the main window shows what it drew at `area`, as the window system
// reports it: a window minimized, hidden, rolled up or on another desktop,
// most of that place covered by other windows or off the screen, goes on
// drawing frames no one reads there. A run without a window counts as shown.
bool window_shown(const OverlayArea& area) {
    const float left = std::floor(area.x), top = std::floor(area.y);
    return velumo::sdl_window_in_sight(static_cast<int>(left), static_cast<int>(top),
                                       static_cast<int>(std::ceil(area.x + area.w - left)),
                                       static_cast<int>(std::ceil(area.y + area.h - top)));
}

} // namespace

OverlayArea note_warning_drawn(const OverlayArea& own_lines, bool under_splash) {
    frame_drawn   = true;
    warning_drawn = own_lines.w > 0.0f && own_lines.h > 0.0f;
    splash_over   = under_splash;
    if (warning_drawn && placed_warning != leave_warning_number()) {
        placed_warning = leave_warning_number();
        place          = own_lines;
    }
    return place;
}

void note_frame_presented() {
    if (!frame_drawn) return;
    frame_drawn = false;
    // the window system is asked only while the warning waits to be read
    if (!leave_warning_unread()) return;
    note_leave_warning_frame(velumo::millis(), warning_drawn && !splash_over && window_shown(place));
}

void forget_warning_frames() {
    placed_warning = 0;
    place          = OverlayArea{};
    frame_drawn = warning_drawn = splash_over = false;
}

} // namespace tarnwick
