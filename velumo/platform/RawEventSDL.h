#pragma once
// Opt-in, for a sketch that wants the raw platform event. Include it beside
// velumo/Velumo.h and link the `velumo_sdl` target, then define
//
//     bool sdl_event(const SDL_Event& event);
//
// which the runtime calls first for every platform event, before converting
// it. This is the only framework header that brings SDL's own names into a
// sketch; platform::NativeEvent is SDL_Event, so the definition matches the
// runtime's declaration.
#include <SDL2/SDL.h>

#include "velumo/platform/PlatformHandles.h"
