#pragma once
// The application shell's global state outside the editor: overlay switches,
// the transport flags, the window sizes the command line chooses, the scene
// tree's root and the plane being edited, the rooms entered and the project
// folder. Every value starts at its default before `main`.
//
// `current_scene`, `playing` and `solo` are the audio loop's own fields
// (AudioLoopState) under the names the editor uses, so the audio thread and
// the editor can never disagree about them; like the root scene they are
// shared with the audio thread and change only under `scene_mutex`. The rest
// belongs to the main thread.
#include <cstdint>
#include <string>
#include <vector>

namespace velumo {
class PWindow;
}

namespace tarnwick {

class TarnwickEntity;
class TarnwickScene;
class TarnwickGeneratorRoom;
class TarnwickGeneratorSampler;

// overlays
extern bool show_ops;  // true
extern bool show_info; // true

// transport, under scene_mutex
extern bool& playing; // true at start
extern bool& solo;    // false

// chosen on the command line before `settings`; -1 = the device's default
extern int audio_sample_rate;
extern int audio_buffer_size;
extern int window_width;  // 1920
extern int window_height; // 1080
extern int second_window_width;   // 960
extern int second_window_height;  // 540
extern int second_window_display; // -1: not given
extern velumo::PWindow* second_window; // the open second window; its close callback sets it back to null
extern bool fullscreen_request;        // "--fullscreen" or the remembered "fullscreen"
// the size to restore when leaving fullscreen; 0 = use the window size
extern int saved_window_width;
extern int saved_window_height;

// the scene tree, under scene_mutex
extern TarnwickScene  root_scene;
extern TarnwickScene*& current_scene; // the root or the plane of the room entered last
extern std::vector<TarnwickGeneratorRoom*> room_stack; // rooms entered, outermost first

extern std::string project_path; // current project folder; empty while untitled

// display name + "[" + id zero-padded to three digits (longer ids keep all) + "]"
std::string entity_label(const TarnwickEntity& entity);

// every sampler generator reachable from `root_scene` (rooms included), speech
// generators left out, in the order of collect_all_entities; under scene_mutex
std::vector<TarnwickGeneratorSampler*> collect_sampler_generators();

} // namespace tarnwick
