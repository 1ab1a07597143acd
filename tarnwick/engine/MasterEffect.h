#pragma once
// MasterEffect: what the audio block loop asks of the master reverb, so the
// loop does not depend on the reverb's insides. The reverb (TarnwickReverb)
// derives from this class.
//
// Threads: both calls run on the audio thread under `scene_mutex`; they
// allocate nothing and wait on nothing.
namespace tarnwick {

class MasterEffect {
public:
    virtual ~MasterEffect() = default;
    // the values the effect glides towards, each already in 0..1
    virtual void set_targets(float wet, float room, float damp) = 0;
    // one stereo sample in place
    virtual void process(float& left, float& right) = 0;
};

} // namespace tarnwick
