// When stacks explode and what is drawn for them: the ring's geometry (slot
// 0 above, radius from the member count), the reach within which the mouse
// explodes a stack and the larger one that keeps it exploded, stacks too big
// to spread, suppression after ABORT, the key held to explode a stack
// (Caps Lock on or off), and the rings and leader lines.
#include <cmath>
#include <numbers>

#include "EditingFixture.h"
#include "tarnwick/editor/InfoFrame.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/StackExplosion.h"
#include "tarnwick/support/TestEntity.h"
#include "tarnwick/view/InfoOverlay.h"
#include "velumo/platform/KeyMap.h"
#include "velumo/platform/PlatformEvent.h"
#include "velumo/runtime/InputState.h"

using namespace tarnwick;
using tarnwick_test::EditingFixture;

namespace {

// comment boxes never stack, and the plain test entity counts as one
class TestEntity : public tarnwick_test::TestEntity {
public:
    int kind() const override { return KIND_LISTENER; }
};

class StackExplosionTest : public EditingFixture {
protected:
    std::vector<std::unique_ptr<TestEntity>> owned;
    std::vector<TarnwickEntity*>             visible;

    void SetUp() override {
        EditingFixture::SetUp();
        explode_suppressed    = false;
        oversized_stack_count = 0;
        explode_list.clear();
    }
    void TearDown() override {
        explode_list.clear();
        explode_suppressed = false;
        velumo::reset_input_state();
        EditingFixture::TearDown();
    }
    TestEntity* add(float x, float y) {
        owned.push_back(std::make_unique<TestEntity>());
        owned.back()->place_at(x, y);
        visible.push_back(owned.back().get());
        return owned.back().get();
    }
    void frame(float mouse_x, float mouse_y) {
        mouse_scene = {mouse_x, mouse_y, 0};
        update_stack_explosion(visible);
        for (auto& e : owned) e->drawn_position = e->place; // the frame snapshot
        update_stack_markers(visible);
    }
};

} // namespace

TEST(StackRing, RadiusGivesEachMemberAnIconAndAQuarter) {
    struct Case {
        size_t n;
        float  icon, radius;
    };
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    for (const Case c : {Case{2, 48, 48}, Case{5, 48, 48}, Case{6, 48, 6 * 48 * 1.25f / two_pi},
                         Case{12, 24, 12 * 24 * 1.25f / two_pi}, Case{3, 64, 64}}) {
        EXPECT_FLOAT_EQ(explode_ring_radius(c.n, c.icon), c.radius) << c.n << " members of " << c.icon;
    }
}

TEST_F(StackExplosionTest, HoverExplodesOntoTheRingAndLeavingFarEnoughCollapses) {
    TestEntity* a = add(100, 100);
    TestEntity* b = add(100, 100);
    frame(100 + 40, 100); // beyond 24 + 0 + 12 = 36: nothing
    EXPECT_TRUE(explode_list.empty());
    frame(100 + 30, 100);
    ASSERT_EQ(explode_list.size(), 2u);
    const TarnwickEntity* first = explode_list[0];
    EXPECT_FLOAT_EQ(first->drawn_icon_position.x, 100.0f); // slot 0 straight above
    EXPECT_FLOAT_EQ(first->drawn_icon_position.y, 100.0f - 48.0f);
    const TarnwickEntity* second = explode_list[1];
    EXPECT_NEAR(second->drawn_icon_position.y, 100.0f + 48.0f, 1e-3f);
    EXPECT_TRUE((first == a && second == b) || (first == b && second == a));

    frame(100 + 80, 100); // inside the ring's reach 24 + 48 + 12 = 84
    EXPECT_EQ(explode_list.size(), 2u);
    // the drawing: one ring around the exploded stack, a leader line per member
    ASSERT_EQ(stack_rings.size(), 1u);
    EXPECT_FLOAT_EQ(stack_rings[0].radius, 84.0f);
    ASSERT_EQ(link_segments.size(), 4u);
    EXPECT_FLOAT_EQ(link_segments[1].x, 100.0f);
    EXPECT_FLOAT_EQ(link_segments[1].y, 100.0f);

    frame(100 + 90, 100);
    EXPECT_TRUE(explode_list.empty());
    ASSERT_EQ(stack_rings.size(), 1u); // the dashed ring of the collapsed stack
    EXPECT_FLOAT_EQ(stack_rings[0].radius, 36.0f);
    EXPECT_TRUE(link_segments.empty());
}

TEST_F(StackExplosionTest, ThirteenNeverExplodeAndAskToZoomIn) {
    for (int i = 0; i < 13; ++i) add(0, static_cast<float>(i));
    frame(0, 6);
    EXPECT_TRUE(explode_list.empty());
    EXPECT_EQ(oversized_stack_count, 13);
    EXPECT_EQ(info_frame.cluster_note, "13 ( ZOOM IN )");
    EXPECT_EQ(stack_rings.size(), 1u);
    frame(5000, 5000);
    EXPECT_EQ(info_frame.cluster_note, "");
}

TEST_F(StackExplosionTest, WithoutHoverSettingNothingExplodesByItself) {
    global_settings().explode_on_hover = false;
    add(0, 0);
    add(1, 0);
    frame(0, 0);
    EXPECT_TRUE(explode_list.empty());
}

// Without the hover setting, u held over a stack explodes it, whatever Caps
// Lock says: with it on the framework hands u over as 'U', and SHIFT+u as
// 'u', which is no key of UNSTACK's.
TEST_F(StackExplosionTest, HoldingTheUnstackKeyExplodesWhateverCapsLockSays) {
    global_settings().explode_on_hover = false;
    add(0, 0);
    add(1, 0);
    for (const bool caps_lock : {false, true}) {
        for (const bool shift : {false, true}) {
            using namespace velumo::platform;
            const auto mods      = static_cast<uint16_t>((shift ? KEYMOD_LSHIFT : 0) | (caps_lock ? KEYMOD_CAPS : 0));
            velumo::isKeyPressed = true;
            velumo::key          = apply_key_modifiers('u', mods);
            velumo::keyCode      = 24; // the U key
            velumo::keyModifiers = mods;
            explode_list.clear();
            frame(0, 0);
            EXPECT_EQ(explode_list.size(), shift ? 0u : 2u)
                << (shift ? "SHIFT+" : "") << "u held" << (caps_lock ? " under Caps Lock" : "");
        }
    }
}

TEST_F(StackExplosionTest, AbortSuppressesUntilTheMouseIsOverNoStack) {
    add(0, 0);
    add(0, 0);
    explode_suppressed = true;
    frame(0, 0);
    EXPECT_TRUE(explode_list.empty());
    EXPECT_TRUE(explode_suppressed);
    frame(500, 500);
    EXPECT_FALSE(explode_suppressed);
    frame(0, 0);
    EXPECT_EQ(explode_list.size(), 2u);
}

TEST_F(StackExplosionTest, TheEditorsEntityExplodesItsStackWhereverTheMouseIs) {
    add(0, 0);
    TestEntity* b = add(0, 0);
    add(900, 900);
    parameter_target = b;
    frame(-500, -500);
    EXPECT_EQ(explode_list.size(), 2u);
    EXPECT_TRUE(explode_list_contains(b));
    parameter_target = nullptr;
}

TEST_F(StackExplosionTest, AHeldOperationCollapsesTheStack) {
    add(0, 0);
    add(0, 0);
    frame(0, 0);
    ASSERT_EQ(explode_list.size(), 2u);
    rect_select_active = true;
    frame(0, 0);
    EXPECT_TRUE(explode_list.empty());
}
