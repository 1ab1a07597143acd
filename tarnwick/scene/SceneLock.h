#pragma once
// The scene lock: the one mutex that keeps the audio thread's tick apart from
// the main thread's scene edits, and the hold flag that lets the main thread
// in ahead of the audio thread.
//
// There are two ways to take it, one per thread:
//
//   - the audio thread locks the mutex it is given once per chunk of at most
//     64 frames (`render_in_chunks`, AudioBlock.h), after waiting while
//     `audio_hold` is up;
//   - everything else (the main thread's edits, loads, saves, the frame
//     update, shutdown, and the tests that stand in for them) takes a
//     `MainThreadSceneLock`: it raises `audio_hold` while it waits, so it gets
//     the scene within one chunk instead of competing with back-to-back
//     chunks, and takes nothing when this thread already holds the lock, so
//     code reached both with and without the lock (a speech generator
//     rendering its text from a parameter setter inside a key command, or
//     from a JSON load before its scene is reachable) needs no second path.
//
// `SceneLockRelease` is the one way to let go: around slow work, when the
// calling thread holds the lock. The mutex itself is not recursive.
//
// `scene_mutex` remembers which thread holds it. Locking and unlocking store
// one thread id in an atomic, so the audio side allocates nothing. The lock
// that `MainThreadSceneLock` and `SceneLockRelease` go through is
// `scene_lock()`; tests install their own (to count, or to pair it with a
// simulated audio thread) with `set_scene_lock`.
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

// A plain mutex that knows its holder (a lockable, as `render_in_chunks` wants).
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

// Up while a `MainThreadSceneLock` waits for the lock; the audio thread
// yields before each chunk while it is up.
extern std::atomic<bool> audio_hold;

// The lock `MainThreadSceneLock` goes through: `scene_mutex` unless another was installed.
SceneLock& scene_lock();
// Installs `lock` in place of `scene_mutex` (null restores it). Only while no
// thread holds either.
void set_scene_lock(SceneLock* lock);

// Holds `scene_lock()` for its lifetime, taken ahead of the audio thread;
// takes nothing when this thread already holds it. A structural change made
// under it must be followed by `TarnwickScene::prepare_caches` before it ends.
class MainThreadSceneLock {
public:
    MainThreadSceneLock();
    ~MainThreadSceneLock();
    MainThreadSceneLock(const MainThreadSceneLock&)            = delete;
    MainThreadSceneLock& operator=(const MainThreadSceneLock&) = delete;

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
