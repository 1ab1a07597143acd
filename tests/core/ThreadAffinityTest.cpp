// Pinning a thread to one processor.
#include "velumo/core/ThreadAffinity.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <thread>

namespace {

using namespace velumo;

// Reads the mask of whichever thread calls it, so each check has to run on the thread it is about.
cpu_set_t current_affinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof(set), &set);
    return set;
}

TEST(ThreadAffinity, PinsOnlyTheCallingThread) {
    const cpu_set_t before = current_affinity();
    int             target = -1;
    // Counting down and overwriting leaves the lowest match; -1 remains if there is none.
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
        if (CPU_ISSET(cpu, &before)) target = cpu; // the lowest allowed processor
    ASSERT_GE(target, 0);

    // A thread of its own takes the pinning, so the test thread's mask stays comparable and later
    // tests do not inherit it.
    std::thread worker([&] {
        pin_thread_to_cpu(target);
        const cpu_set_t pinned = current_affinity();
        EXPECT_EQ(CPU_COUNT(&pinned), 1);
        EXPECT_TRUE(CPU_ISSET(target, &pinned));
        // indices outside 0..1023 leave the affinity alone
        for (int bad : {-1, 1024, 100000}) {
            pin_thread_to_cpu(bad);
            const cpu_set_t after = current_affinity();
            EXPECT_TRUE(CPU_EQUAL(&after, &pinned)) << bad;
        }
    });
    // The join ensures every pinning call has run before the main mask is read again.
    worker.join();

    const cpu_set_t main_after = current_affinity();
    EXPECT_TRUE(CPU_EQUAL(&main_after, &before));
}

} // namespace
