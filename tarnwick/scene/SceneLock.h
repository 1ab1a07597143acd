#pragma once
// `scene_mutex`: the one lock between the audio thread and the main thread.
// The audio thread holds it for each chunk it renders; the main thread holds
// it for every scene edit and for the swap step of anything that replaces
// the scene or the sample list. Whatever is slow (loading, decoding, freeing)
// happens outside it, so the audio thread only waits for the swap.
#include <mutex>

namespace tarnwick {

extern std::mutex scene_mutex;

} // namespace tarnwick
