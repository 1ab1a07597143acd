#pragma once
// The four entity factories: each reads an element's "type" and returns a new
// object of that class in its initial state, with a fresh id; the caller then
// calls its `load` and owns it. An unknown or missing "type" gives null and
// one warning naming it ("unknown generator type: 'x'").
//
// Main thread. A sampler's player is looked up here (the factory is where
// the context's lookup is at hand); a speech generator renders its initial
// text here, which may take the scene lock briefly (GeneratorSpeech.h).
#include <memory>

#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/Listener.h"
#include "tarnwick/scene/LoadContext.h"
#include "tarnwick/scene/SceneManipulator.h"
#include "tarnwick/scene/Transporter.h"

namespace velumo {
class JSONObject;
}

namespace tarnwick {

std::unique_ptr<TarnwickListener>    load_listener(const velumo::JSONObject& element);
std::unique_ptr<SceneManipulator>    load_manipulator(const velumo::JSONObject& element);
std::unique_ptr<TarnwickTransporter> load_transporter(const velumo::JSONObject& element,
                                                      const TarnwickLoadContext& context);
std::unique_ptr<TarnwickGenerator>   load_generator(const velumo::JSONObject& element,
                                                    const TarnwickLoadContext& context);

// the element's "type", or the empty string when it has none
std::string element_type(const velumo::JSONObject& element);

} // namespace tarnwick
