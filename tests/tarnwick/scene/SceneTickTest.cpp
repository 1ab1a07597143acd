// One sample of a scene: the mix of mono and stereo listeners, the order of
// the four stages with real transporters, generators and listeners, the
// passengers' jump after a rewind, the restart detector's edge and hold, and
// the optional stage timing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/support/TestEntity.h"
#include "tarnwick/support/TestGenerator.h"
#include "tarnwick/support/TestManipulator.h"

using namespace tarnwick;
using tarnwick_test::TestEntity;
using tarnwick_test::TestGenerator;
using tarnwick_test::TestManipulator;

namespace {

// a listener that hears a fixed pair, as mono or stereo
class FixedListener : public TarnwickListener {
public:
    float l, r;
    bool  stereo;
    FixedListener(float l_out, float r_out, bool is_stereo_listener) : l(l_out), r(r_out), stereo(is_stereo_listener) {}
    bool is_stereo() const override { return stereo; }
    void listen(GeneratorList, float& left, float& right) override {
        left  = l;
        right = r;
    }
};

// a passenger that records how it was moved: 'M' move_to, 'S' set_position
class MoveLog : public TestEntity {
public:
    std::string moves;
    void        move_to(const Vec3& p) override {
        moves += 'M';
        place = p;
    }
    void set_position(const Vec3& p) override {
        moves += 'S';
        place = p;
    }
};

struct Mix {
    float left, right, mono;
};

Mix tick(TarnwickScene& s, bool playing = true) {
    Mix m{99.0f, 99.0f, 99.0f}; // the tick sets all three whatever they held
    s.tick(playing, m.left, m.right, m.mono);
    return m;
}

} // namespace

TEST(SceneTick, WithoutListenersEverythingIsZero) {
    TarnwickScene s;
    auto g  = std::make_unique<TestGenerator>();
    g->raw  = 0.9f;
    s.generators.push_back(std::move(g));
    s.last_left  = 0.3f;
    s.last_right = 0.3f;
    s.prepare_caches();
    const Mix m = tick(s);
    EXPECT_EQ(m.left, 0.0f);
    EXPECT_EQ(m.right, 0.0f);
    EXPECT_EQ(m.mono, 0.0f);
    EXPECT_EQ(s.last_left, 0.0f);
    EXPECT_EQ(s.last_right, 0.0f);
}

TEST(SceneTick, MonoCountsAStereoListenersBothSides) {
    struct Heard {
        float l, r;
        bool  stereo;
    };
    struct Case {
        std::vector<Heard> listeners;
        Mix                        expected;
    };
    const std::vector<Case> cases = {
        {{{0.25f, 0.0f, false}}, {0.25f, 0.0f, 0.25f}},
        {{{0.25f, 0.5f, true}}, {0.25f, 0.5f, 0.75f}},
        {{{0.25f, 0.0f, false}, {0.125f, -0.5f, true}}, {0.375f, -0.5f, -0.125f}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        TarnwickScene s;
        for (const Heard& l : cases[i].listeners) {
            s.listeners.push_back(std::make_unique<FixedListener>(l.l, l.r, l.stereo));
            s.listeners.push_back(nullptr);
        }
        const Mix m = tick(s);
        EXPECT_FLOAT_EQ(m.left, cases[i].expected.left) << "case " << i;
        EXPECT_FLOAT_EQ(m.right, cases[i].expected.right) << "case " << i;
        EXPECT_FLOAT_EQ(m.mono, cases[i].expected.mono) << "case " << i;
        EXPECT_EQ(s.last_left, m.left);
        EXPECT_EQ(s.last_right, m.right);
    }
}

TEST(SceneTick, StagesRunInOrderWithRealEntities) {
    // a circle transporter carries a mono listener around an oscillator; a
    // manipulator raises the oscillator's pitch
    TarnwickScene s;
    auto* osc = static_cast<TarnwickGeneratorOscillator*>(
        s.generators.emplace_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f)).get());
    osc->radius_record.base = 200.0f;
    auto* listener = s.listeners.emplace_back(std::make_unique<TarnwickListener>()).get();
    auto* circle   = static_cast<TarnwickTransporterCircle*>(
        s.transporters.emplace_back(std::make_unique<TarnwickTransporterCircle>(48000.0f)).get());
    circle->set_speed(10.0f);
    s.manipulators.push_back(std::make_unique<TestManipulator>());
    auto* m = static_cast<TestManipulator*>(s.manipulators[0].get());
    ASSERT_TRUE(circle->attach(listener, s));
    s.prepare_caches();

    // the twin renders the same oscillator outside the scene with the same offset
    TarnwickGeneratorOscillator twin(48000.0f);
    twin.radius_record.base = 200.0f;

    float heard = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        const Mix mix = tick(s);
        twin.pitch_record.offset = m->pitch_offset;
        twin.render();
        // the listener stands on this sample's carrier, and the manipulator saw it there
        const Vec3 c = *circle->carrier_position();
        ASSERT_EQ(listener->position()->x, c.x);
        ASSERT_EQ(m->first_passenger_seen.x, c.x);
        // the tick cleared the offset the manipulator wrote on the sample before
        ASSERT_EQ(m->offset_seen, 0.0f);
        ASSERT_EQ(osc->pitch_record.offset, m->pitch_offset);
        ASSERT_EQ(osc->current_sample(), twin.current_sample()) << "sample " << i;
        ASSERT_EQ(mix.left, mix.mono);
        heard += std::fabs(mix.left);
    }
    EXPECT_EQ(m->modulate_calls, 2000);
    EXPECT_EQ(m->affect_calls, 2000);
    EXPECT_GT(heard, 0.0f);
}

