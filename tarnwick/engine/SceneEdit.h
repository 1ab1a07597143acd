#pragma once
// SceneEdit: how the main thread takes the scene for an edit, a load or a
// draw. It raises `audio_hold` before it locks the scene mutex and lowers it
// once it holds it; the audio thread yields while the flag is up before each
// chunk, so the main thread gets the scene within one chunk instead of
// competing with back-to-back chunks.
//
// Threads: main thread only. A structural change made under it must be
// followed by `TarnwickScene::prepare_caches` before the guard ends.
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/scene/SceneLock.h"

namespace tarnwick {

template <class Mutex = SceneMutex>
class SceneEdit {
public:
    explicit SceneEdit(Mutex& mutex = scene_mutex) : mutex_(mutex) {
        audio_hold.store(true, std::memory_order_release);
        mutex_.lock();
        audio_hold.store(false, std::memory_order_release);
    }
    ~SceneEdit() { mutex_.unlock(); }
    SceneEdit(const SceneEdit&)            = delete;
    SceneEdit& operator=(const SceneEdit&) = delete;

private:
    Mutex& mutex_;
};

} // namespace tarnwick
