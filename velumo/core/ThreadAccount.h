#pragma once
// What the kernel says of one thread of this process: how long it ran and
// how long it waited for a processor (/proc/self/task/<id>/schedstat), and
// how it is blocked (.../stat's state, .../syscall's call). The only account that tells a
// thread kept from running by a busy machine from one that spins, sleeps of
// its own accord or waits for other work of the program. Read without
// allocating or taking a lock (open, read, close into buffers on the stack),
// so that the watch over untaken stops can read it while the program it
// watches holds the allocator's lock.
#include <sys/types.h>

#include <cstdint>

namespace velumo {

struct ThreadTimes {
    int64_t ran_ns;    // on a processor, since the thread began
    int64_t waited_ns; // runnable but waiting for a processor, since the thread began
};

// The thread's times; false when the kernel does not say (no /proc, a
// kernel without schedstat, a thread that has ended).
bool read_thread_times(pid_t thread, ThreadTimes& times);

// Whether the thread sleeps now of its own accord: in an interruptible
// sleep (a timed sleep, a poll, a read that waits for input), but not in a
// wait for the program's own work: a child process it waits for (wait4,
// waitid: `waitpid()`, `system()`) or another thread of the program (a
// futex: a join, a lock, a condition, the GL driver's rendering threads).
// False when it runs or waits for a processor (the kernel adds that wait to
// its account only once it runs again), when the machine holds it (an
// uninterruptible wait for the disk or for memory), when it is stopped, and
// when the kernel does not say.
bool sleeps_of_its_own_accord(pid_t thread);

// Whether the thread is blocked now waiting for another thread of the
// program: a lock or a condition it holds (a futex). False in every other
// state, and when the kernel does not say.
bool waits_for_another_thread(pid_t thread);

// The calling thread's id, as the kernel names it in /proc.
pid_t calling_thread_id();

} // namespace velumo