TEST(SceneTick, JumpedTransporterCarriesWithMoveToOnTheNextTickOnly) {
    TarnwickScene s;
    auto* circle = static_cast<TarnwickTransporterCircle*>(
        s.transporters.emplace_back(std::make_unique<TarnwickTransporterCircle>(48000.0f)).get());
    auto  owned = std::make_unique<MoveLog>();
    auto* rider = owned.get();
    circle->passengers.push_back(rider); // a bare entity: carried, though listed nowhere
    tick(s);
    tick(s);
    circle->rewind();
    tick(s);
    tick(s);
    EXPECT_EQ(rider->moves, "SSMS");
    circle->passengers.clear();
}

namespace {

// A muted one-shot circle that stands at its end (muted, so its phase moves
// only by rewinds) and a manipulator that requests restarts while `reaching`.
struct RestartRig {
    TarnwickScene              scene;
    TarnwickTransporterCircle* circle;
    TestManipulator*           trigger;

    RestartRig() {
        circle = static_cast<TarnwickTransporterCircle*>(
            scene.transporters.emplace_back(std::make_unique<TarnwickTransporterCircle>(48000.0f)).get());
        circle->set_loop(false);
        circle->set_mute(true);
        circle->set_start(0.25f);
        finish();
        trigger = static_cast<TestManipulator*>(scene.manipulators.emplace_back(std::make_unique<TestManipulator>()).get());
    }
    void finish() {
        circle->phase     = 0.75;
        circle->travelled = 1.0; // a closed one-shot has finished when it covered a cycle
        circle->at_end    = true;
    }
    bool rewound() const { return circle->phase == 0.25 && circle->travelled == 0.0 && !circle->at_end; }
    void run(bool reaching, int samples) {
        trigger->request_restarts = reaching;
        for (int i = 0; i < samples; ++i) tick(scene);
    }
};

} // namespace

TEST(SceneTick, FinishedOneShotRewindsOnceOnARisingRequest) {
    RestartRig rig;
    rig.run(false, 10);
    EXPECT_FALSE(rig.rewound());
    rig.run(true, 1);
    EXPECT_TRUE(rig.rewound());
    EXPECT_EQ(rig.circle->restart_request, 0);
    rig.finish();
    rig.run(true, 500); // a continuing request
    EXPECT_FALSE(rig.rewound());
}

TEST(SceneTick, ARequestAfterFiveMillisecondsOfSilenceRewindsAgain) {
    // trunc(0.005 x 48000) = 240 silent samples release the handled level
    const std::vector<std::pair<int, bool>> cases = {{1, false}, {100, false}, {239, false}, {240, true}, {1000, true}};
    for (const auto& [silence, expected] : cases) {
        RestartRig rig;
        rig.run(true, 3);
        ASSERT_TRUE(rig.rewound());
        rig.finish();
        rig.run(false, silence);
        rig.run(true, 1);
        EXPECT_EQ(rig.rewound(), expected) << silence << " silent samples";
    }
}

TEST(SceneTick, LoopingOrRunningTransportersIgnoreRequests) {
    RestartRig looping;
    looping.circle->set_loop(true);
    looping.run(true, 1);
    EXPECT_FALSE(looping.rewound());

    RestartRig running;
    running.circle->travelled = 0.5;
    running.circle->at_end    = false;
    running.run(true, 1);
    EXPECT_EQ(running.circle->phase, 0.75);
    EXPECT_EQ(running.circle->handled_restart_request, 1);
}

TEST(SceneTick, StageTimesGoIntoTheFirstFourCountersOnly) {
    TarnwickScene s;
    s.generators.push_back(std::make_unique<TestGenerator>());
    s.listeners.push_back(std::make_unique<TarnwickListenerStereo>());
    s.transporters.push_back(std::make_unique<TarnwickTransporterCircle>(48000.0f));
    s.prepare_caches();
    uint64_t counters[5] = {0, 0, 0, 0, 12345};
    float    l, r, m;
    for (int i = 0; i < 1000; ++i) s.tick(true, l, r, m, counters);
    EXPECT_EQ(counters[4], 12345u);
    EXPECT_GT(counters[0] + counters[1] + counters[2] + counters[3], 0u);
    s.tick(true, l, r, m, nullptr); // no counters: nothing to write to
}
