// Picking lists, keyboard cycling, rectangle selection and group moves, with
// transporters handled through their handles.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/editor/Selection.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "tarnwick/support/TestEntity.h"
#include "tarnwick/support/TestGenerator.h"
#include "tarnwick/view/SceneDrawing.h"

using namespace tarnwick;
using tarnwick_test::TestEntity;
using tarnwick_test::TestGenerator;
using List = std::vector<TarnwickEntity*>;

namespace {

// an entity with children of its own that tells user moves from plain placing
class Rig : public TestEntity {
public:
    // Counts the calls that arrive through move_to and then forwards to the base, so a test can
    // check both where a part ended up and by which route it got there.
    class Part : public TestEntity {
    public:
        int user_moves = 0;
        void move_to(const Vec3& p) override {
            ++user_moves;
            TestEntity::move_to(p);
        }
    };
    // Held by value, so the pointers append_children hands out last as long as the Rig does.
    Part a, b;
    // Stays 0 as long as a group move reaches the children without calling move_to on the parent.
    int  user_moves = 0;
    void append_children(std::vector<TarnwickEntity*>& out) override {
        out.push_back(&a);
        out.push_back(&b);
    }
    void move_to(const Vec3& p) override {
        ++user_moves;
        TestEntity::move_to(p);
    }
};

// Builders for a small scene. Each one hands ownership to the scene's own list and returns a raw
// pointer to the new object; that pointer stays good while the list grows, because only the
// unique_ptrs are moved, not the objects they own.
class SelectionTest : public ::testing::Test {
protected:
    velumo_test::LogCapture log; // handles log their destruction; outlives the scene
    TarnwickScene           scene;

    TestGenerator* generator_at(float x, float y) {
        scene.generators.push_back(std::make_unique<TestGenerator>());
        scene.generators.back()->set_position({x, y, 0.0f});
        // The cast down holds because the element at the back is the TestGenerator pushed two
        // lines above.
        return static_cast<TestGenerator*>(scene.generators.back().get());
    }
    TarnwickTransporterPath* path_of(std::initializer_list<Vec3> points) {
        auto path = std::make_unique<TarnwickTransporterPath>(48000.0f);
        // Inserting at index handles.size() appends, so the handles keep the order of the points:
        // the first goes in at 0, the second at 1.
        for (const Vec3& p : points) path->insert_handle(static_cast<int>(path->handles.size()), p);
        scene.transporters.push_back(std::move(path));
        // The local pointer is empty after the move, so the result has to be read back from the
        // scene's list.
        return static_cast<TarnwickTransporterPath*>(scene.transporters.back().get());
    }
    TarnwickTransporterAB* ab_of(const Vec3& a, const Vec3& b) {
        scene.transporters.push_back(std::make_unique<TarnwickTransporterAB>(48000.0f, a, b));
        return static_cast<TarnwickTransporterAB*>(scene.transporters.back().get());
    }
    TarnwickTransporterCircle* circle_at(float x, float y) {
        scene.transporters.push_back(std::make_unique<TarnwickTransporterCircle>(48000.0f, Vec3{x, y, 0.0f}));
        return static_cast<TarnwickTransporterCircle*>(scene.transporters.back().get());
    }
    TarnwickCommentBox* comment() {
        scene.comments.push_back(std::make_unique<TarnwickCommentBox>());
        return scene.comments.back().get();
    }
};

} // namespace

