// The window operations of a secondary window: see PWindow.h.
#include "velumo/graphics/opengl/PWindow.h"

#include <SDL2/SDL.h>

#include "velumo/core/Logging.h"
#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformWindow.h"

namespace velumo {

// The null test guards the platform call, so a PWindow whose native window is gone can still be
// called through an old pointer.
void PWindow::setTitle(const std::string& title) {
    if (window != nullptr) platform::set_window_title(window, title.c_str());
}

void PWindow::setPosition(int x, int y) {
    if (window != nullptr) platform::set_window_position(window, x, y);
}

void PWindow::setFullscreen(bool on) {
    if (window != nullptr) platform::set_window_fullscreen(window, on);
}

void PWindow::setResizable(bool on) {
    if (window != nullptr) SDL_SetWindowResizable(window, on ? SDL_TRUE : SDL_FALSE);
}

// SDL asks whether the window has a border, the opposite question, so the flag is passed on
// inverted.
void PWindow::setBorderless(bool on) {
    if (window != nullptr) SDL_SetWindowBordered(window, on ? SDL_FALSE : SDL_TRUE);
}

void PWindow::setDisplay(int index) {
    if (window == nullptr) return;
    const std::vector<platform::DisplayID> displays = platform::get_displays();
    const int                              count    = static_cast<int>(displays.size());
    // With two displays 0 and 1 pass. Both -1 and 2 stop here, before the cast to size_t below
    // would turn -1 into a huge index.
    if (index < 0 || index >= count) {
        warning("setDisplay: display index ", index, " out of range ( ", count, " available )");
        return;
    }
    const int position = platform::window_pos_centered(displays[static_cast<size_t>(index)]);
    // One value serves as x and y: it stands for centring on that display, not for a coordinate.
    platform::set_window_position(window, position, position);
}

} // namespace velumo
