// A program that links the framework and never asks whether a stop came, as
// a benchmark's `main` does: it starts SDL itself (the first argument names
// what: "events" or "video", "none" for nothing), writes "ready" on its
// standard output and then waits for ever. A stop signal must end it; the
// status says which signal did (a status of 0 means SDL was not started).
#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "none";
    Uint32      flags = 0;
    if (std::strcmp(what, "events") == 0) flags = SDL_INIT_EVENTS;
    if (std::strcmp(what, "video") == 0) flags = SDL_INIT_VIDEO;
    if (flags != 0 && SDL_Init(flags) != 0) {
        std::fprintf(stderr, "SDL_Init(%s) failed: %s\n", what, SDL_GetError());
        return 0;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
}
