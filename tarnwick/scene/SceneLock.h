#pragma once
// The scene lock: the one mutex that keeps the audio thread's tick apart from
// the main thread's scene edits, loads and drawing. The audio thread takes it
// once per chunk of at most 64 frames; the main thread sets `audio_hold`
// first so it gets the lock within one chunk.
#include <mutex>

namespace tarnwick {

extern std::mutex scene_mutex;

} // namespace tarnwick
