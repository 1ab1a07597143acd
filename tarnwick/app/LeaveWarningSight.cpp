// The frames' notes of the warning's sight: see LeaveWarningSight.h.
#include "tarnwick/app/LeaveWarningSight.h"

#include <cmath>

#include "tarnwick/project/UnsavedChanges.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/runtime/PlatformWrappers.h"

namespace tarnwick {

namespace {

// the lines the frame not yet presented drew, in whole pixels covering them
std::vector<velumo::platform::DisplayRect> drawn_lines;
bool                                       frame_drawn = false; // a frame drew the overlays and is not presented yet
bool                                       splash_over = false; // the splash lay over the warning

velumo::platform::DisplayRect pixels_under(const OverlayArea& area) {
    const float left = std::floor(area.x), top = std::floor(area.y);
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::ceil(area.x + area.w - left)),
            static_cast<int>(std::ceil(area.y + area.h - top))};
}

} // namespace

void note_warning_drawn(const std::vector<OverlayArea>& own_lines, bool under_splash) {
    frame_drawn = true;
    splash_over = under_splash;
    drawn_lines.clear();
    for (const OverlayArea& line : own_lines)
        if (line.w > 0.0f && line.h > 0.0f) drawn_lines.push_back(pixels_under(line));
}

void note_frame_presented() {
    if (!frame_drawn) return;
    frame_drawn = false;
    // the window system is asked only while the warning waits to be read
    if (!leave_warning_unread()) return;
    // a window minimized, hidden, rolled up or on another desktop, most of
    // the lines covered by other windows or off the screen, goes on drawing
    // frames no one reads there; a run without a window counts as shown
    const bool seen = !drawn_lines.empty() && !splash_over && velumo::sdl_window_in_sight(drawn_lines);
    note_leave_warning_frame(velumo::millis(), seen);
}

void forget_warning_frames() {
    drawn_lines.clear();
    frame_drawn = splash_over = false;
}

} // namespace tarnwick