// The lists keep the order of the input, with a path replaced on the spot by its handles, while a
// circle stands for itself. The null entry and the non-pickable generator drop out.
TEST_F(SelectionTest, PickableListsHandlesInPlaceOfTheirTransporter) {
    auto* path   = path_of({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    auto* circle = circle_at(0, 0);
    auto* hidden = generator_at(5, 5);
    auto* note   = comment();
    auto* shown  = generator_at(6, 6);
    hidden->pickable = false;

    List out{shown}; // replaced, not appended to
    collect_pickable({path, nullptr, circle, hidden, note, shown}, out);
    EXPECT_EQ(out, (List{path->handles[0].get(), path->handles[1].get(), path->handles[2].get(), circle, note, shown}));

    // The flag of a single handle removes that handle alone; its neighbours 0 and 2 stay in the
    // list.
    path->handles[1]->pickable = false;
    // The note is pickable and was listed above, yet it is missing here: comment boxes are no
    // candidates for a stack.
    collect_stack_candidates({path, circle, note, hidden, shown}, out);
    EXPECT_EQ(out, (List{path->handles[0].get(), path->handles[2].get(), circle, shown}));

    path->pickable = false; // a non-pickable transporter hides its handles too
    collect_pickable({path}, out);
    EXPECT_TRUE(out.empty());
}

// The cycle runs g1, g2, handle_a, handle_b and round again. With nothing selected, or an entity
// that is not in the cycle, +1 gives the first and -1 the last.
TEST_F(SelectionTest, CyclingWrapsAndStartsFromEitherEnd) {
    // The scene is still empty here, so there is nothing to step to and the result is null.
    EXPECT_EQ(cycle_entity(scene, nullptr, +1), nullptr);

    auto* g1 = generator_at(0, 0);
    auto* g2 = generator_at(1, 0);
    auto* hidden = generator_at(2, 0);
    hidden->pickable = false;
    auto* ab = ab_of({0, 0, 0}, {9, 0, 0});
    // Never added to the scene, so a selection that is not part of the cycle can be tried.
    TestEntity stranger;

    // generators first, then transporters (as handles)
    EXPECT_EQ(cycle_entity(scene, nullptr, +1), g1);
    EXPECT_EQ(cycle_entity(scene, nullptr, -1), &ab->handle_b);
    EXPECT_EQ(cycle_entity(scene, &stranger, -1), &ab->handle_b);
    EXPECT_EQ(cycle_entity(scene, g1, +1), g2);
    EXPECT_EQ(cycle_entity(scene, g2, +1), &ab->handle_a); // the hidden generator is skipped
    EXPECT_EQ(cycle_entity(scene, &ab->handle_b, +1), g1);
    EXPECT_EQ(cycle_entity(scene, g1, -1), &ab->handle_b);
    EXPECT_EQ(cycle_entity(scene, hidden, +1), g1); // not among them: the first
}

// The entities sit close to the limits: on_edge at x = 100 is on the border and counts, outside at
// 101 misses by one, and half_ab has one handle inside but the other at x = 150, which rules out
// the whole transporter. Results name the transporter itself, not its handles.
TEST_F(SelectionTest, RectangleTakesTransportersOnlyWithAllHandlesInside) {
    auto* inside   = generator_at(10, 10);
    auto* on_edge  = generator_at(100, 50);
    auto* outside  = generator_at(101, 10);
    auto* hidden   = generator_at(20, 20);
    // At (20, 20) it lies well inside the rectangle, so only this flag keeps it out of the
    // results.
    hidden->pickable = false;
    auto* whole_ab = ab_of({5, 5, 0}, {95, 45, 0});
    auto* half_ab  = ab_of({5, 5, 0}, {150, 45, 0});
    auto* building = path_of({{30, 30, 0}});
    auto* circle   = circle_at(50, 25);
    (void)outside;
    (void)half_ab;

    List out;
    // corners given in any order: the rectangle 0..100 x 0..50, bounds included
    collect_in_rectangle(scene, {100, 0, 0}, {0, 50, 0}, building, out);
    EXPECT_EQ(out, (List{inside, on_edge, whole_ab, circle}));
    // With no path to leave out, building comes back between whole_ab and circle, its place in the
    // scene's transporter list.
    collect_in_rectangle(scene, {100, 0, 0}, {0, 50, 0}, nullptr, out);
    EXPECT_EQ(out, (List{inside, on_edge, whole_ab, building, circle}));
}

TEST_F(SelectionTest, GroupMovesGoThroughTheChildren) {
    Rig rig;
    rig.place_at(1, 1);
    rig.a.place_at(10, 0);
    rig.b.place_at(20, 0);
    // The two parts each get one move_to call: a goes from x = 10 to 15 and b from y = 0 to -5.
    // The parent's counter and place stay as they were.
    move_group_by(&rig, 5, -5, 0);
    EXPECT_EQ(rig.user_moves, 0);
    EXPECT_EQ(rig.a.user_moves, 1);
    EXPECT_EQ(rig.b.user_moves, 1);
    EXPECT_FLOAT_EQ(rig.a.place.x, 15.0f);
    EXPECT_FLOAT_EQ(rig.b.place.y, -5.0f);
    EXPECT_FLOAT_EQ(rig.place.x, 1.0f); // the parent itself is not set

    shift_group_by(&rig, 1, 1, 0); // DRAG places plainly
    // Still 1 after the shift although the part has moved on from 15 to 16: a shift changes the
    // place without going through move_to.
    EXPECT_EQ(rig.a.user_moves, 1);
    EXPECT_FLOAT_EQ(rig.a.place.x, 16.0f);

    TestEntity single;
    single.place_at(3, 4);
    // An entity without children is moved itself. The shift and the move add 1 each, taking (3, 4)
    // to (5, 6).
    shift_group_by(&single, 1, 1, 0);
    move_group_by(&single, 1, 1, 0);
    EXPECT_FLOAT_EQ(single.place.x, 5.0f);
    EXPECT_FLOAT_EQ(single.place.y, 6.0f);
    move_group_by(nullptr, 1, 1, 1); // nothing to move

    // a path moves with its handles; a circle's user move sets its jump flag
    auto* path = path_of({{0, 0, 0}, {10, 0, 0}});
    shift_group_by(path, 0, 7, 0);
    EXPECT_FLOAT_EQ(path->handles[0]->point.y, 7.0f);
    EXPECT_FLOAT_EQ(path->handles[1]->point.y, 7.0f);
    auto* circle = circle_at(0, 0);
    shift_group_by(circle, 2, 0, 0);
    EXPECT_FALSE(circle->jumped);
    // Both calls displace the centre, 0 + 2 + 2 = 4, but only this one raises the flag.
    move_group_by(circle, 2, 0, 0);
    EXPECT_TRUE(circle->jumped);
    EXPECT_FLOAT_EQ(circle->centre.x, 4.0f);
}

TEST_F(SelectionTest, EditorFormsWorkOnTheCurrentSceneAndTheRectangleInProgress) {
    // The global is put back at the end, because the fixture's scene is destroyed with the test
    // and the pointer would be left dangling. The checks in between are EXPECTs, which do not
    // return early, so the restoring lines are reached even when one fails.
    TarnwickScene* const saved_scene = current_scene;
    auto*                g1          = generator_at(0, 0);
    auto*                g2          = generator_at(40, 40);
    auto*                building    = path_of({{10, 10, 0}});
    current_scene                    = &scene;
    current_entity                   = nullptr;

    // From no selection, -1 picks the last entry, the only handle of the path; the +1 that follows
    // wraps round to the first generator.
    cycle_current_entity(-1);
    EXPECT_EQ(current_entity, building->handles[0].get());
    cycle_current_entity(+1);
    EXPECT_EQ(current_entity, g1);

    // from the rectangle's start to the unsnapped mouse point, never the path being built
    rect_select_start   = {-5, -5, 0};
    mouse_scene         = {20, 20, 0};
    // Set apart from the unsnapped point on purpose: g2 at (40, 40) would be inside a rectangle
    // reaching to 64 but is outside one ending at 20, so its absence shows which point is used.
    mouse_scene_snapped = {64, 64, 0};
    creating_path       = building;
    List out;
    collect_in_rectangle(out);
    EXPECT_EQ(out, List{g1});
    // Once no path is being built, the same rectangle takes it in, as its handle at (10, 10) lies
    // inside. Clearing the global also keeps it from pointing at a path that dies with the scene.
    creating_path = nullptr;
    collect_in_rectangle(out);
    EXPECT_EQ(out, (List{g1, building}));
    (void)g2;

    current_scene  = saved_scene;
    // It still points at g1, which the fixture's scene owns.
    current_entity = nullptr;
}
