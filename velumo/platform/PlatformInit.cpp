// Platform start and stop: see PlatformInit.h.
#include "velumo/platform/PlatformInit.h"

#include <SDL2/SDL.h>

#include "velumo/platform/PlatformWindow.h"
#include "velumo/platform/SdlLogNotices.h"
#include "velumo/platform/X11WindowGone.h"

namespace velumo::platform {

uint32_t to_sdl2_init_flags(uint32_t flags) {
    uint32_t sdl2 = 0;
    if (flags & INIT_AUDIO) sdl2 |= SDL_INIT_AUDIO;
    if (flags & INIT_VIDEO) sdl2 |= SDL_INIT_VIDEO;
    if (flags & INIT_GAMEPAD) sdl2 |= SDL_INIT_GAMECONTROLLER;
    if (flags & INIT_EVENTS) sdl2 |= SDL_INIT_EVENTS;
    return sdl2;
}

std::string requested_video_driver() {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER); // also SDL_VIDEODRIVER from the environment
    return asked != nullptr ? asked : "";
}

namespace {

// Without a display SDL falls back to a driver that shows nothing
// (`offscreen`): the program would run, invisible, until killed. Unless the
// user asked for a driver, such a video start counts as failed, with the
// reason in SDL's error.
bool video_shows_windows(uint32_t sdl2_flags) {
    if ((sdl2_flags & SDL_INIT_VIDEO) == 0) return true;
    if (!requested_video_driver().empty()) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || (SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0)) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetError("no display was found ( SDL's only video driver here is '%s', which shows no window )", driver);
    return false;
}

// SDL's own SIGINT and SIGTERM handlers are kept out of every program that
// links the framework while it loads (SdlLeavesStopSignals.cpp).
bool start(uint32_t flags, bool whole) {
    const uint32_t sdl2 = to_sdl2_init_flags(flags);
    filter_sdl_log_notices();
    if ((sdl2 & SDL_INIT_VIDEO) != 0) place_window_gone_handler();
    if ((whole ? SDL_Init(sdl2) : SDL_InitSubSystem(sdl2)) != 0) return false;
    if ((sdl2 & SDL_INIT_VIDEO) != 0) place_window_gone_handler();
    return video_shows_windows(sdl2);
}

} // namespace

bool platform_init(uint32_t flags) { return start(flags, true); }

bool platform_init_subsystem(uint32_t flags) { return start(flags, false); }

void platform_quit_subsystem(uint32_t flags) {
    const uint32_t sdl2 = to_sdl2_init_flags(flags);
    if ((sdl2 & SDL_INIT_VIDEO) != 0) video_ends();
    SDL_QuitSubSystem(sdl2);
}

void platform_quit() {
    forget_all_windows();
    video_ends();
    SDL_Quit();
}

const char* platform_error() {
    const char* text = SDL_GetError();
    return text ? text : "";
}

} // namespace velumo::platform
