#pragma once
// Whether another thread of this process waits for a lock that the calling
// thread holds, asked of the kernel and of the lock: the thread is inside a
// futex wait (its system call, /proc/self/task/<id>/syscall), and the futex
// is the lock word of a mutex, or a wait word of a reader-writer lock, whose
// owner, as the C library records it beside that word, is the calling
// thread. A reader-writer lock records its owner only while it is held
// exclusively: a thread that waits for one the calling thread only shares
// is not told from one that waits for another reader.
//
// For a way out that runs on a thread holding locks it never lets go (the
// run's end in place, EndInPlace.h): a thread that waits for one of them
// cannot move again before the process ends, so it is no reason to wait,
// while a thread that runs, sleeps or waits for anything else may move
// again at any moment. A thread about to wait, not yet inside the call, is
// running; where the kernel does not say (no /proc), every answer is no.
#include <sys/types.h>

namespace velumo {

// The kernel's id of the calling thread (what /proc/self/task lists).
pid_t current_thread_id();

// Whether `thread` (a kernel thread id of this process) waits now for a
// mutex, or a reader-writer lock, the calling thread holds (the latter
// exclusively).
bool waits_for_a_lock_held_here(pid_t thread);

} // namespace velumo
