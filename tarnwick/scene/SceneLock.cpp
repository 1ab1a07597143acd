// The scene mutex, the hold flag, the installed scene lock and the two guards.
#include "tarnwick/scene/SceneLock.h"

namespace tarnwick {

SceneMutex        scene_mutex;
std::atomic<bool> audio_hold{false};

namespace {
std::atomic<SceneLock*> installed_lock{nullptr};
} // namespace

void SceneMutex::lock() {
    mutex_.lock();
    holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool SceneMutex::try_lock() {
    if (!mutex_.try_lock()) return false;
    holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void SceneMutex::unlock() {
    holder_.store(std::thread::id{}, std::memory_order_relaxed);
    mutex_.unlock();
}

// Only the holder itself stored its own id, so a thread that sees its id
// really holds the mutex; any other thread sees another id or none.
bool SceneMutex::held_by_this_thread() const {
    return holder_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

SceneLock& scene_lock() {
    SceneLock* lock = installed_lock.load(std::memory_order_acquire);
    return lock ? *lock : scene_mutex;
}

void set_scene_lock(SceneLock* lock) { installed_lock.store(lock, std::memory_order_release); }

MainThreadSceneLock::MainThreadSceneLock() : lock_(scene_lock()), taken_(!lock_.held_by_this_thread()) {
    if (!taken_) return;
    audio_hold.store(true, std::memory_order_release);
    lock_.lock();
    audio_hold.store(false, std::memory_order_release);
}

MainThreadSceneLock::~MainThreadSceneLock() {
    if (taken_) lock_.unlock();
}

SceneLockRelease::SceneLockRelease() : lock_(scene_lock()), released_(lock_.held_by_this_thread()) {
    if (released_) lock_.unlock();
}

SceneLockRelease::~SceneLockRelease() {
    if (released_) lock_.lock();
}

} // namespace tarnwick
