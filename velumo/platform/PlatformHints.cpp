// Platform hints: see PlatformHints.h.
#include "velumo/platform/PlatformHints.h"

#include <SDL2/SDL.h>

namespace velumo::platform {

// Hands named text hints to SDL and reads them back, with a null name refused or answered by empty
// text instead of reaching SDL.
bool set_hint(const char* name, const char* value) {
    if (name == nullptr) return false;
    return SDL_SetHint(name, value) == SDL_TRUE;
}

std::string get_hint(const char* name) {
    if (name == nullptr) return {};
    const char* value = SDL_GetHint(name);
    return value ? value : "";
}

} // namespace velumo::platform
