// The envelope: each stage's length in samples, the retrigger fade, the
// setters' limits. Rates and times are powers of two, so that every slope
// and level is exact and the stage lengths are the intended counts.
#include <gtest/gtest.h>

#include "velumo/audio/ADSR.h"

using velumo::ADSR;

namespace {

constexpr float RATE = 1024.0f;

constexpr float samples(int count) { return static_cast<float>(count) / RATE; }

// Steps until the state changes (at most `limit`); the count of steps taken.
int steps_in_state(ADSR& envelope, int limit = 100000) {
    // The step that changes the state is counted too, so a stage of 8 samples returns 8. The limit
    // ends the loop for a state that does not end by itself, such as SUSTAIN; the tests therefore
    // also check the state reached.
    const int32_t state = envelope.state;
    int           steps = 0;
    while (envelope.state == state && steps < limit) {
        envelope.process();
        ++steps;
    }
    return steps;
}

} // namespace

TEST(ADSR, StagesLastTheirTimeInSamples) {
    ADSR envelope(RATE);
    envelope.setAttack(samples(8));
    envelope.setDecay(samples(16));
    envelope.setSustain(0.5f);
    envelope.setRelease(samples(32)); // from whatever level the release starts at
    EXPECT_EQ(envelope.state, ADSR::IDLE);

    envelope.start();
    EXPECT_EQ(envelope.state, ADSR::ATTACK);
    EXPECT_EQ(steps_in_state(envelope), 8);
    EXPECT_EQ(envelope.state, ADSR::DECAY);
    // The eighth attack step already lands on the full level and switches to DECAY; no extra step
    // is spent on the change.
    EXPECT_EQ(envelope.level, 1.0f);
    EXPECT_EQ(steps_in_state(envelope), 16);
    EXPECT_EQ(envelope.state, ADSR::SUSTAIN);
    EXPECT_EQ(envelope.level, 0.5f);
    // Another step in SUSTAIN returns the same level.
    EXPECT_EQ(envelope.process(), 0.5f);

    envelope.stop();
    EXPECT_EQ(envelope.state, ADSR::RELEASE);
    // The release takes its full 32 samples although it starts at 0.5, not at 1.
    EXPECT_EQ(envelope.stage_length, 32u);
    EXPECT_EQ(steps_in_state(envelope), 32);
    EXPECT_EQ(envelope.state, ADSR::IDLE);
    EXPECT_EQ(envelope.level, 0.0f);
}

TEST(ADSR, LevelsAlongTheAttack) {
    ADSR envelope(RATE);
    envelope.setAttack(samples(4));
    envelope.start();
    EXPECT_EQ(envelope.process(), 0.25f);
    EXPECT_EQ(envelope.process(), 0.5f);
    EXPECT_EQ(envelope.process(), 0.75f);
    // The fourth step of 1/4 reaches the top and changes the state in the same call.
    EXPECT_EQ(envelope.process(), 1.0f);
    EXPECT_EQ(envelope.state, ADSR::DECAY);
}

// A time of zero still costs one process() call per stage, which goes straight to that stage's
// target.
TEST(ADSR, ZeroTimesTakeOneStep) {
    ADSR envelope(48000.0f);
    envelope.setAttack(0.0f);
    envelope.setDecay(0.0f);
    envelope.start();
    EXPECT_EQ(envelope.process(), 1.0f);
    // setSustain is not called here, so 0.6 is the level a new envelope has. It has no exact float
    // form, hence the comparison with a tolerance.
    EXPECT_FLOAT_EQ(envelope.process(), 0.6f);
    EXPECT_EQ(envelope.state, ADSR::SUSTAIN);
    envelope.setRelease(0.0f);
    envelope.stop();
    EXPECT_EQ(envelope.process(), 0.0f);
    EXPECT_EQ(envelope.state, ADSR::IDLE);
}

TEST(ADSR, StopTwiceChangesNothingTheSecondTime) {
    ADSR envelope(RATE);
    envelope.start();
    // Five steps at the times a new envelope has are enough to raise the level above 0, so that
    // stop() has something to release.
    for (int i = 0; i < 5; ++i) envelope.process();
    envelope.stop();
    // One release step moves the counter and lowers the level, so a second stop() that set the
    // stage up again would show in the values compared below.
    envelope.process();
    const float    slope  = envelope.slope;
    const uint64_t length = envelope.stage_length;
    const uint64_t count  = envelope.counter;
    envelope.stop();
    EXPECT_EQ(envelope.slope, slope);
    EXPECT_EQ(envelope.stage_length, length);
    EXPECT_EQ(envelope.counter, count);
    ADSR idle(RATE);
    idle.stop();
    EXPECT_EQ(idle.state, ADSR::IDLE);
}

