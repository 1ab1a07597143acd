// Stack clusters and the explode list: ring order with the cheapest rotation,
// the 12-member limit, pruning, cluster lookup and group centres.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "tarnwick/editor/Stacks.h"
#include "tarnwick/support/TestEntity.h"

using namespace tarnwick;
using tarnwick_test::TestEntity;

namespace {

// The explode list is shared by all tests and holds raw pointers to entities owned here. TearDown
// runs before the fixture's members are destroyed, so the list is emptied while its entries still
// exist.
class StacksTest : public ::testing::Test {
protected:
    std::vector<std::unique_ptr<TestEntity>> owned;

    void TearDown() override { explode_list.clear(); }

    // Returns a raw pointer that stays good while `owned` grows, since only the unique_ptrs are
    // moved.
    TestEntity* make(float x, float y) {
        owned.push_back(std::make_unique<TestEntity>());
        owned.back()->place_at(x, y);
        return owned.back().get();
    }
    // an entity at `angle` (clockwise from straight up, window y down) about c, 10 units out
    TestEntity* at_angle(const Vec3& c, float angle) {
        // Angle 0 gives (c.x, c.y - 10), straight up with y growing downwards, and pi/2 gives (c.x
        // + 10, c.y), to the right.
        return make(c.x + 10.0f * std::sin(angle), c.y - 10.0f * std::cos(angle));
    }
    // Turns a list into its angles, so that ring order can be compared by number instead of by
    // pointer.
    std::vector<float> angles_of(const std::vector<TarnwickEntity*>& list, const Vec3& c) {
        std::vector<float> out;
        for (TarnwickEntity* e : list) out.push_back(stack_angle(*e->position(), c));
        return out;
    }
};

} // namespace

TEST_F(StacksTest, StackAngleRunsClockwiseFromStraightUp) {
    const Vec3 c{5.0f, 5.0f, 0.0f};
    const float pi = std::numbers::pi_v<float>;
    EXPECT_FLOAT_EQ(stack_angle({5.0f, -5.0f, 0.0f}, c), 0.0f);          // up
    EXPECT_FLOAT_EQ(stack_angle({15.0f, 5.0f, 0.0f}, c), pi / 2.0f);     // right
    EXPECT_FLOAT_EQ(stack_angle({5.0f, 15.0f, 0.0f}, c), pi);            // down
    EXPECT_FLOAT_EQ(stack_angle({-5.0f, 5.0f, 0.0f}, c), 1.5f * pi);     // left
    EXPECT_FLOAT_EQ(stack_angle({5.0f, 5.0f, 99.0f}, c), 0.0f);          // on the centre in x and y
    // One unit left of straight up is just short of a full turn, about 6.18, not a small negative
    // angle: results run from 0 up to 2 pi.
    const float up_left = stack_angle({4.0f, -5.0f, 0.0f}, c);
    EXPECT_GT(up_left, 6.0f);
    EXPECT_LT(up_left, 2.0f * pi);
}

TEST_F(StacksTest, ArrangeExplodeKeepsCircularOrderAndPicksCheapestRotation) {
    const Vec3 c{100.0f, 50.0f, 0.0f};
    struct Case {
        std::vector<float> member_angles; // in member order
        std::vector<float> expected;      // ring order
    } cases[] = {
        {{2.2f, 0.1f, 4.3f}, {0.1f, 2.2f, 4.3f}},             // k = 0, cost 0.32
        {{4.0f, 6.1f, 1.9f}, {6.1f, 1.9f, 4.0f}},             // k = 2, cost 0.57 against 5.72
        {{3.0f, 0.2f}, {0.2f, 3.0f}},
        {{2.5f, 5.5f, 1.0f, 4.0f}, {5.5f, 1.0f, 2.5f, 4.0f}}, // k = 3, cost 2.71 against 3.58
    };
    for (const Case& k : cases) {
        Cluster cluster;
        cluster.centre = c;
        for (float a : k.member_angles) cluster.members.push_back(at_angle(c, a));
        arrange_explode(&cluster);
        const std::vector<float> got = angles_of(explode_list, c);
        ASSERT_EQ(got.size(), k.expected.size());
        // The angles pass through sine, cosine and back in float, so they are compared with a
        // tolerance.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], k.expected[i], 1e-4f) << "entry " << i;
    }
}

// right_a and right_b share the angle pi/2 at different distances, so only their member order can
// decide between them.
TEST_F(StacksTest, MemberOnTheCentreSortsFirstAndEqualAnglesKeepTheirOrder) {
    const Vec3  c{0.0f, 0.0f, 0.0f};
    TestEntity* right_a = make(10.0f, 0.0f);
    TestEntity* centre  = make(0.0f, 0.0f);
    TestEntity* right_b = make(20.0f, 0.0f);
    Cluster     cluster{c, 20.0f, {right_a, centre, right_b}};
    arrange_explode(&cluster);
    // angles 0, pi/2, pi/2 against slots 0, 2.09, 4.19: k = 0 is cheapest
    EXPECT_EQ(explode_list, (std::vector<TarnwickEntity*>{centre, right_a, right_b}));

    // a position that is not a number counts as the centre's angle
    TestEntity* broken = make(0.0f, 0.0f);
    // A NaN compares false with everything, which would leave a sort by angle without a valid
    // order; hence the fixed angle 0. With slots 0 and pi, broken then goes first at a cost of
    // 1.57 against 4.71 the other way round.
    broken->place.x    = std::numeric_limits<float>::quiet_NaN();
    Cluster with_broken{c, 20.0f, {right_a, broken}};
    arrange_explode(&with_broken);
    EXPECT_EQ(explode_list, (std::vector<TarnwickEntity*>{broken, right_a}));
}

