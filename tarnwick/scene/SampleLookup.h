#pragma once
// The global sample list and the lookup that hands out players over it.
//
// Every entry owns its sample data; `find_sample` gives each caller a new
// player that borrows that data (owns_data false), so generators keep their
// own playback state while the library holds one copy of each sound.
//
// Lifetime: a borrowed array must outlive every player over it. Whoever
// replaces the list (reload, new and open project) first gives every sampler
// generator a player over the new list (or none), under `scene_mutex`, so
// that the audio thread can no longer reach the old arrays, and only then
// calls `free_samples` on the old list. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "velumo/audio/SamplerT.h"

namespace tarnwick {

// owning pointers; null slots are allowed and skipped
using SampleList = std::vector<velumo::SamplerT<float>*>;

// the application's sample library; empty at start
extern SampleList sample_list;

// A new player over the first non-null entry named exactly `name`, or null:
// same array (not copied, not owned), frame count, rate and name, with the
// construction state of a loaded sample (amplitude 1, speed 1, section over
// every frame, no loop, not playing).
std::unique_ptr<velumo::SamplerT<float>> find_sample_in(const SampleList& list, const std::string& name);

// find_sample_in on the global list
std::unique_ptr<velumo::SamplerT<float>> find_sample(const std::string& name);

// Deletes every non-null entry (with its data when it owns it) and empties
// the list; its storage stays allocated.
void free_samples(SampleList& list);

// the names of the global list's non-null entries, in list order
std::vector<std::string> sample_list_names();

} // namespace tarnwick
