#pragma once
// The scene lock: the one mutex that keeps the audio thread's tick apart from
// the main thread's scene edits, and the seam through which main-thread code
// reaches it.
//
// `scene_mutex` remembers which thread holds it. Main-thread work that may be
// called with or without the lock (a speech generator rendering its text from
// a parameter setter inside a key command, or from a JSON load before its
// scene is reachable) uses the two guards below: `SceneLockRelease` lets go
// of the lock around slow work when the calling thread holds it, and
// `SceneLockHold` takes it only when the calling thread does not already hold
// it. The mutex itself is not recursive.
//
// Threads: the audio thread locks the scene once per chunk of at most 64
// frames; the main thread for edits, loads, saves and drawing. Locking and
// unlocking store one thread id in an atomic, so the audio side allocates
// nothing. The lock that main-thread code goes through is `scene_lock()`;
// tests install their own (to count, or to pair it with a simulated audio
// thread) with `set_scene_lock`.
#include <atomic>
#include <mutex>
#include <thread>

namespace tarnwick {

class SceneLock {
public:
    virtual ~SceneLock()                     = default;
    virtual void lock()                      = 0;
    virtual void unlock()                    = 0;
    virtual bool held_by_this_thread() const = 0;
};

// A plain mutex that knows its holder (usable with std::lock_guard and std::unique_lock).
class SceneMutex final : public SceneLock {
public:
    void lock() override;
    bool try_lock();
    void unlock() override;
    bool held_by_this_thread() const override;

private:
    std::mutex                   mutex_;
    std::atomic<std::thread::id> holder_{};
};

// the process-wide scene mutex that the audio loop and the editor share
extern SceneMutex scene_mutex;

// The lock main-thread scene work goes through: `scene_mutex` unless another was installed.
SceneLock& scene_lock();
// Installs `lock` in place of `scene_mutex` (null restores it). Only while no
// thread holds either.
void set_scene_lock(SceneLock* lock);

// Holds `scene_lock()` for its lifetime; takes nothing when this thread already holds it.
class SceneLockHold {
public:
    SceneLockHold();
    ~SceneLockHold();
    SceneLockHold(const SceneLockHold&)            = delete;
    SceneLockHold& operator=(const SceneLockHold&) = delete;

private:
    SceneLock& lock_;
    bool       taken_;
};

// Releases `scene_lock()` for its lifetime when this thread holds it, and
// takes it back at the end (also when an exception leaves the scope); does
// nothing when this thread does not hold it. Whoever uses it must not keep
// pointers into the scene across the span: the audio thread ticks meanwhile.
class SceneLockRelease {
public:
    SceneLockRelease();
    ~SceneLockRelease();
    SceneLockRelease(const SceneLockRelease&)            = delete;
    SceneLockRelease& operator=(const SceneLockRelease&) = delete;

private:
    SceneLock& lock_;
    bool       released_;
};

} // namespace tarnwick
