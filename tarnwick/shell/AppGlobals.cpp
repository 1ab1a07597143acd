// The shell's global state and the small operations on it.
//
// The transport flags and the edited plane live in the audio loop's state;
// the references below are bound to it during static initialisation, and
// binding the first of them also points the audio loop at `root_scene`.
// Nothing may read these names from another unit's static initialiser.
#include "tarnwick/shell/AppGlobals.h"

#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/GeneratorSpeech.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/shell/AudioBlock.h"
#include "velumo/core/NumberFormat.h"

namespace tarnwick {

bool show_ops  = true;
bool show_info = true;

int              audio_sample_rate     = -1;
int              audio_buffer_size     = -1;
int              window_width          = 1920;
int              window_height         = 1080;
int              second_window_width   = 960;
int              second_window_height  = 540;
int              second_window_display = -1;
velumo::PWindow* second_window         = nullptr;
bool             fullscreen_request    = false;
int              saved_window_width    = 0;
int              saved_window_height   = 0;

TarnwickScene root_scene;

namespace {

AudioLoopState& audio_state_on_root() {
    AudioLoopState& s = audio_loop_state();
    s.root_scene      = &root_scene;
    s.current_scene   = &root_scene;
    s.playing         = true;
    return s;
}

} // namespace

TarnwickScene*& current_scene = audio_state_on_root().current_scene;
bool&           playing       = audio_loop_state().playing;
bool&           solo          = audio_loop_state().solo;

std::vector<TarnwickGeneratorRoom*> room_stack;
std::string                         project_path;

std::string entity_label(const TarnwickEntity& entity) {
    return entity.display_name() + "[" + velumo::nf(static_cast<int>(entity.id), 3) + "]";
}

std::vector<TarnwickGeneratorSampler*> collect_sampler_generators() {
    std::vector<TarnwickEntity*> all;
    root_scene.collect_all_entities(all);
    std::vector<TarnwickGeneratorSampler*> out;
    for (TarnwickEntity* e : all) {
        auto* sampler = dynamic_cast<TarnwickGeneratorSampler*>(e);
        if (sampler != nullptr && dynamic_cast<TarnwickGeneratorSpeech*>(e) == nullptr) out.push_back(sampler);
    }
    return out;
}

} // namespace tarnwick
