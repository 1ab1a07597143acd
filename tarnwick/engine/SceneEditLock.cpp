// SceneEditLock: see SceneEditLock.h.
#include "tarnwick/engine/SceneEditLock.h"

#include "tarnwick/engine/AudioBlock.h"

namespace tarnwick {

// taken_ is computed through lock_, so lock_ must stay the first member. A nested instance gets
// false and leaves the unlock to the outer one.
SceneEditLock::SceneEditLock() : lock_(scene_lock()), taken_(!lock_.held_by_this_thread()) {
    if (!taken_) return;
    audio_hold.store(true, std::memory_order_release);
    lock_.lock();
    audio_hold.store(false, std::memory_order_release);
}

SceneEditLock::~SceneEditLock() {
    if (taken_) lock_.unlock();
}

} // namespace tarnwick
