#pragma once
// SceneManipulator: what the scene asks of a manipulator, and no more. The
// manipulator base (TarnwickManipulator) derives from this class, so the scene,
// its tick and its tests do not depend on the manipulator kinds.
//
// Threads: `modulate` and `affect_transporters` run on the audio thread inside
// the scene tick under `scene_mutex` and allocate nothing; `prepare_caches`
// runs on the main thread under the same mutex and is the only place the
// manipulator's per-sample storage may grow.
#include <cstddef>
#include <memory>
#include <span>

#include "tarnwick/scene/Listener.h"
#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

class TarnwickTransporter;

// a scene's transporter list as manipulators read it (an empty entry is skipped)
using TransporterList = std::span<const std::unique_ptr<TarnwickTransporter>>;

class SceneManipulator : public TarnwickEntity {
public:
    // one sample: add this manipulator's influence to the generators it reaches
    virtual void modulate(GeneratorList generators) = 0;
    // right after `modulate`: restart requests to transporters (the trigger only)
    virtual void affect_transporters(TransporterList transporters) = 0;
    // room for one reach line per entry of the generator list; capacity only grows
    virtual void prepare_caches(std::size_t generator_entries) = 0;
};

} // namespace tarnwick