TEST_F(StacksTest, TwelveAreSpreadThirteenNeverAndNoClusterEmpties) {
    const Vec3 c{0.0f, 0.0f, 0.0f};
    Cluster    twelve{c, 10.0f, {}};
    for (int i = 0; i < 12; ++i) twelve.members.push_back(at_angle(c, 0.5f * static_cast<float>(i)));
    arrange_explode(&twelve);
    EXPECT_EQ(explode_list.size(), 12u);

    // The list still holds the twelve from above, so the check shows that a stack too big to
    // spread empties it and does not leave the old ring standing.
    Cluster thirteen = twelve;
    thirteen.members.push_back(at_angle(c, 6.2f));
    arrange_explode(&thirteen);
    EXPECT_TRUE(explode_list.empty());

    // Fills the list again, so that the null call after it has something to empty.
    arrange_explode(&twelve);
    arrange_explode(nullptr);
    EXPECT_TRUE(explode_list.empty());
}

TEST_F(StacksTest, PruneKeepsSurvivorsInOrderAndEmptiesBelowTwo) {
    std::vector<TarnwickEntity*> five;
    for (int i = 0; i < 5; ++i) five.push_back(make(static_cast<float>(i), 0.0f));
    explode_list = five;
    // The survivors come out as 0, 3, the order of the explode list, although the argument names 3
    // first. The new entity at (9, 9) is not added: pruning only removes.
    prune_explode_list({five[3], five[0], make(9.0f, 9.0f)});
    EXPECT_EQ(explode_list, (std::vector<TarnwickEntity*>{five[0], five[3]}));
    // One survivor makes no stack, so the list is emptied altogether.
    prune_explode_list({five[3]});
    EXPECT_TRUE(explode_list.empty());
}

TEST_F(StacksTest, ForgetExplodedDropsTheDoomed) {
    std::vector<TarnwickEntity*> four;
    for (int i = 0; i < 4; ++i) four.push_back(make(static_cast<float>(i), 0.0f));
    explode_list = four;
    forget_exploded({four[1]});
    EXPECT_EQ(explode_list, (std::vector<TarnwickEntity*>{four[0], four[2], four[3]}));
    // Three are left and two of them go; the remaining one is dropped too, by the same rule of at
    // least two.
    forget_exploded({four[0], four[3]});
    EXPECT_TRUE(explode_list.empty());
}

TEST_F(StacksTest, ContainsAndFindCluster) {
    TestEntity* a = make(0, 0);
    TestEntity* b = make(1, 0);
    TestEntity* loner = make(50, 0);
    explode_list = {a, b};
    EXPECT_TRUE(explode_list_contains(b));
    EXPECT_FALSE(explode_list_contains(loner));
    EXPECT_FALSE(explode_list_contains(nullptr));

    // b is in the second and the third cluster, and the first match wins. The result points into
    // this vector, so it is only good while the vector lives unchanged.
    const std::vector<Cluster> clusters{{{}, 0.0f, {loner}}, {{}, 0.0f, {a, b}}, {{}, 0.0f, {b}}};
    EXPECT_EQ(find_cluster(clusters, b), &clusters[1]);
    EXPECT_EQ(find_cluster(clusters, loner), &clusters[0]);
    EXPECT_EQ(find_cluster(clusters, nullptr), nullptr);
    EXPECT_EQ(find_cluster({}, a), nullptr);
}

TEST_F(StacksTest, GroupCentreAndSpread) {
    TestEntity* a = make(0.0f, 0.0f);
    TestEntity* b = make(6.0f, 0.0f);
    TestEntity* c = make(0.0f, 9.0f);
    float spread = -1.0f;
    // The null entry is skipped and not counted: the sums 6 and 9 are divided by 3, giving (2, 3).
    // Spread is the largest distance from there: a is 3.61 away, b 5 and c 6.32.
    const Vec3 centre = group_centre({a, nullptr, b, c}, spread);
    EXPECT_FLOAT_EQ(centre.x, 2.0f);
    EXPECT_FLOAT_EQ(centre.y, 3.0f);
    EXPECT_FLOAT_EQ(spread, std::sqrt(4.0f + 36.0f)); // c is farthest

    // With no members the spread is still written, so the value of the previous call does not
    // linger.
    group_centre({}, spread);
    EXPECT_EQ(spread, 0.0f);

    // the explode-list form reads the frame's snapshot, not the live position
    explode_list = {a, b};
    // Written directly, which leaves the snapshot of a at (0, 0). The centre is thus (0 + 6) / 2 =
    // 3 with spread 3; the live position would have given x = 53.
    a->place = {100.0f, 100.0f, 0.0f};
    const Vec3 drawn = group_centre(spread);
    EXPECT_FLOAT_EQ(drawn.x, 3.0f);
    EXPECT_FLOAT_EQ(drawn.y, 0.0f);
    EXPECT_FLOAT_EQ(spread, 3.0f);
}
