// A thread of the sketch's that holds a C stream's lock for ever, as SDL's
// disk audio driver stuck in its write holds its file's: the end's flush
// meets a lock no one lets go of.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

// Returns once the thread holds the lock of `stream`.
inline void hold_stream_for_ever(FILE* stream) {
    static std::atomic<bool> held{false};
    std::thread([stream] {
        flockfile(stream);
        held.store(true);
        for (;;) ::pause();
    }).detach();
    while (!held.load()) ::usleep(1000);
}
