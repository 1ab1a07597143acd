#pragma once
// Named platform hints (text values), passed straight to SDL2. Hints that
// SDL2 does not know are still stored and read back, so a name from the
// newer SDL (for example "SDL_MOUSE_DPI_SCALE_CURSORS") is harmless.
#include <string>

namespace velumo::platform {

// Asks for cursors to be scaled by the display density (newer SDL only).
inline constexpr const char* HINT_MOUSE_DPI_SCALE_CURSORS = "SDL_MOUSE_DPI_SCALE_CURSORS";

bool        set_hint(const char* name, const char* value);
std::string get_hint(const char* name); // empty when unset

} // namespace velumo::platform
