#pragma once
// Opt-in: the raw platform event for a sketch that defines
//
//     bool sdl_event(const SDL_Event& event);
//
// which the runtime calls first for every platform event, before converting
// it. Including this header brings SDL's own names into the sketch; link the
// `velumo_sdl` target for SDL's include path. Everything else a sketch needs
// comes from velumo/Velumo.h.
#include <SDL2/SDL.h>

#include "velumo/Velumo.h"