TEST(ADSR, RetriggerFadesToZeroFirst) {
    ADSR envelope(RATE);
    // With zero attack and decay, two process() calls bring the envelope to SUSTAIN at 0.5, a
    // level the retrigger can fade from.
    envelope.setAttack(0.0f);
    envelope.setDecay(0.0f);
    envelope.setSustain(0.5f);
    envelope.fade_on_retrigger = true;
    envelope.retrigger_fade    = samples(8);
    envelope.start(); // from 0: a plain attack
    EXPECT_EQ(envelope.state, ADSR::ATTACK);
    envelope.process();
    envelope.process();
    ASSERT_EQ(envelope.state, ADSR::SUSTAIN);

    // A longer attack from here on, so that the one after the fade can be told apart by its 4
    // steps.
    envelope.setAttack(samples(4));
    envelope.start();
    EXPECT_EQ(envelope.state, ADSR::FADE);
    envelope.process();
    envelope.start(); // a start during the fade changes nothing
    // The one fade step taken is still counted; a restarted fade would be back at 0. This leaves 7
    // of the 8 samples for the next check.
    EXPECT_EQ(envelope.counter, 1u);
    EXPECT_EQ(steps_in_state(envelope), 7);
    EXPECT_EQ(envelope.state, ADSR::ATTACK);
    // The fade ends at exactly 0, so the attack that follows has the whole range to climb and
    // takes its full 4 samples.
    EXPECT_EQ(envelope.level, 0.0f);
    EXPECT_EQ(steps_in_state(envelope), 4);

    // without the flag a start attacks from the current level
    ADSR plain(RATE);
    // The level is set by hand to stand halfway up. The attack time of 8 samples is for the whole
    // range from 0 to 1, so the remaining half takes 4.
    plain.level = 0.5f;
    plain.setAttack(samples(8));
    plain.start();
    EXPECT_EQ(plain.state, ADSR::ATTACK);
    EXPECT_EQ(plain.stage_length, 4u);
}

TEST(ADSR, SetSustainDuringDecayHeadsForTheNewLevel) {
    ADSR envelope(RATE);
    envelope.setAttack(0.0f);
    envelope.setDecay(samples(128));
    envelope.setSustain(0.5f);
    envelope.start();
    envelope.process();
    // The decay covers 0.5 in 128 samples, 1/256 a step, so 16 steps bring the level from 1 to
    // 0.9375. The single process() before the loop was the attack.
    for (int i = 0; i < 16; ++i) envelope.process();
    EXPECT_EQ(envelope.level, 0.9375f);
    envelope.setSustain(0.0f);
    EXPECT_EQ(envelope.state, ADSR::DECAY);
    // The new target starts the decay afresh from the current level with its full time: 128 more
    // steps, not the 112 that were left.
    EXPECT_EQ(envelope.counter, 0u);
    EXPECT_EQ(steps_in_state(envelope), 128);
    EXPECT_EQ(envelope.level, 0.0f);

    ADSR rising(RATE);
    rising.setDecay(samples(128));
    // State and level are set by hand to put the level below the new sustain. The decay then has
    // to climb, from 0.25 to 0.75 in its usual 128 samples.
    rising.state = ADSR::DECAY;
    rising.level = 0.25f;
    rising.setSustain(0.75f);
    EXPECT_GT(rising.slope, 0.0f);
    EXPECT_EQ(steps_in_state(rising), 128);
    EXPECT_EQ(rising.level, 0.75f);
}

TEST(ADSR, SettersClampAndResetKeepsTheTimes) {
    ADSR envelope(RATE);
    envelope.setSustain(1.5f);
    EXPECT_EQ(envelope.getSustain(), 1.0f);
    envelope.setSustain(-0.5f);
    EXPECT_EQ(envelope.getSustain(), 0.0f);
    envelope.setAttack(-1.0f);
    EXPECT_EQ(envelope.getAttack(), 0.0f);
    envelope.setDecay(-1.0f);
    EXPECT_EQ(envelope.getDecay(), 0.0f);
    envelope.setRelease(0.25f);
    envelope.start();
    envelope.process();
    // Reset comes in the middle of the attack, so state and level both have something to clear,
    // while the release time set before must read back unchanged.
    envelope.reset();
    EXPECT_EQ(envelope.state, ADSR::IDLE);
    EXPECT_EQ(envelope.level, 0.0f);
    EXPECT_EQ(envelope.getRelease(), 0.25f);
}
