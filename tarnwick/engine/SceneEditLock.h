#pragma once
// SceneEditLock: how main-thread code takes the scene for an edit. It raises
// `audio_hold` before it locks, so the audio thread stops queueing for the
// mutex after its current chunk and the editor gets the scene within one
// chunk instead of competing with it, and lowers the flag once it holds the
// lock. Takes nothing when this thread already holds the scene lock, so
// edits nest. Main thread only.
#include "tarnwick/scene/SceneLock.h"

namespace tarnwick {

class SceneEditLock {
public:
    SceneEditLock();
    ~SceneEditLock();
    SceneEditLock(const SceneEditLock&)            = delete;
    SceneEditLock& operator=(const SceneEditLock&) = delete;

private:
    SceneLock& lock_;
    bool       taken_;
};

} // namespace tarnwick
