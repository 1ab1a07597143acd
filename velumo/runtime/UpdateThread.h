#pragma once
// The optional update thread (setting `update_in_thread`): the sketch's
// `update()` runs on a thread of its own, woken once per due frame.
//
// Requests coalesce: a frame that becomes due while `update()` still runs
// leaves one pending request, and `update()` runs once more afterwards.
// `update()` runs outside the mutex, concurrently with `draw()` on the main
// thread; the sketch synchronises its own data.
#include <chrono>

namespace velumo {

// Starts the thread (the setup turn calls it). Does nothing when it runs.
void start_update_thread();
// Asks for one more `update()` and wakes the thread.
void request_update();
// Stops and joins the thread; nothing when none was started.
void stop_update_thread();
// The same for the run's end in place, on a thread that may hold a lock
// `update()` waits for (EndInPlace.h): waits while `update()` runs, but not
// while all it does is wait for a lock this thread holds (LockWaits.h), nor
// past `deadline`; such a thread is left to the process's end. False when
// `update()` still ran at the deadline.
bool stop_update_thread_in_place(std::chrono::steady_clock::time_point deadline);

} // namespace velumo
