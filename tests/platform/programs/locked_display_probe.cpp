// A sketch whose draw() talks to the X server, in its third frame, while
// another thread of the sketch's runs its code: the audio hook or update()
// (on its own thread, `update_in_thread`). The environment's PROBE_MODE
// says what that thread does:
//   hook-waits, update-waits: it waits for a lock that draw() holds, as an
//     application that keeps the audio thread off its scene with a mutex;
//   hook-waits-shared, update-waits-shared, update-waits-exclusive: the
//     lock is a reader-writer lock (std::shared_mutex) that draw() holds
//     exclusively, and the other thread waits to share it or to hold it
//     exclusively;
//   hook-waits-robust, update-waits-robust: the lock is a robust mutex,
//     whose waiter the kernel shows waiting for another value than a plain
//     mutex's (the holder's id), so the end cannot tell it waits here;
//   hook-runs, update-runs:   it runs on (a sleep) until 2 s after the stop.
// draw() waits until the other thread is at it, says "other thread at it"
// (the test then ends the X server), waits until the display's loss is a
// stop (the watch hears the hang-up) and makes a round trip to the server,
// still holding the lock: the call meets the loss, and the run ends from
// inside it. Its shutdown() says "shutdown ( <the stop> )", as a sketch that
// keeps its work says what it kept, and "overlap" when it ran while the
// other thread was inside the sketch's code.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "velumo/Velumo.h"
#include "velumo/core/StopSignals.h"
#include "velumo/runtime/PlatformWrappers.h"

namespace {

std::mutex        scene;
std::shared_mutex shared_scene;
pthread_mutex_t   robust_scene;
std::atomic<bool> other_at_it{false};  // the other thread waits for the lock, or runs on
std::atomic<bool> other_inside{false}; // the other thread is inside the sketch's code past its wait

const char* mode() {
    const char* named = std::getenv("PROBE_MODE");
    return named != nullptr ? named : "hook-waits";
}

bool mode_is(const char* name) { return std::strcmp(mode(), name) == 0; }
bool hook_mode() { return std::strncmp(mode(), "hook-", 5) == 0; }
bool waits_mode() { return std::strstr(mode(), "-waits") != nullptr; }
bool shared_lock_mode() { return mode_is("hook-waits-shared") || mode_is("update-waits-shared"); }
bool exclusive_lock_mode() { return mode_is("update-waits-exclusive"); }
bool reader_writer_mode() { return shared_lock_mode() || exclusive_lock_mode(); }
bool robust_mode() { return mode_is("hook-waits-robust") || mode_is("update-waits-robust"); }

// draw()'s hold on the lock the other thread waits for.
class SceneHold {
public:
    SceneHold() {
        if (reader_writer_mode()) shared_scene.lock();
        else if (robust_mode()) pthread_mutex_lock(&robust_scene);
        else scene.lock();
    }
    ~SceneHold() {
        if (reader_writer_mode()) shared_scene.unlock();
        else if (robust_mode()) pthread_mutex_unlock(&robust_scene);
        else scene.unlock();
    }
    SceneHold(const SceneHold&)            = delete;
    SceneHold& operator=(const SceneHold&) = delete;
};

// The other thread's wait for the lock draw() holds, and its turn under it.
void take_the_lock_in_turn() {
    if (shared_lock_mode()) {
        const std::shared_lock<std::shared_mutex> hold(shared_scene);
        other_at_it.store(false);
    } else if (exclusive_lock_mode()) {
        const std::lock_guard<std::shared_mutex> hold(shared_scene);
        other_at_it.store(false);
    } else if (robust_mode()) {
        pthread_mutex_lock(&robust_scene);
        other_at_it.store(false);
        pthread_mutex_unlock(&robust_scene);
    } else {
        const std::lock_guard<std::mutex> hold(scene);
        other_at_it.store(false);
    }
}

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

// What the other thread does each time it runs the sketch's code.
void other_thread_turn() {
    if (waits_mode()) {
        // the hook comes back once a block; update() comes back by itself
        // until the stop, since the frame loop asks for no update while
        // draw() holds the lock
        do {
            other_at_it.store(true);
            take_the_lock_in_turn();
        } while (!hook_mode() && velumo::stop_signal() == 0 && ::usleep(1000) == 0);
        return;
    }
    if (other_at_it.exchange(true)) return; // once: its first turn runs on
    other_inside.store(true);
    while (velumo::stop_signal() == 0) ::usleep(1000);
    ::usleep(2'000'000);
    other_inside.store(false);
}

} // namespace

void settings() {
    pthread_mutexattr_t robust;
    pthread_mutexattr_init(&robust);
    pthread_mutexattr_setrobust(&robust, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&robust_scene, &robust);
    pthread_mutexattr_destroy(&robust);
    velumo::size(160, 120);
    if (hook_mode()) velumo::audio(0, 2, 48000, 256, velumo::DEFAULT, velumo::DEFAULT, true);
    else velumo::update_in_thread = true;
}

void draw() {
    if (velumo::frameCount != 2) return;
    const SceneHold hold;
    while (!other_at_it.load()) ::usleep(1000);
    say("other thread at it");
    while (velumo::stop_signal() == 0) ::usleep(1000);
    round_trip_to_the_server();
    say("the call returned");
}

void update() {
    if (!hook_mode()) other_thread_turn();
}

void audioEvent(velumo::PAudio&) { other_thread_turn(); }

void shutdown() {
    say(std::string("shutdown ( ") + velumo::stop_signal_name(velumo::settle_stop_signal()) + " )" +
        (other_inside.load() ? " overlap" : ""));
}
