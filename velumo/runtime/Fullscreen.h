#pragma once
// Switching the main window between fullscreen on a chosen display and
// windowed at the size it had before.
//
// Fullscreen takes the display's mode closest to a size (sum of the width
// and height differences; the earlier mode in the platform's list wins a
// tie) and makes it the sketch size; with no mode list it goes fullscreen
// at the desktop's resolution. The windowed size saved at the switch to
// fullscreen is what the switch back restores.
//
// The sketch size is the window's, whichever way a switch goes: the size a
// fullscreen mode is chosen from is not the sketch's until the window has
// it, so a switch the display refuses (no window manager, or one that grants
// no fullscreen: twm) leaves the sketch, its canvas and its pixels at the
// window's size, and the switch back takes the size the window took, which
// the desktop may have cut.
#include <vector>

#include "velumo/platform/PlatformDisplays.h"

namespace velumo {

// display_index -1 means the primary display; the windowed direction ignores
// it. Fullscreen takes the mode closest to the sketch size.
void set_fullscreen(bool fullscreen, int display_index);

// Fullscreen in the mode closest to width x height.
void enter_fullscreen(int width, int height, int display_index);

// The index of the closest mode, -1 for an empty list.
int choose_fullscreen_mode(const std::vector<platform::DisplayMode>& modes, int width, int height);

} // namespace velumo
