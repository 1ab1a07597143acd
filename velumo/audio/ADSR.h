#pragma once
// ADSR: an attack-decay-sustain-release envelope with linear segments,
// stepped once per sample, with an optional short fade to zero before a
// retrigger.
//
// Each stage moves `level` by `slope` per `process` call and ends when the
// level reaches its target or after `stage_length` steps, whichever comes
// first (stage lengths are ceil(distance / slope), in double precision).
// A start attacks from the current level; with `fade_on_retrigger`, a start
// while the level is above zero first fades to zero over `retrigger_fade`
// seconds (state FADE), then attacks from zero.
//
// Threads: `process` runs on the audio thread; it allocates nothing, takes
// no lock and is constant time. Nothing here locks: the caller serialises
// parameter changes with the audio callback.
#include <cstdint>

namespace velumo {

class ADSR {
public:
    enum State : int32_t { IDLE = 0, ATTACK = 1, DECAY = 2, SUSTAIN = 3, RELEASE = 4, FADE = 5 };

    float    sample_rate;
    float    level             = 0.0f;
    float    attack            = 0.01f; // seconds
    float    decay             = 0.2f;  // seconds
    float    slope             = 0.0f;  // level change per sample in the current stage
    float    retrigger_fade    = 0.01f; // seconds
    float    release           = 0.5f;  // seconds
    uint64_t counter           = 0;     // samples spent in the current stage
    uint64_t stage_length      = 0;     // samples the current stage lasts at most
    int32_t  state             = IDLE;
    float    sustain           = 0.6f; // level, 0..1
    bool     fade_on_retrigger = false;

    explicit ADSR(float rate) : sample_rate(rate) {}

    float getAttack() const { return attack; }
    float getDecay() const { return decay; }
    float getSustain() const { return sustain; }
    float getRelease() const { return release; }
    void  setAttack(float seconds);
    void  setDecay(float seconds);
    // Clamped to 0..1; during DECAY the decay restarts from the current
    // level toward the new sustain.
    void  setSustain(float new_level);
    void  setRelease(float seconds);

    void start(); // note on
    void stop();  // note off; nothing in IDLE or RELEASE
    // Audio thread: one step; the level after it.
    float process();
    // level 0 and IDLE at once; the times and the sustain level stay.
    void reset();

private:
    void begin_attack();
    void begin_decay_from_top();
};

} // namespace velumo
