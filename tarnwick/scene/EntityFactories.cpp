// The entity factories: "type" to class, nothing more. Every field beyond
// the type is the entity's own `load`.
#include "tarnwick/scene/EntityFactories.h"

#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/GeneratorSpeech.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/ManipulatorKinds.h"
#include "tarnwick/scene/ManipulatorTrigger.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "velumo/core/Logging.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

// Turns the type text of a saved element into a newly made scene object. The loaders get that text
// through element_type, compare it with fixed strings and return at the first match; falling past
// the last comparison logs the text and returns null. An element without the key yields an empty
// string, so it ends in the same warning as an unknown one. Transporters and generators also need
// the load context for its sample rate, and samplers and rooms for its sample lookup.
std::string element_type(const velumo::JSONObject& element) {
    return element.hasKey("type") ? element.getString("type") : std::string();
}

std::unique_ptr<TarnwickListener> load_listener(const velumo::JSONObject& element) {
    const std::string t = element_type(element);
    // Whole strings are compared, so "listener_stereo" does not stop here although it starts with
    // the same letters, and the order of the tests does not matter.
    if (t == "listener") return std::make_unique<TarnwickListener>();
    if (t == "listener_stereo") return std::make_unique<TarnwickListenerStereo>();
    velumo::warning("unknown listener type: '", t, "'");
    return nullptr;
}

std::unique_ptr<SceneManipulator> load_manipulator(const velumo::JSONObject& element) {
    const std::string t = element_type(element);
    // These literals are part of the file format: after changing one, an element stored with the
    // old text would load as null.
    if (t == "manipulator_pitch") return std::make_unique<TarnwickManipulatorPitch>();
    if (t == "manipulator_radius") return std::make_unique<TarnwickManipulatorRadius>();
    if (t == "manipulator_cutoff") return std::make_unique<TarnwickManipulatorCutoff>();
    if (t == "manipulator_volume") return std::make_unique<TarnwickManipulatorVolume>();
    if (t == "manipulator_q") return std::make_unique<TarnwickManipulatorQ>();
    if (t == "manipulator_trigger") return std::make_unique<TarnwickManipulatorTrigger>();
    velumo::warning("unknown manipulator type: '", t, "'");
    return nullptr;
}

std::unique_ptr<TarnwickTransporter> load_transporter(const velumo::JSONObject& element,
                                                      const TarnwickLoadContext& context) {
    const std::string t = element_type(element);
    if (t == "transporter_circle") return std::make_unique<TarnwickTransporterCircle>(context.sample_rate);
    if (t == "transporter_ab") return std::make_unique<TarnwickTransporterAB>(context.sample_rate);
    if (t == "transporter_path") return std::make_unique<TarnwickTransporterPath>(context.sample_rate);
    velumo::warning("unknown transporter type: '", t, "'");
    return nullptr;
}

namespace {

// A sample that cannot be found is not a failed load: the caller still gets a sampler, only
// without a player.
std::unique_ptr<TarnwickGenerator> make_sampler(const velumo::JSONObject& element,
                                                const TarnwickLoadContext& context) {
    const std::string name = element.hasKey("sample_name") ? element.getString("sample_name") : std::string();
    std::unique_ptr<velumo::SamplerT<float>> player;
    // The lookup may be unset, so it is tested before the call; player then stays null and takes
    // the same path as a name that was not found.
    if (context.find_sample) player = context.find_sample(name);
    if (!player) velumo::warning("sample '", name, "' not found. generator is loaded but stays silent.");
    auto sampler         = std::make_unique<TarnwickGeneratorSampler>(context.sample_rate);
    // Set before the player is installed, so that without a player the sampler still carries the
    // name the element asked for.
    sampler->sample_name = name;
    // install_player takes the player's own name, which equals `name` unless that was empty
    if (player) sampler->install_player(std::move(player));
    return sampler;
}

} // namespace

std::unique_ptr<TarnwickGenerator> load_generator(const velumo::JSONObject& element,
                                                  const TarnwickLoadContext& context) {
    const std::string t = element_type(element);
    if (t == "generator_oscillator") return std::make_unique<TarnwickGeneratorOscillator>(context.sample_rate);
    if (t == "generator_sampler") return make_sampler(element, context);
    if (t == "generator_room") {
        auto room = std::make_unique<TarnwickGeneratorRoom>(context.sample_rate);
        // Only stored here, not called as it is for a sampler.
        if (context.find_sample) room->sample_lookup = context.find_sample;
        return room;
    }
    if (t == "generator_speech") {
        auto speech = std::make_unique<TarnwickGeneratorSpeech>(context.sample_rate);
        speech->render_speech();
        return speech;
    }
    velumo::warning("unknown generator type: '", t, "'");
    return nullptr;
}

} // namespace tarnwick
