#pragma once
// The scene tree the audio loop plays and the editor edits: the root scene,
// the plane being edited (the root or the room entered last), the rooms
// entered, and the transport flags. Every value starts at its default before
// `main`.
//
// `current_scene`, `playing` and `solo` are the audio loop's own fields
// (AudioLoopState) under the names the editor uses, so the audio thread and
// the editor can never disagree about them; like the root scene they are
// shared with the audio thread and change only under `scene_mutex`.
// `room_stack` belongs to the main thread.
#include <vector>

namespace tarnwick {

class TarnwickScene;
class TarnwickGeneratorRoom;
class TarnwickGeneratorSampler;

// transport, under scene_mutex
extern bool& playing; // true at start
extern bool& solo;    // false

// the scene tree, under scene_mutex
extern TarnwickScene  root_scene;
extern TarnwickScene*& current_scene; // the root or the plane of the room entered last
extern std::vector<TarnwickGeneratorRoom*> room_stack; // rooms entered, outermost first

// every sampler generator reachable from `root_scene` (rooms included), speech
// generators left out, in the order of collect_all_entities; under scene_mutex
std::vector<TarnwickGeneratorSampler*> collect_sampler_generators();

} // namespace tarnwick
