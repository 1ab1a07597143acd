// A sketch that gets stuck in its own code and never asks whether a stop
// came, or one that does not get stuck at all. The first argument names
// where it sticks ("settings", "setup", "draw", "mousePressed", "shutdown")
// or "nowhere"; the second how ("sleep": a loop of short sleeps, "spin": a
// busy loop). It writes "ready" on its standard output each time a stop may
// be sent: just before it sticks, and in its second frame (where the one
// that sticks in mousePressed presses the mouse itself). Its shutdown says
// "shutdown ( <the stop> )" first, so a run that ended in order shows it,
// and then takes longer than a stop may wait for a look (as a sketch that
// saves its work does): a stop that was taken must not cut it short.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "StandInSubsystems.h"
#include "velumo/Velumo.h"
#include "velumo/core/StopSignals.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/SketchCallbacks.h"

namespace {

std::string       stuck_in = "nowhere";
bool              sleeps   = true;
volatile bool     spinning = true; // read each turn: no optimiser may drop the busy loop

void say_ready() {
    std::printf("ready\n");
    std::fflush(stdout);
}

void stick_if(const char* place) {
    if (stuck_in != place) return;
    say_ready();
    if (sleeps) {
        for (;;) ::usleep(10000);
    }
    while (spinning) {
    }
}

void press_the_mouse() {
    SDL_Event press{};
    press.type            = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = SDL_GetWindowID(velumo::get_sdl_window());
    press.button.button   = SDL_BUTTON_LEFT;
    press.button.state    = SDL_PRESSED;
    press.button.clicks   = 1;
    SDL_PushEvent(&press);
}

} // namespace

void arguments(const std::vector<std::string>& args) {
    if (!args.empty()) stuck_in = args[0];
    if (args.size() > 1) sleeps = args[1] != "spin";
}

void settings() {
    stand_in::install();
    velumo::size(64, 64);
    stick_if("settings");
}

void setup() { stick_if("setup"); }

void draw() {
    stick_if("draw");
    if (velumo::frameCount != 1) return;
    if (stuck_in == "mousePressed") {
        press_the_mouse();
    } else {
        say_ready();
    }
}

void mousePressed() { stick_if("mousePressed"); }

void shutdown() {
    std::printf("shutdown ( %s )\n", velumo::stop_signal_name(velumo::stop_signal()));
    std::fflush(stdout);
    ::usleep(1'500'000);
    stick_if("shutdown");
}
