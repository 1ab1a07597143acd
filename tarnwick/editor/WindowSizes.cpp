// The window sizes, at their defaults.
#include "tarnwick/editor/WindowSizes.h"

namespace tarnwick {

// Defines the shared window sizes and fullscreen state that the header declares extern; constant
// initialisers give every value its default before any dynamic initialisation runs.
int              window_width          = 1920;
int              window_height         = 1080;
int              second_window_width   = 960;
int              second_window_height  = 540;
int              second_window_display = -1;
velumo::PWindow* second_window         = nullptr;
bool             fullscreen_request    = false;
int              saved_window_width    = 0;
int              saved_window_height   = 0;

} // namespace tarnwick
