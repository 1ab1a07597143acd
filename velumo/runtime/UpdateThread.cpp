// The optional update thread: see UpdateThread.h.
#include "velumo/runtime/UpdateThread.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "velumo/core/Logging.h"
#include "velumo/runtime/SketchCallbacks.h"

namespace velumo {

namespace {

std::thread             update_thread;
std::mutex              update_mutex;
std::condition_variable update_condition;
bool                    update_thread_running = true;
bool                    update_requested      = false;

void update_thread_body() {
    for (;;) {
        std::unique_lock<std::mutex> lock(update_mutex);
        update_condition.wait(lock, [] { return !update_thread_running || update_requested; });
        if (!update_thread_running) return;
        update_requested = false;
        lock.unlock();
        try {
            call_update();
        } catch (const std::exception& failure) {
            error("'", "update", "' :: ", "uncaught exception on the update thread: ", failure.what());
        } catch (...) {
            error("'", "update", "' :: ", "uncaught exception on the update thread");
        }
    }
}

} // namespace

void start_update_thread() {
    if (update_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(update_mutex);
        update_thread_running = true;
        update_requested      = false;
    }
    update_thread = std::thread(update_thread_body);
}

void request_update() {
    {
        std::lock_guard<std::mutex> lock(update_mutex);
        update_requested = true;
    }
    update_condition.notify_one();
}

void stop_update_thread() {
    {
        std::lock_guard<std::mutex> lock(update_mutex);
        update_thread_running = false;
    }
    update_condition.notify_all();
    if (update_thread.joinable()) update_thread.join();
}

} // namespace velumo
