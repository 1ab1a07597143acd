// update() on a thread of its own (setting `update_in_thread`): the frame
// loop wakes it once per frame while draw() runs on the main thread. The
// sketch ends the run from the update thread, which `exit` allows, and quit
// joins the thread before anything else shuts down.
#include <atomic>
#include <thread>

#include "velumo/Velumo.h"

namespace {

std::thread::id  main_thread;
std::atomic<int> updates_elsewhere{0};
std::atomic<int> updates_on_main{0};

} // namespace

void settings() {
    velumo::update_in_thread = true;
}

void setup() {
    main_thread = std::this_thread::get_id();
}

void update() {
    if (std::this_thread::get_id() == main_thread) {
        ++updates_on_main;
        return;
    }
    if (++updates_elsewhere == 10) {
        velumo::console("update ran 10 times on its own thread");
        velumo::exit();
    }
}

void shutdown() {
    velumo::console("updates on the main thread: ", updates_on_main.load());
}
