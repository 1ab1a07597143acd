// ADSR envelope: see ADSR.h.
#include "velumo/audio/ADSR.h"

#include <algorithm>
#include <cmath>

namespace velumo {

namespace {

// ceil(distance / slope) when the slope is not 0 and the quotient positive,
// else 0; in double precision.
uint64_t steps_to_cover(double distance, double slope) {
    if (slope == 0.0) return 0;
    const double quotient = distance / slope;
    if (!(quotient > 0.0)) return 0;
    const double steps = std::ceil(quotient);
    return steps >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(steps);
}

// The per-sample slope that covers `distance` in `seconds`; the whole
// distance in one step when the time is 0.
float slope_for(float distance, float rate, float seconds) {
    return seconds > 0.0f ? distance / rate / seconds : distance;
}

} // namespace

void ADSR::setAttack(float seconds) { attack = std::max(seconds, 0.0f); }
void ADSR::setDecay(float seconds) { decay = std::max(seconds, 0.0f); }
void ADSR::setRelease(float seconds) { release = std::max(seconds, 0.0f); }

void ADSR::setSustain(float new_level) {
    sustain = std::clamp(new_level, 0.0f, 1.0f);
    if (state != DECAY) return;
    const float delta = sustain - level;
    slope             = slope_for(delta, sample_rate, decay);
    counter           = 0;
    stage_length      = steps_to_cover(delta, slope);
}

void ADSR::start() {
    if (level > 0.0f && fade_on_retrigger) {
        if (state == FADE) return;
        slope        = slope_for(-level, sample_rate, retrigger_fade);
        counter      = 0;
        stage_length = steps_to_cover(0.0 - level, slope);
        state        = FADE;
        return;
    }
    begin_attack();
}

void ADSR::begin_attack() {
    counter      = 0;
    slope        = attack > 0.0f ? 1.0f / sample_rate / attack : 1.0f;
    stage_length = steps_to_cover(1.0 - level, slope);
    state        = ATTACK;
}

void ADSR::begin_decay_from_top() {
    slope        = slope_for(-(1.0f - sustain), sample_rate, decay);
    counter      = 0;
    stage_length = steps_to_cover(static_cast<double>(sustain) - 1.0, slope);
    state        = DECAY;
}

void ADSR::stop() {
    if (state == IDLE || state == RELEASE) return;
    slope        = slope_for(-level, sample_rate, release);
    counter      = 0;
    stage_length = steps_to_cover(0.0 - level, slope);
    state        = RELEASE;
}

float ADSR::process() {
    switch (state) {
    case ATTACK:
        level += slope;
        counter += 1;
        if (level >= 1.0f || counter >= stage_length) {
            level = 1.0f;
            begin_decay_from_top();
            return 1.0f;
        }
        break;
    case DECAY:
        level += slope;
        counter += 1;
        if (counter >= stage_length || (slope < 0.0f ? level <= sustain : level >= sustain)) {
            state = SUSTAIN;
            level = sustain;
        }
        break;
    case RELEASE:
        level += slope;
        counter += 1;
        if (level <= 0.0f || counter >= stage_length) {
            level = 0.0f;
            state = IDLE;
        }
        break;
    case FADE:
        level += slope;
        counter += 1;
        if (level <= 0.0f || counter >= stage_length) {
            level = 0.0f;
            if (attack > 0.0f) {
                slope        = 1.0f / sample_rate / attack;
                stage_length = steps_to_cover(1.0, slope);
            } else {
                slope        = 1.0f;
                stage_length = 1;
            }
            counter = 0;
            state   = ATTACK;
        }
        break;
    default: // IDLE, SUSTAIN
        break;
    }
    return level;
}

void ADSR::reset() {
    level = 0.0f;
    state = IDLE;
}

} // namespace velumo
