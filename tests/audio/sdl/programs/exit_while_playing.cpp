// A sketch that ends its process with std::exit while its audio device
// plays, as a library or a sketch may, and then, after every exit handler
// and static destructor has run, gives the device thread room to run again
// before the process goes: a device thread that still reads what those
// freed shows under the address sanitizer.
//
// It prints "exit while playing: blocks after the exit handlers N" at the
// very end, where N counts the audio blocks made once every exit handler
// had run (0 when the exit closed the devices).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "velumo/Velumo.h"

namespace {

std::atomic<long> blocks{0};
bool              exiting = false;

// After every exit handler: the fini functions of the executable run last.
__attribute__((destructor)) void give_the_device_thread_room() {
    if (!exiting) return;
    const long before = blocks.load();
    // a device thread still running makes a few blocks in this time
    for (int wait = 0; wait < 50 && blocks.load() < before + 4; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::printf("exit while playing: blocks after the exit handlers %ld\n", blocks.load() - before);
    std::fflush(stdout);
}

} // namespace

void settings() { velumo::audio(0, 2, 48000, 480, velumo::DEFAULT, velumo::DEFAULT, true); }

void audioEvent(velumo::PAudio& device) {
    for (int i = 0; i < 2 * device.buffer_size; ++i) device.output_buffer[i] = 0.0f;
    blocks.fetch_add(1);
}

void draw() {
    if (blocks.load() < 4) return;
    exiting = true;
    std::exit(0);
}
