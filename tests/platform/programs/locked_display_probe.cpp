// A sketch whose audio hook waits for a lock that its draw() holds while
// draw() talks to the X server, as an application that keeps the audio
// thread off its scene with a mutex does. In its third frame draw() takes
// the lock, waits until the audio hook waits for it, says "holding" (the
// test then ends the X server), waits until the display's loss is a stop
// (the watch hears the hang-up) and makes a round trip to the server, still
// holding the lock: the call meets the loss, and the run ends from inside
// it. Its shutdown() says "shutdown ( <the stop> )", as a sketch that keeps
// its work says what it kept.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "velumo/Velumo.h"
#include "velumo/core/StopSignals.h"
#include "velumo/runtime/PlatformWrappers.h"

namespace {

std::mutex        scene;
std::atomic<bool> hook_waits{false};

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void round_trip_to_the_server() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(velumo::get_sdl_window(), &info) && info.subsystem == SDL_SYSWM_X11)
        XSync(info.info.x11.display, False);
}

} // namespace

void settings() {
    velumo::size(160, 120);
    velumo::audio(0, 2, 48000, 256, velumo::DEFAULT, velumo::DEFAULT, true);
}

void draw() {
    if (velumo::frameCount != 2) return;
    const std::lock_guard<std::mutex> hold(scene);
    while (!hook_waits.load()) ::usleep(1000);
    say("holding");
    while (velumo::stop_signal() == 0) ::usleep(1000);
    round_trip_to_the_server();
    say("the call returned");
}

void audioEvent(velumo::PAudio&) {
    hook_waits.store(true);
    const std::lock_guard<std::mutex> hold(scene);
    hook_waits.store(false);
}

void shutdown() { say(std::string("shutdown ( ") + velumo::stop_signal_name(velumo::settle_stop_signal()) + " )"); }
