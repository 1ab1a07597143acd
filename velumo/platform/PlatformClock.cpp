// The platform clock: see PlatformClock.h.
#include "velumo/platform/PlatformClock.h"

#include <SDL2/SDL.h>

namespace velumo::platform {

uint64_t get_ticks_ms() {
    return SDL_GetTicks64();
}

} // namespace velumo::platform
