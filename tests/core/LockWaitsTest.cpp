// Whether another thread waits for a lock this thread holds: a thread that
// waits for a mutex held here (plain, recursive, priority-inheriting) or for
// a reader-writer lock held here exclusively (to share it or to hold it) is
// told apart from one that waits for a lock another thread holds, sleeps,
// waits on a condition variable or runs.
#include "velumo/core/LockWaits.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Whether the kernel has `thread` waiting inside a system call (its
// /proc/self/task/<id>/syscall no longer reads "running").
bool waits_in_the_kernel(pid_t thread) {
    std::ifstream     in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return !text.empty() && text.rfind("running", 0) != 0;
}

struct Row {
    const char* what;
    bool        held_here;
    // runs on the other thread until `done` (or until it has the lock)
    std::function<void(std::atomic<bool>& done)> wait;
};

std::mutex           plain;
std::recursive_mutex recursive;
std::mutex           elsewhere; // held by a third thread
pthread_mutex_t      inheriting;
std::shared_mutex    reader_writer;
std::shared_mutex    reader_writer_elsewhere; // held exclusively by a third thread
std::shared_mutex    shared_elsewhere;        // shared by a third thread

void spin_until(const std::atomic<bool>& done) {
    while (!done.load()) {
    }
}

} // namespace

TEST(LockWaits, AThreadWaitingForALockHeldHereIsToldApartFromEveryOtherWait) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&inheriting, &attributes);
    pthread_mutexattr_destroy(&attributes);
    std::mutex              idle;
    std::condition_variable never;

    const Row rows[] = {
        {"a plain mutex held here", true, [](std::atomic<bool>&) { const std::lock_guard<std::mutex> hold(plain); }},
        {"a recursive mutex held here", true,
         [](std::atomic<bool>&) { const std::lock_guard<std::recursive_mutex> hold(recursive); }},
        {"a priority-inheriting mutex held here", true,
         [](std::atomic<bool>&) {
             pthread_mutex_lock(&inheriting);
             pthread_mutex_unlock(&inheriting);
         }},
        {"a reader-writer lock held here, waited for shared", true,
         [](std::atomic<bool>&) { const std::shared_lock<std::shared_mutex> hold(reader_writer); }},
        {"a reader-writer lock held here, waited for exclusively", true,
         [](std::atomic<bool>&) { const std::lock_guard<std::shared_mutex> hold(reader_writer); }},
        {"a mutex another thread holds", false,
         [](std::atomic<bool>&) { const std::lock_guard<std::mutex> hold(elsewhere); }},
        {"a reader-writer lock another thread holds, waited for shared", false,
         [](std::atomic<bool>&) { const std::shared_lock<std::shared_mutex> hold(reader_writer_elsewhere); }},
        {"a reader-writer lock another thread shares, waited for exclusively", false,
         [](std::atomic<bool>&) { const std::lock_guard<std::shared_mutex> hold(shared_elsewhere); }},
        {"a sleep", false,
         [](std::atomic<bool>& done) {
             while (!done.load()) std::this_thread::sleep_for(50ms);
         }},
        {"a condition variable", false,
         [&](std::atomic<bool>& done) {
             std::unique_lock<std::mutex> lock(idle);
             while (!done.load()) never.wait_for(lock, 50ms);
         }},
        {"nothing: it runs", false, [](std::atomic<bool>& done) { spin_until(done); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::atomic<pid_t> id{0};
        std::atomic<bool>  done{false};
        std::thread        other;
        bool               answer = false;
        {
            const std::lock_guard<std::mutex>           hold_plain(plain);
            const std::lock_guard<std::recursive_mutex> hold_recursive(recursive);
            pthread_mutex_lock(&inheriting);
            const std::lock_guard<std::shared_mutex> hold_reader_writer(reader_writer);
            std::atomic<bool> third_holds{false}, release_third{false};
            std::thread       third([&] {
                const std::lock_guard<std::mutex>         hold(elsewhere);
                const std::lock_guard<std::shared_mutex>  hold_exclusively(reader_writer_elsewhere);
                const std::shared_lock<std::shared_mutex> share(shared_elsewhere);
                third_holds.store(true);
                spin_until(release_third);
            });
            while (!third_holds.load()) std::this_thread::yield();

            other = std::thread([&] {
                id.store(velumo::current_thread_id());
                row.wait(done);
            });
            while (id.load() == 0) std::this_thread::yield();
            // a thread that runs never waits in the kernel: it is asked at once
            if (std::string(row.what) != "nothing: it runs") {
                const auto until = std::chrono::steady_clock::now() + 10s;
                while (!waits_in_the_kernel(id.load()) && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(1ms);
            }
            answer = velumo::waits_for_a_lock_held_here(id.load());
            done.store(true);
            release_third.store(true);
            third.join();
            pthread_mutex_unlock(&inheriting);
        } // the locks held here go: a thread waiting for one takes it and ends
        other.join();
        EXPECT_EQ(answer, row.held_here);
    }
    pthread_mutex_destroy(&inheriting);
}
