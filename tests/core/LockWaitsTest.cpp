// Whether another thread waits for a lock this thread holds: a thread that
// waits for a mutex held here (plain, recursive, priority-inheriting) or for
// a reader-writer lock held here exclusively (to share it or to hold it) is
// told apart from one that waits for a lock another thread holds, sleeps,
// waits on a condition variable or runs, and from one that waits on a
// futex of the program's own which is no lock, however much its word and
// neighbours look like one held here: waited on with another value than a
// taken mutex's, by another operation than a plain wait, or where a
// reader-writer lock keeps its writer without being in its write phase.
#include "velumo/core/LockWaits.h"

#include <gtest/gtest.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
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

// Futex words of the program's own, no lock: each beside this thread's id
// where a lock would keep its owner (set once the holder's id is known).
struct alignas(pthread_rwlock_t) OwnFutexes {
    std::uint32_t words[16];
};
OwnFutexes       beside_owner{};  // a word at [4], the id where a mutex keeps its owner
pthread_rwlock_t writer_lookalike; // no lock: the id where a reader-writer lock keeps its writer
std::uint32_t    requeue_target = 0; // a priority-inheriting word nobody holds

constexpr size_t own_word = 4;

std::uint32_t* word_of(pthread_rwlock_t& lookalike) {
    return reinterpret_cast<std::uint32_t*>(&lookalike.__data.__wrphase_futex);
}

void place_this_threads_id() {
    const pid_t self = velumo::current_thread_id();
    constexpr std::ptrdiff_t owner_from_word =
        static_cast<std::ptrdiff_t>(offsetof(pthread_mutex_t, __data.__owner)) -
        static_cast<std::ptrdiff_t>(offsetof(pthread_mutex_t, __data.__lock));
    beside_owner = {};
    beside_owner.words[own_word + owner_from_word / sizeof(std::uint32_t)] = static_cast<std::uint32_t>(self);
    writer_lookalike                        = {};
    writer_lookalike.__data.__cur_writer    = self;
    writer_lookalike.__data.__wrphase_futex = 3; // no write phase: __readers holds none of its bits
}

// A plain futex wait on `word` for `value`, again and again until `done`.
void wait_on(std::uint32_t* word, int op, std::uint32_t value, const std::atomic<bool>& done) {
    *word = value;
    while (!done.load()) {
        timespec piece{0, 50'000'000};
        ::syscall(SYS_futex, word, op, value, &piece, nullptr, 0);
    }
}

// A condition wait that a priority-inheriting mutex's word would take over
// (FUTEX_WAIT_REQUEUE_PI), with a taken mutex's value, until `done`. Its
// limit is a moment on the monotonic clock; FUTEX_WAKE does not end it.
void wait_to_be_requeued(std::uint32_t* word, const std::atomic<bool>& done) {
    *word = 2;
    while (!done.load()) {
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_nsec += 50'000'000;
        if (until.tv_nsec >= 1'000'000'000) {
            until.tv_nsec -= 1'000'000'000;
            ++until.tv_sec;
        }
        ::syscall(SYS_futex, word, FUTEX_WAIT_REQUEUE_PI_PRIVATE, 2, &until, &requeue_target, 0);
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
        {"a futex of its own waited on with another value than a taken mutex's, beside this thread's id", false,
         [](std::atomic<bool>& done) { wait_on(&beside_owner.words[own_word], FUTEX_WAIT_PRIVATE, 1, done); }},
        {"a futex of its own waited on to be requeued, with a taken mutex's value, beside this thread's id", false,
         [](std::atomic<bool>& done) { wait_to_be_requeued(&beside_owner.words[own_word], done); }},
        {"a futex of its own waited on with a writer's value, this thread's id where a writer is kept", false,
         [](std::atomic<bool>& done) { wait_on(word_of(writer_lookalike), FUTEX_WAIT_PRIVATE, 3, done); }},
    };
    place_this_threads_id();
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
