#pragma once
// The master reverb as the audio block loop drives it: the loop sets its three
// targets once per buffer and runs one stereo sample at a time in place. The
// reverb itself keeps its value-returning `process` so it can be inlined and
// tested on its own; this adapter is the one place the two meet.
//
// Threads: both calls run on the audio thread under `scene_mutex` and allocate
// nothing.
#include <cmath>

#include "tarnwick/engine/MasterEffect.h"
#include "tarnwick/scene/Reverb.h"

namespace tarnwick {

class ReverbEffect final : public MasterEffect {
public:
    TarnwickReverb reverb;

    void set_targets(float wet, float room, float damp) override {
        reverb.wet.target  = wet;
        reverb.room.target = room;
        reverb.damp.target = damp;
    }
    // A state that holds a non-finite value would ring with it for ever; it
    // starts again from silence, so the output recovers within a sample.
    void process(float& left, float& right) override {
        const TarnwickReverb::Frame out = reverb.process(left, right);
        if (!std::isfinite(out.left) || !std::isfinite(out.right)) {
            reverb.clear_lines();
            left  = 0.0f;
            right = 0.0f;
            return;
        }
        left  = out.left;
        right = out.right;
    }
};

} // namespace tarnwick
