// Closing the main window without ending the run (`window_close_quits`
// false): windowClosed() is called, the window and `g` go away, audio goes
// on, and the next quit ends the run.
//
// The sketch plays both the user and the platform: on frame 3 it sends the
// close request a user's click would, followed by the quit the platform
// queues when the last window is asked to close (which the runtime
// swallows). Once audio has gone on for a while it sends a second quit,
// which ends the run.
#include <SDL2/SDL.h>

#include "StandInSubsystems.h"
#include "velumo/core/Logging.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SketchSettings.h"

namespace {

constexpr long AUDIO_BLOCKS_AFTER_CLOSE = 20;

bool window_closed       = false;
long blocks_at_close     = 0;
bool final_quit_sent     = false;
int  draws_after_close   = 0;

void push_quit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void push_close_request() {
    SDL_Event close{};
    close.type            = SDL_WINDOWEVENT;
    close.window.event    = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(velumo::get_sdl_window());
    SDL_PushEvent(&close);
}

} // namespace

void settings() {
    stand_in::install();
    velumo::size(160, 120);
    velumo::audio(0, 2, 48000, 512, velumo::DEFAULT, velumo::DEFAULT, false);
    velumo::window_close_quits = false;
}

void draw() {
    if (window_closed) ++draws_after_close;
    if (velumo::frameCount == 3) {
        push_close_request();
        push_quit();
    }
}

void windowClosed() {
    window_closed   = true;
    blocks_at_close = stand_in::audio_blocks_pumped();
    velumo::console("windowClosed called");
}

void update() {
    if (!window_closed || final_quit_sent) return;
    const long blocks_since = stand_in::audio_blocks_pumped() - blocks_at_close;
    if (blocks_since < AUDIO_BLOCKS_AFTER_CLOSE) return;
    velumo::console("after close: g is ", velumo::g ? "set" : "null", ", window is ",
                    velumo::get_sdl_window() ? "registered" : "gone", ", draws ", draws_after_close);
    velumo::console("audio still running after close: ", blocks_since, " blocks");
    final_quit_sent = true;
    push_quit();
}

void shutdown() {
    velumo::console("run ended, final quit ", final_quit_sent ? "sent" : "not sent");
}
