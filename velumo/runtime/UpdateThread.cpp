// The optional update thread: see UpdateThread.h.
#include "velumo/runtime/UpdateThread.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "velumo/core/LockWaits.h"
#include "velumo/core/Logging.h"
#include "velumo/runtime/SketchCallbacks.h"

namespace velumo {

namespace {

std::thread             update_thread;
std::mutex              update_mutex;
std::condition_variable update_condition;
bool                    update_thread_running = true;
bool                    update_requested      = false;
// Set under the mutex before the sketch's update() runs, and cleared once it
// has returned: the end in place asks what the thread does meanwhile.
std::atomic<bool>       update_under_way{false};
std::atomic<pid_t>      update_thread_id{0};

void update_thread_body() {
    update_thread_id.store(current_thread_id());
    for (;;) {
        std::unique_lock<std::mutex> lock(update_mutex);
        update_condition.wait(lock, [] { return !update_thread_running || update_requested; });
        if (!update_thread_running) return;
        update_requested = false;
        update_under_way.store(true);
        lock.unlock();
        const struct Returned {
            ~Returned() { update_under_way.store(false); }
        } returned;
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

// Once `update()` is not under way, the thread has seen the stop or will at
// its next look, and ends: it is joined. One left waiting, or running at
// the deadline, is detached.
bool stop_update_thread_in_place(std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard<std::mutex> lock(update_mutex);
        update_thread_running = false;
    }
    update_condition.notify_all();
    if (!update_thread.joinable()) return true;
    if (update_thread.get_id() == std::this_thread::get_id()) { // the end met inside update() itself
        update_thread.detach();
        return true;
    }
    while (update_under_way.load()) {
        if (waits_for_a_lock_held_here(update_thread_id.load())) {
            update_thread.detach();
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            update_thread.detach();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    update_thread.join();
    return true;
}

} // namespace velumo
