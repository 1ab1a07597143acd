#pragma once
// Switching the main window between fullscreen on a chosen display and
// windowed at the size it had before.
//
// Fullscreen takes the display's mode closest to the sketch size (sum of
// the width and height differences; the earlier mode in the platform's list
// wins a tie) and makes it the sketch size; with no mode list it goes
// fullscreen at the desktop's resolution. The windowed size saved at the
// switch to fullscreen is what the switch back restores.
#include <vector>

#include "velumo/platform/PlatformDisplays.h"

namespace velumo {

// display_index -1 means the primary display; the windowed direction ignores it.
void set_fullscreen(bool fullscreen, int display_index);

// The index of the closest mode, -1 for an empty list.
int choose_fullscreen_mode(const std::vector<platform::DisplayMode>& modes, int width, int height);

} // namespace velumo
