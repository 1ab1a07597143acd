// The scene tree and the transport flags.
//
// The transport flags and the edited plane live in the audio loop's state;
// the references below are bound to it during static initialisation, and
// binding the first of them also points the audio loop at `root_scene`.
// Nothing may read these names from another unit's static initialiser.
#include "tarnwick/engine/SceneTree.h"

#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/GeneratorSpeech.h"
#include "tarnwick/scene/Scene.h"

namespace tarnwick {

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
