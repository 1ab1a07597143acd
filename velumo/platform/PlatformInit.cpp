// Platform start and stop: see PlatformInit.h.
#include "velumo/platform/PlatformInit.h"

#include <SDL2/SDL.h>

#include "velumo/platform/PlatformWindow.h"

namespace velumo::platform {

uint32_t to_sdl2_init_flags(uint32_t flags) {
    uint32_t sdl2 = 0;
    if (flags & INIT_AUDIO) sdl2 |= SDL_INIT_AUDIO;
    if (flags & INIT_VIDEO) sdl2 |= SDL_INIT_VIDEO;
    if (flags & INIT_GAMEPAD) sdl2 |= SDL_INIT_GAMECONTROLLER;
    if (flags & INIT_EVENTS) sdl2 |= SDL_INIT_EVENTS;
    return sdl2;
}

namespace {

// The stop signals (SIGHUP, SIGINT, SIGQUIT, SIGTERM) belong to the framework (velumo/core/StopSignals.h),
// whose frame loop turns them into a quit: SDL's own handlers would take
// them from a render or a wait that must clean up first.
void leave_signals_alone() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

} // namespace

bool platform_init(uint32_t flags) {
    leave_signals_alone();
    return SDL_Init(to_sdl2_init_flags(flags)) == 0;
}

bool platform_init_subsystem(uint32_t flags) {
    leave_signals_alone();
    return SDL_InitSubSystem(to_sdl2_init_flags(flags)) == 0;
}

void platform_quit_subsystem(uint32_t flags) {
    SDL_QuitSubSystem(to_sdl2_init_flags(flags));
}

void platform_quit() {
    forget_all_windows();
    SDL_Quit();
}

const char* platform_error() {
    const char* text = SDL_GetError();
    return text ? text : "";
}

} // namespace velumo::platform
