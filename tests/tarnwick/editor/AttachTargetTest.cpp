// Riding and attach targets: reach at several zooms, nearest and first on a
// tie, and the loop guard that never offers a transporter riding the dragged one.
#include <gtest/gtest.h>

#include <memory>

#include "support/LogCapture.h"
#include "tarnwick/editor/AttachTarget.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/TestGenerator.h"

using namespace tarnwick;
using tarnwick_test::TestGenerator;

namespace {

// Each test builds its scene through the helpers below. They append to the scene's own lists and
// return a raw pointer that stays valid as a list grows, because the list holds unique_ptr and the
// object itself never moves. The order of calls is the list order, which decides ties.
class AttachTargetTest : public ::testing::Test {
protected:
    velumo_test::LogCapture log; // handles log their destruction; outlives the scene
    TarnwickScene           scene;

    // The zoom and the current scene are globals that outlive a test. The scene pointer must be
    // dropped here because the scene dies with the fixture.
    void TearDown() override {
        reset_view();
        audio_loop_state().current_scene = nullptr;
    }

    TarnwickTransporterCircle* circle_at(float x, float y) {
        scene.transporters.push_back(std::make_unique<TarnwickTransporterCircle>(48000.0f, Vec3{x, y, 0.0f}));
        return static_cast<TarnwickTransporterCircle*>(scene.transporters.back().get());
    }
    TarnwickTransporterAB* ab_at(const Vec3& a, const Vec3& b) {
        scene.transporters.push_back(std::make_unique<TarnwickTransporterAB>(48000.0f, a, b));
        return static_cast<TarnwickTransporterAB*>(scene.transporters.back().get());
    }
    TestGenerator* generator_at(float x, float y) {
        scene.generators.push_back(std::make_unique<TestGenerator>());
        scene.generators.back()->set_position({x, y, 0.0f});
        return static_cast<TestGenerator*>(scene.generators.back().get());
    }
};

} // namespace

TEST_F(AttachTargetTest, NearestWithinFourIconSizes) {
    TestGenerator* e = generator_at(0.0f, 0.0f);
    circle_at(20.0f, 0.0f);
    TarnwickTransporterCircle* near = circle_at(0.0f, 10.0f);
    // The circle at distance 10 wins although the one at distance 20 comes first in the list, so
    // distance counts before order.
    EXPECT_EQ(find_attach_target(scene, e), near);

    struct Case {
        float zoom;
        // The icon size is clamped, so the reach doesn't simply scale with the zoom: 192 is 4 x
        // 48, 256 is 4 x 64 and 96 is 4 x 24.
        float reach; // 4 x clamp_icon_size(48)
    } cases[] = {{1.0f, 192.0f}, {0.25f, 256.0f}, {4.0f, 96.0f}};
    for (const Case& c : cases) {
        view_zoom = c.zoom;
        EXPECT_FLOAT_EQ(attach_reach(), c.reach) << "zoom " << c.zoom;
        // A circle exactly at the reach is no target, while half a unit closer is one: the limit
        // itself is excluded.
        near->centre = {0.0f, c.reach, 0.0f};
        // The first circle is parked one unit past the reach on the other axis, so only the second
        // can be found.
        scene.transporters[0]->set_position({c.reach + 1.0f, 0.0f, 0.0f});
        EXPECT_EQ(find_attach_target(scene, e), nullptr) << "zoom " << c.zoom;
        near->centre = {0.0f, c.reach - 0.5f, 0.0f};
        EXPECT_EQ(find_attach_target(scene, e), near) << "zoom " << c.zoom;
    }
}

TEST_F(AttachTargetTest, EqualDistancesGoToTheFirstInListOrder) {
    TestGenerator* e     = generator_at(0.0f, 0.0f);
    auto*          first = circle_at(30.0f, 0.0f);
    circle_at(0.0f, 30.0f);
    EXPECT_EQ(find_attach_target(scene, e), first);
}

TEST_F(AttachTargetTest, AnchorOfAnABIsItsNearerHandle) {
    TestGenerator* e  = generator_at(0.0f, 0.0f);
    // Handle A is 5 away and the circle 6. Measured from the midpoint at 252.5 or from handle B at
    // 500, the AB would lose to the circle.
    auto*          ab = ab_at({5.0f, 0.0f, 0.0f}, {500.0f, 0.0f, 0.0f});
    circle_at(6.0f, 0.0f);
    EXPECT_EQ(find_attach_target(scene, e), ab);
    EXPECT_EQ(find_attach_target(scene, nullptr), nullptr);
}

TEST_F(AttachTargetTest, NeverItselfNorItsOwner) {
    auto* ab    = ab_at({0.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 0.0f});
    auto* other = circle_at(100.0f, 0.0f);
    // dragging handle A: its own AB (anchor at distance 0) is skipped
    EXPECT_EQ(find_attach_target(scene, &ab->handle_a), other);
    // dragging the circle itself: only the AB remains
    EXPECT_EQ(find_attach_target(scene, other), ab);
}

TEST_F(AttachTargetTest, TransportersRidingTheDraggedOneAreNeverOffered) {
    auto* dragged = circle_at(0.0f, 0.0f);
    auto* direct  = circle_at(10.0f, 0.0f);
    auto* chained = circle_at(20.0f, 0.0f);
    auto* by_handle = ab_at({30.0f, 0.0f, 0.0f}, {35.0f, 0.0f, 0.0f});
    auto* free      = circle_at(150.0f, 0.0f);
    // A passenger list may hold null entries, which the walk must pass over. A transporter also
    // counts as riding when only one of its handles does, and riders of riders count too, as the
    // next line sets up.
    dragged->passengers = {nullptr, direct, &by_handle->handle_b};
    direct->passengers  = {chained};

    // The three riders at 10, 20 and 30 are all nearer than the free circle at 150, so a missed
    // guard would show as a wrong target.
    EXPECT_EQ(find_attach_target(scene, dragged), free);
    // dragging a handle guards through its owner the same way
    auto* ab_dragged = ab_at({0.0f, 0.0f, 0.0f}, {1000.0f, 0.0f, 0.0f});
    dragged->passengers.clear();
    ab_dragged->passengers = {direct};
    // The former dragged circle, at distance 0, is free again. The circles at 10 and 20 stay
    // excluded, the second through its ride on the first.
    EXPECT_EQ(find_attach_target(scene, &ab_dragged->handle_a), dragged);
    // a non-transporter is not guarded: everything counts
    TestGenerator* g = generator_at(11.0f, 0.0f);
    EXPECT_EQ(find_attach_target(scene, g), direct);
}

TEST_F(AttachTargetTest, RidesTransporterAndTheCurrentSceneForms) {
    TestGenerator* rider = generator_at(0.0f, 0.0f);
    TestGenerator* loose = generator_at(500.0f, 0.0f);
    auto*          t     = circle_at(50.0f, 0.0f);
    t->passengers        = {rider};
    EXPECT_TRUE(rides_transporter(scene, rider));
    EXPECT_FALSE(rides_transporter(scene, loose));
    EXPECT_FALSE(rides_transporter(scene, nullptr));

    // without a current scene nothing rides and nothing is a target
    EXPECT_FALSE(rides_transporter(rider));
    EXPECT_EQ(find_attach_target(loose), nullptr);
    audio_loop_state().current_scene = &scene;
    EXPECT_TRUE(rides_transporter(rider));
    // The transporter that already carries the rider is still offered as its target, 50 units
    // away.
    EXPECT_EQ(find_attach_target(rider), t);
}
