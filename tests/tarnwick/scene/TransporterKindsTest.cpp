// The circle, AB and path transporters and their handles: carriers along the
// course, positions and radii, anchors and reach, drawing, picking and JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "support/LogCapture.h"
#include "support/TextJoin.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/IconRecorder.h"
#include "tarnwick/support/RecordingGraphics.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

using namespace tarnwick;
using tarnwick_test::IconRecorder;
using velumo::JSONObject;
using velumo_test::joined;
using velumo_test::LogCapture;

namespace {

// Drives the three transporters by setting a phase or feeding samples, then checks the carrier,
// the point that travels along the course. The circle works from a centre and a radius, while the
// line and the path own handles, and their position, reach, picking and outline go through these.
// Drawing and picking work on a snapshot, so the cases that place handles call sync_all before
// them. The JSON cases save one transporter, load the result into a freshly built one and compare
// ids, points and radii.
JSONObject parse(const std::string& text) {
    auto object = velumo::parse_json_object(text, "test");
    EXPECT_NE(object, nullptr) << text;
    // A failed parse is already reported; the empty object only keeps the caller running.
    return object ? *object : JSONObject();
}

// the recording graphics, also recording lines and noFill
class LineGraphics : public tarnwick_test::RecordingGraphics {
public:
    using PGraphics::line;
    // Records the call as text among the inherited calls, so lines keep their order relative to
    // strokes and circles.
    void line(float x1, float y1, float x2, float y2) override {
        std::ostringstream out;
        out << "line " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2;
        calls.push_back(out.str());
    }
    void noFill() override {
        calls.push_back("noFill");
        // The base version still runs, so the inherited style follows the call as well as the
        // record.
        PGraphics::noFill();
    }
};

// places the carrier for a given phase without moving it
void place_at_phase(TarnwickTransporter& t, double phase) {
    // The phase has to be set first, because advance derives the carrier from it.
    t.phase = phase;
    t.advance(false);
}

// Inserting at the current size appends, so the points become the course in the order given. The
// sample rate is fixed at 48000; a case that needs another has to overwrite it.
std::unique_ptr<TarnwickTransporterPath> make_path(std::initializer_list<Vec3> points, bool closed) {
    auto path    = std::make_unique<TarnwickTransporterPath>(48000.0f);
    path->closed = closed;
    for (const Vec3& p : points) path->insert_handle(static_cast<int>(path->handles.size()), p);
    return path;
}

// Each handle keeps its own drawn position, so syncing the transporter alone is not enough before
// drawing or picking.
void sync_all(TarnwickTransporter& t) {
    t.sync_draw_state();
    std::vector<TarnwickEntity*> children;
    t.append_children(children);
    for (TarnwickEntity* c : children) c->sync_draw_state();
}

class TransporterKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_view();
        // The foreground colour is global, and the exact stroke values in the drawing cases depend
        // on it.
        current_foreground = default_foreground();
    }
    void TearDown() override { reset_view(); }
    LogCapture log; // handles log their destruction
};

} // namespace

// ---- carriers -----------------------------------------------------------------------------

TEST_F(TransporterKindsTest, CircleCarrier) {
    // The angle is rotation + 360 * phase, with x = radius * sin and y = -radius * cos. Phase 0 is
    // therefore at (0, -100), the top when y grows downwards, and phase 0.25 at (100, 0). Phase
    // 0.125 is 45 degrees, giving 70.7107 and -70.7107. A rotation of 90 at phase 0 lands where
    // phase 0.25 does without rotation.
    const struct {
        float  rotation, radius;
        double phase;
        float  x, y;
    } cases[] = {
        {0.0f, 100.0f, 0.0, 0.0f, -100.0f},       {0.0f, 100.0f, 0.25, 100.0f, 0.0f},
        {0.0f, 100.0f, 0.5, 0.0f, 100.0f},        {0.0f, 100.0f, 0.75, -100.0f, 0.0f},
        {90.0f, 100.0f, 0.0, 100.0f, 0.0f},       {0.0f, 100.0f, 0.125, 70.7107f, -70.7107f},
        {180.0f, 50.0f, 0.0, 0.0f, 50.0f},        {0.0f, 0.0f, 0.3, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        TarnwickTransporterCircle circle(48000.0f, {0, 0, 0});
        circle.set_rotation(c.rotation);
        circle.set_radius(c.radius);
        place_at_phase(circle, c.phase);
        EXPECT_NEAR(circle.carrier.x, c.x, 1e-3f) << c.rotation << " " << c.phase;
        EXPECT_NEAR(circle.carrier.y, c.y, 1e-3f) << c.rotation << " " << c.phase;
    }
}

TEST_F(TransporterKindsTest, CarriersAfterSamples) {
    // 1000 samples per second at 1 cycle per second: N samples reach phase N / 1000
    TarnwickTransporterCircle circle(1000.0f, {10, 20, 0});
    TarnwickTransporterAB     line(1000.0f, {0, 0, 0}, {200, 0, 0});
    auto closed = make_path({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, true);
    auto open   = make_path({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, false);
    for (TarnwickTransporter* t : {static_cast<TarnwickTransporter*>(&circle), static_cast<TarnwickTransporter*>(&line),
                                   static_cast<TarnwickTransporter*>(closed.get()),
                                   static_cast<TarnwickTransporter*>(open.get())}) {
        // make_path builds at 48000, where 1000 samples would cover only about a fiftieth of a
        // cycle.
        t->sample_rate = 1000.0f;
    }
    // The closed triangle is 341.42 long and the open path 200. At 750 samples the closed carrier
    // has gone 256.07: two sides use up 200, and 56.07 along the diagonal leads back from (100,
    // 100) to (60.355, 60.355). The open one has gone 150, which is 50 down the second side.
    const struct {
        int   samples;
        float circle_x, circle_y, line_x, closed_x, closed_y, open_x, open_y;
    } cases[] = {
        {250, 110.0f, 20.0f, 50.0f, 85.355f, 0.0f, 50.0f, 0.0f},
        {500, 10.0f, 120.0f, 100.0f, 100.0f, 70.711f, 100.0f, 0.0f},
        {750, -90.0f, 20.0f, 150.0f, 60.355f, 60.355f, 100.0f, 50.0f},
    };
    // Runs on across the cases, so the row for 500 samples adds 250 to those already fed.
    int done = 0;
    for (const auto& c : cases) {
        for (; done < c.samples; ++done) {
            circle.advance(true);
            line.advance(true);
            closed->advance(true);
            open->advance(true);
        }
        // The tolerances leave room for the rounding that builds up when the phase is advanced
        // sample by sample.
        EXPECT_NEAR(circle.carrier.x, c.circle_x, 2e-2f) << c.samples;
        EXPECT_NEAR(circle.carrier.y, c.circle_y, 2e-2f) << c.samples;
        EXPECT_NEAR(line.carrier.x, c.line_x, 1e-2f) << c.samples;
        EXPECT_EQ(line.carrier.y, 0.0f);
        EXPECT_NEAR(closed->carrier.x, c.closed_x, 1e-2f) << c.samples;
        EXPECT_NEAR(closed->carrier.y, c.closed_y, 1e-2f) << c.samples;
        EXPECT_NEAR(open->carrier.x, c.open_x, 1e-2f) << c.samples;
        EXPECT_NEAR(open->carrier.y, c.open_y, 1e-2f) << c.samples;
    }
}

TEST_F(TransporterKindsTest, PathCarrierIsConstantSpeedAlongTheLine) {
    auto closed = make_path({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, true);
    place_at_phase(*closed, 0.5); // 170.71 along 341.42
    EXPECT_NEAR(closed->carrier.x, 100.0f, 1e-3f);
    EXPECT_NEAR(closed->carrier.y, 70.7107f, 1e-3f);
    // 0.8 * 341.42 = 273.14, which is 73.14 along the diagonal from (100, 100) to (0, 0). That
    // takes 51.72 off both coordinates.
    place_at_phase(*closed, 0.8); // on the closing segment
    EXPECT_NEAR(closed->carrier.x, 48.2843f, 1e-3f);
    EXPECT_NEAR(closed->carrier.y, 48.2843f, 1e-3f);

    auto open = make_path({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, false);
    place_at_phase(*open, 0.5);
    EXPECT_EQ(open->carrier.x, 100.0f); // exactly the middle handle
    EXPECT_EQ(open->carrier.y, 0.0f);
    place_at_phase(*open, 1.0); // looping: phase 1 is the start again
    EXPECT_EQ(open->carrier.x, 0.0f);
    // Without looping, phase 1 is not folded back to 0, so the carrier can rest on the last
    // handle.
    open->set_loop(false);
    place_at_phase(*open, 1.0);
    EXPECT_EQ(open->carrier.x, 100.0f);
    EXPECT_EQ(open->carrier.y, 100.0f);

    // uneven spacing does not change the speed along the line
    auto uneven = make_path({{0, 0, 0}, {10, 0, 0}, {100, 0, 0}}, false);
    // Half of the total length of 100 is 50, well into the second segment. Sharing the phase out
    // evenly between segments would give 10 instead.
    place_at_phase(*uneven, 0.5);
    EXPECT_FLOAT_EQ(uneven->carrier.x, 50.0f);
}

TEST_F(TransporterKindsTest, PathWithFewHandles) {
    TarnwickTransporterPath empty(48000.0f);
    // Without handles there is no course to travel, so even a moving advance must leave the phase
    // alone.
    empty.phase = 0.3;
    empty.advance(true);
    EXPECT_EQ(empty.phase, 0.3);
    // position() falls back to the carrier when there is no handle, so the caller gets a valid
    // pointer even for an empty path.
    EXPECT_EQ(empty.position(), &empty.carrier);
    empty.set_position({5, 5, 0}); // nothing to move
    EXPECT_EQ(empty.carrier.x, 0.0f);
    EXPECT_EQ(empty.nearest_anchor({1, 1, 0}).x, 0.0f);

    auto one   = make_path({{7, 8, 0}}, true);
    one->phase = 0.3;
    // A single handle has no length to travel: the phase stays at 0.3 through a hundred steps, and
    // the carrier sits on the handle.
    for (int i = 0; i < 100; ++i) one->advance(true);
    EXPECT_EQ(one->phase, 0.3);
    EXPECT_EQ(one->carrier.x, 7.0f);
    EXPECT_EQ(one->carrier.y, 8.0f);

    // Three handles on one point make a course of length zero. The carrier must come out at that
    // point and not as the result of a division by zero.
    auto same = make_path({{3, 4, 0}, {3, 4, 0}, {3, 4, 0}}, true);
    place_at_phase(*same, 0.6);
    EXPECT_EQ(same->carrier.x, 3.0f);
    EXPECT_EQ(same->carrier.y, 4.0f);
}

TEST_F(TransporterKindsTest, PathInsertHandle) {
    TarnwickTransporterPath path(48000.0f);
    path.set_radius(30.0f);
    // Read after the path is built, so it is the id the first handle will get.
    const int32_t   first_id = next_entity_id;
    TarnwickHandle* a        = path.insert_handle(0, {1, 0, 0});
    TarnwickHandle* c        = path.insert_handle(99, {3, 0, 0}); // past the end: appended
    TarnwickHandle* b        = path.insert_handle(1, {2, 0, 0});
    // A negative index is taken as 0. The list is now front, a, b, c, although the handles were
    // created in the order a, c, b, front.
    TarnwickHandle* front    = path.insert_handle(-4, {0, 0, 0});
    ASSERT_EQ(path.handles.size(), 4u);
    // The list holds pointers to the handles, so the addresses returned by earlier inserts still
    // hold after later ones move the entries.
    EXPECT_EQ(path.handles[0].get(), front);
    EXPECT_EQ(path.handles[1].get(), a);
    EXPECT_EQ(path.handles[2].get(), b);
    EXPECT_EQ(path.handles[3].get(), c);
    EXPECT_EQ(a->id, first_id);
    // Ids follow the order of creation, not the place in the list: c stands last but was made
    // second.
    EXPECT_EQ(c->id, first_id + 1);
    // A new handle takes the radius the path has at that moment; a later set_radius reaches the
    // handles already there.
    EXPECT_EQ(b->radius(), 30.0f);
    EXPECT_EQ(b->owner(), &path);
    // The path's position is that of its last handle, so set_position moves that one.
    EXPECT_EQ(path.position(), c->position());
    path.set_position({9, 9, 0});
    EXPECT_EQ(c->point.x, 9.0f);
    path.set_radius(12.0f);
    EXPECT_EQ(front->radius(), 12.0f);
}

TEST_F(TransporterKindsTest, LineGeometry) {
    // The line is itself an entity and takes its id before its members are built, so the ids run
    // line, handle A, handle B.
    const int32_t         first_id = next_entity_id;
    TarnwickTransporterAB line(48000.0f, {0, 0, 0}, {200, 0, 0});
    EXPECT_EQ(line.id, first_id);
    EXPECT_EQ(line.handle_a.id, first_id + 1);
    EXPECT_EQ(line.handle_b.id, first_id + 2);
    EXPECT_EQ(line.radius(), 20.0f);
    EXPECT_EQ(line.handle_a.radius(), 20.0f);
    place_at_phase(line, 0.25);
    EXPECT_EQ(line.carrier.x, 50.0f);
    // The line's position is handle B, not the carrier, which stands at 50 here.
    EXPECT_EQ(line.position()->x, 200.0f);
    line.set_position({300, 10, 0});
    EXPECT_EQ(line.handle_b.point.x, 300.0f);
    line.set_radius(35.0f);
    EXPECT_EQ(line.handle_a.radius(), 35.0f);
    EXPECT_EQ(line.handle_b.radius(), 35.0f);
    // NaN is refused and the last good radius stays.
    line.set_radius(NAN);
    EXPECT_EQ(line.radius(), 35.0f);
}

TEST_F(TransporterKindsTest, NearestAnchors) {
    TarnwickTransporterAB line(48000.0f, {0, 0, 0}, {100, 0, 0});
    // A wins only when it is strictly nearer.
    EXPECT_EQ(line.nearest_anchor({10, 0, 0}).x, 0.0f);
    EXPECT_EQ(line.nearest_anchor({50, 0, 0}).x, 100.0f); // equally near: B
    EXPECT_EQ(line.nearest_anchor({90, 0, 0}).x, 100.0f);

    // The two middle handles share a point; a search from 45 must still give 50, whichever of them
    // it finds.
    auto path = make_path({{0, 0, 0}, {50, 0, 0}, {50, 0, 0}, {100, 0, 0}}, true);
    EXPECT_EQ(path->nearest_anchor({45, 0, 0}).x, 50.0f);
    EXPECT_EQ(path->nearest_anchor({-5, 0, 0}).x, 0.0f);

    TarnwickTransporterCircle circle(48000.0f, {4, 5, 0});
    // The circle has one anchor, its centre, so the distance of the query does not matter.
    EXPECT_EQ(circle.nearest_anchor({100, 100, 0}).x, 4.0f);
}

TEST_F(TransporterKindsTest, CarrierInRange) {
    TarnwickTransporterAB line(48000.0f, {0, 0, 0}, {200, 0, 0});
    place_at_phase(line, 0.5); // carrier at (100, 0)
    auto path = make_path({{0, 0, 0}, {200, 0, 0}}, false);
    place_at_phase(*path, 0.5);
    // The circle is left at its default radius of 100, so a quarter turn puts its carrier on the
    // same point as the other two.
    TarnwickTransporterCircle circle(48000.0f, {0, 0, 0});
    place_at_phase(circle, 0.25); // carrier at (100, 0)

    // A hit needs the carrier or a handle strictly nearer than r. The path lies on the same course
    // as the line and shares its column. (0, 5) with r 10 is 5 from handle A and so hits the line,
    // but it is about 100 from the circle's carrier.
    const struct {
        Vec3  p;
        float r;
        bool  line_hit, circle_hit;
    } cases[] = {
        {{100, 5, 0}, 10.0f, true, true},    // near the carrier
        {{0, 5, 0}, 10.0f, true, false},     // near handle A (the circle has no handles)
        {{205, 0, 0}, 10.0f, true, false},   // near handle B
        {{100, 10, 0}, 10.0f, false, false}, // exactly r away is outside
        {{100, 0, 0}, 0.0f, false, false},   // a radius <= 0 reaches nothing
        {{100, 0, 0}, -5.0f, false, false},
        {{100, 0, 0}, NAN, false, false},
        {{100, 0, 0}, INFINITY, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line.carrier_in_range(c.p, c.r), c.line_hit) << c.p.x << "," << c.p.y << " r " << c.r;
        EXPECT_EQ(path->carrier_in_range(c.p, c.r), c.line_hit) << c.p.x << "," << c.p.y << " r " << c.r;
        EXPECT_EQ(circle.carrier_in_range(c.p, c.r), c.circle_hit) << c.p.x << "," << c.p.y << " r " << c.r;
    }
}

TEST_F(TransporterKindsTest, RotationWrapsIntoOneTurn) {
    const struct {
        // The stored value is fmod(fmod(v, 360) + 360, 360). For -720.5 the inner step gives -0.5
        // and the sum 359.5. For -1e-8 the sum rounds to exactly 360 as a float, and the outer
        // fmod is what brings it back to 0.
        float value, stored;
    } cases[] = {{-30.0f, 330.0f}, {720.0f, 0.0f}, {45.0f, 45.0f}, {360.0f, 0.0f}, {-1e-8f, 0.0f}, {-720.5f, 359.5f}};
    for (const auto& c : cases) {
        TarnwickTransporterCircle circle(48000.0f);
        // Goes through the tweak parameter, so the setter behind it must wrap as well.
        circle.rotation_tweak_parameter().set(c.value);
        EXPECT_FLOAT_EQ(circle.rotation, c.stored) << c.value;
    }
    TarnwickTransporterCircle circle(48000.0f);
    circle.set_rotation(90.0f);
    // fmod has no usable result for NaN or infinity, so such values must leave the 90 in place.
    for (float hostile : {NAN, INFINITY, -INFINITY}) {
        circle.set_rotation(hostile);
        EXPECT_EQ(circle.rotation, 90.0f);
    }
    EXPECT_EQ(circle.rotation_tweak_parameter().format(), "90deg");
    // Large but finite, so it is accepted; only the range of the result is checked.
    circle.set_rotation(1e30f);
    EXPECT_GE(circle.rotation, 0.0f);
    EXPECT_LT(circle.rotation, 360.0f);
}

// ---- handles ------------------------------------------------------------------------------

TEST_F(TransporterKindsTest, HandleNamesAndKinds) {
    auto path = make_path({{0, 0, 0}}, true);
    // A handle builds its name from its owner's and falls back to plain Handle when it has none.
    EXPECT_EQ(path->handles[0]->display_name(), "TransporterPath(Handle)");
    EXPECT_EQ(path->handles[0]->kind(), KIND_TRANSPORTER);
    EXPECT_EQ(path->handles[0]->type_id(), "handle");
    TarnwickTransporterAB line(48000.0f);
    EXPECT_EQ(line.handle_a.display_name(), "TransporterAB(Handle)");
    // A null owner is allowed, so code that uses owner() has to expect it.
    TarnwickHandle alone({0, 0, 0}, 5.0f, nullptr);
    EXPECT_EQ(alone.display_name(), "Handle");
    EXPECT_EQ(alone.kind(), KIND_TRANSPORTER);
    EXPECT_EQ(alone.owner(), nullptr);
}

TEST_F(TransporterKindsTest, HandleJsonAndDrag) {
    TarnwickTransporterAB line(48000.0f, {1, 2, 0}, {3, 4, 0});
    JSONObject            out;
    line.handle_a.save(out);
    EXPECT_EQ(out.getString("type"), "handle");
    EXPECT_EQ(out.getInt("id"), line.handle_a.id);
    EXPECT_EQ(out.getFloat("radius"), 20.0f);
    EXPECT_EQ(out.getJSONObject("position")->getFloat("y"), 2.0f);
    // Built with a different point and radius and no owner, so whatever matches below must have
    // come from load.
    TarnwickHandle copy({0, 0, 0}, 1.0f, nullptr);
    copy.load(out);
    EXPECT_EQ(copy.id, line.handle_a.id);
    EXPECT_EQ(copy.point.x, 1.0f);
    EXPECT_EQ(copy.radius(), 20.0f);

    // dragging the line moves handle B, and its passengers jump
    line.move_to({50, 60, 0});
    EXPECT_EQ(line.handle_b.point.x, 50.0f);
    // Only B moves, so dragging the line changes its length and direction.
    EXPECT_EQ(line.handle_a.point.x, 1.0f);
    EXPECT_TRUE(line.jumped);
    // dragging a handle is a plain move
    line.jumped = false;
    line.handle_a.move_to({7, 7, 0});
    EXPECT_EQ(line.handle_a.point.x, 7.0f);
    // The flag was cleared after the first drag; moving a handle directly does not go through the
    // line's move_to, so it stays clear.
    EXPECT_FALSE(line.jumped);
}

// A transporter goes with its handles, and says nothing about it: every
// exit and every undo of a creation destroys some, and the console is for
// what its user needs to read.
TEST_F(TransporterKindsTest, HandlesGoWithTheirTransporterWithoutALine) {
    {
        auto line = std::make_unique<TarnwickTransporterAB>(48000.0f);
        auto path = make_path({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true);
        // Cleared after both are built, so anything left in the log comes from their destruction.
        log.clear();
        line.reset();
        path.reset();
    }
    EXPECT_EQ(log.console(), std::vector<std::string>{});
}

TEST_F(TransporterKindsTest, ChildrenAreTheHandles) {
    TarnwickTransporterAB        line(48000.0f);
    std::vector<TarnwickEntity*> children;
    // The pointers lead to handles the line owns, so they are good only as long as the line lives.
    line.append_children(children);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], &line.handle_a);
    EXPECT_EQ(children[1], &line.handle_b);

    auto path = make_path({{0, 0, 0}, {1, 0, 0}}, true);
    // append_children adds to what is there, so the vector has to be emptied before it is used
    // again.
    children.clear();
    path->append_children(children);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[1], path->handles[1].get());

    TarnwickTransporterCircle circle(48000.0f);
    children.clear();
    circle.append_children(children);
    EXPECT_TRUE(children.empty());
}

// ---- parameters ---------------------------------------------------------------------------

TEST_F(TransporterKindsTest, ParameterLists) {
    const auto names = [](std::vector<TweakParameter> list) {
        std::string out;
        // Each name is followed by a space, which is why the expected strings end in one.
        for (const auto& p : list) out += p.name + " ";
        return out;
    };
    TarnwickTransporterCircle circle(48000.0f);
    TarnwickTransporterAB     line(48000.0f);
    TarnwickTransporterPath   path(48000.0f);
    EXPECT_EQ(names(circle.get_tweak_parameters()), "SPEED SYNC LOOP START ROTATION RADIUS MUTE ");
    EXPECT_EQ(names(line.get_tweak_parameters()), "SPEED SYNC LOOP START MUTE ");
    EXPECT_EQ(names(path.get_tweak_parameters()), "SPEED SYNC LOOP CLOSED START MUTE ");
    path.sync = true;
    // The list has to be fetched again, because sync decides whether the first parameter is SPEED
    // or BEATS.
    auto list = path.get_tweak_parameters();
    EXPECT_EQ(list[0].name, "BEATS");
    // Entry 3 is CLOSED; one step switches it, and the change lands in the path itself.
    list[3].step_by(1, false);
    EXPECT_FALSE(path.closed);
}

// ---- drawing ------------------------------------------------------------------------------

TEST_F(TransporterKindsTest, CircleDrawing) {
    // Icons are recorded here and not in g.calls, so the two are checked separately. The recorder
    // has to exist before draw is called.
    IconRecorder              icons;
    TarnwickTransporterCircle circle(48000.0f, {10, 20, 0});
    circle.set_radius(50.0f);
    circle.sync_draw_state();
    LineGraphics g;
    circle.draw(g);
    // The thick line marks the start of the course. The top of the circle is at 20 - 50 = -30, and
    // the mark runs 10 to either side, from -40 to -20. The circle call takes a diameter, so
    // radius 50 shows as 100. The push and pop around it all keep the style changes from reaching
    // whatever is drawn next.
    const std::vector<std::string> expected{
        "pushStyle", "noFill", "stroke 0xffffffff", "strokeWeight 4", "line 10 -40 10 -20", "strokeWeight 1",
        "circle 10 20 100", "popStyle",
    };
    EXPECT_EQ(g.calls, expected);
    ASSERT_EQ(icons.calls().size(), 1u);
    EXPECT_EQ(icons.calls()[0], "icon transporter_circle " + std::to_string(circle.id) + " 10 20 1 48");
}

TEST_F(TransporterKindsTest, MutedDrawingIsFaint) {
    IconRecorder              icons;
    TarnwickTransporterCircle circle(48000.0f);
    circle.set_mute(true);
    LineGraphics g;
    circle.draw(g);
    EXPECT_EQ(g.calls_starting("stroke 0x")[0], "stroke 0x50ffffff"); // alpha 80
    std::ostringstream faint;
    // Formatting the constant here keeps the case independent of its value.
    faint << muted_icon_opacity;
    EXPECT_NE(icons.calls()[0].find(joined(" ", faint.str(), " 48")), std::string::npos) << icons.calls()[0];
}

TEST_F(TransporterKindsTest, LineDrawsItsHandlesNotItself) {
    IconRecorder          icons;
    TarnwickTransporterAB line(48000.0f, {0, 0, 0}, {200, 0, 0});
    line.set_mute(true);
    sync_all(line);
    LineGraphics g;
    line.draw(g);
    EXPECT_EQ(g.calls_starting("line"), std::vector<std::string>{"line 0 0 200 0"});
    // One circle in all: the line draws no extra one for each handle.
    EXPECT_EQ(g.calls_starting("circle"), std::vector<std::string>{"circle 0 0 20"});
    ASSERT_EQ(icons.calls().size(), 2u);
    // rfind at 0 checks only the start of the record, which leaves the opacity and size at its end
    // open.
    EXPECT_EQ(icons.calls()[0].rfind("icon handle " + std::to_string(line.handle_a.id) + " 0 0", 0), 0u);
    EXPECT_EQ(icons.calls()[1].rfind("icon handle " + std::to_string(line.handle_b.id) + " 200 0", 0), 0u);
    // Muting the line also fades its handles, which draw their own icons.
    EXPECT_EQ(line.handle_a.opacity, muted_icon_opacity);
    EXPECT_EQ(g.calls.front(), "pushStyle");
    EXPECT_EQ(g.calls.back(), "popStyle");
}

TEST_F(TransporterKindsTest, PathDrawsAClosingLineFromThreeHandles) {
    // An open path of n handles has n - 1 lines. Closing adds one more only from three handles on,
    // since with two it would run back over the same line.
    const struct {
        int  handles;
        bool closed;
        int  lines;
    } cases[] = {{0, true, 0}, {1, true, 0}, {2, true, 1}, {2, false, 1}, {3, true, 3}, {3, false, 2}, {5, true, 5}};
    for (const auto& c : cases) {
        // A fresh recorder for each row, so the icon count belongs to that path alone.
        IconRecorder            icons;
        TarnwickTransporterPath path(48000.0f);
        path.closed = c.closed;
        for (int i = 0; i < c.handles; ++i) path.insert_handle(i, {10.0f * static_cast<float>(i), 0, 0});
        sync_all(path);
        LineGraphics g;
        path.draw(g);
        EXPECT_EQ(g.calls_starting("line").size(), static_cast<size_t>(c.lines)) << c.handles << c.closed;
        EXPECT_EQ(g.calls_starting("circle").size(), c.handles > 0 ? 1u : 0u);
        EXPECT_EQ(icons.calls().size(), static_cast<size_t>(c.handles));
        // Even a path with no handles opens and closes its style, so the pair stays balanced.
        EXPECT_EQ(g.calls.front(), "pushStyle");
        EXPECT_EQ(g.calls.back(), "popStyle");
    }
}

TEST_F(TransporterKindsTest, SelectionOutlinesTheHandles) {
    TarnwickTransporterAB line(48000.0f, {0, 0, 0}, {200, 0, 0});
    sync_all(line);
    LineGraphics g;
    line.draw_selection(g, 4.0f);
    // 48 for the icon plus 4 on both sides gives 56. There is no outline for the line itself, only
    // one for each handle.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"circle 0 0 56", "circle 200 0 56"}));

    auto path = make_path({{0, 0, 0}, {50, 0, 0}, {90, 0, 0}}, true);
    sync_all(*path);
    LineGraphics h;
    path->draw_selection(h, 2.0f);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"circle 0 0 52", "circle 50 0 52", "circle 90 0 52"}));
}

// ---- picking ------------------------------------------------------------------------------

TEST_F(TransporterKindsTest, PickingALineReturnsAHandle) {
    TarnwickTransporterAB line(48000.0f, {0, 0, 0}, {40, 0, 0});
    sync_all(line);
    const struct {
        Vec3            p;
        TarnwickEntity* expected;
    } cases[] = {
        {{5, 0, 0}, &line.handle_a},
        {{35, 0, 0}, &line.handle_b},
        {{20, 0, 0}, &line.handle_b}, // equally far: B is tested
        {{500, 0, 0}, nullptr},
    };
    for (const auto& c : cases) {
        // pick lowers best on a hit, so each row has to start afresh.
        float best = std::numeric_limits<float>::max();
        EXPECT_EQ(line.pick(c.p, best), c.expected) << c.p.x;
    }
    float best = 3.0f; // something nearer was found already
    // Handle A is 5 away, which does not beat the 3 already found.
    EXPECT_EQ(line.pick({5, 0, 0}, best), nullptr);
    // B is 35 away and within the reach of 48, so it would have answered if it had been asked.
    line.handle_a.pickable = false;
    best                   = std::numeric_limits<float>::max();
    EXPECT_EQ(line.pick({5, 0, 0}, best), nullptr); // A is tested and refuses; B is not asked
}

TEST_F(TransporterKindsTest, PickingAPathReturnsTheNearestHandle) {
    auto path = make_path({{0, 0, 0}, {30, 0, 0}, {60, 0, 0}}, true);
    sync_all(*path);
    float best = std::numeric_limits<float>::max();
    // The handles are 25, 5 and 35 away, so the middle one wins and best ends at 5.
    EXPECT_EQ(path->pick({25, 0, 0}, best), path->handles[1].get());
    EXPECT_EQ(best, 5.0f);
    best = std::numeric_limits<float>::max();
    EXPECT_EQ(path->pick({1000, 0, 0}, best), nullptr);
    TarnwickTransporterPath empty(48000.0f);
    best = std::numeric_limits<float>::max();
    EXPECT_EQ(empty.pick({0, 0, 0}, best), nullptr);
}

// ---- JSON ---------------------------------------------------------------------------------

TEST_F(TransporterKindsTest, CircleJsonRoundTrip) {
    TarnwickTransporterCircle circle(48000.0f, {12, -7, 0});
    circle.set_radius(64.0f);
    circle.set_rotation(30.0f);
    circle.set_speed(0.25f);
    JSONObject out;
    circle.save(out);
    EXPECT_EQ(out.getFloat("rotation"), 30.0f);
    EXPECT_EQ(out.getFloat("radius"), 64.0f);
    EXPECT_EQ(out.getJSONObject("position")->getFloat("x"), 12.0f);

    TarnwickTransporterCircle copy(48000.0f);
    copy.load(out);
    EXPECT_EQ(copy.id, circle.id);
    EXPECT_EQ(copy.centre.y, -7.0f);
    EXPECT_EQ(copy.radius(), 64.0f);
    EXPECT_EQ(copy.rotation, 30.0f);
    EXPECT_EQ(copy.speed(), 0.25f);
    // A loaded rotation is wrapped like one that is set: -90 + 360 = 270.
    copy.load(parse(R"({"rotation": -90})"));
    EXPECT_EQ(copy.rotation, 270.0f);
}

TEST_F(TransporterKindsTest, CircleLoadsHostileNumbersSafely) {
    // Values that are no finite float, null and 1e39, keep the constructed 100 and 0. Finite ones
    // are brought into range instead: -5 becomes 0 and a radius of 1e30 the scene limit. A huge
    // rotation simply wraps and gives no warning; its expected value is worked out with the same
    // two fmod steps.
    const struct {
        const char* json;
        float       radius, rotation;
        bool        warns;
    } cases[] = {
        {R"({"radius": null, "rotation": null})", 100.0f, 0.0f, true},
        {R"({"radius": -5})", 0.0f, 0.0f, true},
        {R"({"radius": 1e30})", max_scene_coordinate, 0.0f, true},
        {R"({"radius": 1e39, "rotation": 1e39})", 100.0f, 0.0f, true},
        {R"({"rotation": 1e30})", 100.0f, std::fmod(std::fmod(1e30f, 360.0f) + 360.0f, 360.0f), false},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so that warns speaks for that row alone.
        log.clear();
        TarnwickTransporterCircle circle(48000.0f);
        circle.load(parse(c.json));
        EXPECT_EQ(circle.radius(), c.radius) << c.json;
        EXPECT_EQ(circle.rotation, c.rotation) << c.json;
        EXPECT_EQ(!log.warnings().empty(), c.warns) << c.json;
    }
}

TEST_F(TransporterKindsTest, LineJsonRoundTrip) {
    TarnwickTransporterAB line(48000.0f, {1, 2, 0}, {30, 40, 0});
    line.set_radius(25.0f);
    JSONObject out;
    line.save(out);
    // The line is stored by its two ends, so the single position key of other entities must not
    // appear.
    EXPECT_FALSE(out.hasKey("position"));
    EXPECT_EQ(out.getInt("handle_a_id"), line.handle_a.id);
    EXPECT_EQ(out.getInt("handle_b_id"), line.handle_b.id);
    EXPECT_EQ(out.getJSONObject("position_b")->getFloat("y"), 40.0f);
    EXPECT_EQ(out.getString("type"), "transporter_ab");

    TarnwickTransporterAB copy(48000.0f);
    copy.load(out);
    EXPECT_EQ(copy.id, line.id);
    EXPECT_EQ(copy.handle_a.id, line.handle_a.id);
    // The ids of the handles are stored with the line, so both come back with the ones they had.
    EXPECT_EQ(copy.handle_b.id, line.handle_b.id);
    EXPECT_EQ(copy.handle_a.point.x, 1.0f);
    EXPECT_EQ(copy.handle_b.point.y, 40.0f);
    EXPECT_EQ(copy.handle_b.radius(), 25.0f);

    log.clear();
    TarnwickTransporterAB odd(48000.0f);
    // The id given at construction, to which a refused one must fall back.
    const int32_t         kept = odd.handle_a.id;
    odd.load(parse(R"({"handle_a_id": -4, "handle_b_id": 7, "position_a": {"x": null, "y": 1}})"));
    EXPECT_EQ(odd.handle_a.id, kept);
    EXPECT_EQ(odd.handle_b.id, 7);
    // The y of 1 is valid, but the null x causes the whole point to be refused.
    EXPECT_EQ(odd.handle_a.point.y, 0.0f);
    // One for the id of -4 and one for position_a; leaving out position_b costs no warning.
    EXPECT_EQ(log.warnings().size(), 2u);
}

TEST_F(TransporterKindsTest, PathJsonRoundTrip) {
    auto path = make_path({{0, 0, 0}, {10, 5, 0}}, false);
    path->set_radius(15.0f);
    JSONObject out;
    path->save(out);
    EXPECT_FALSE(out.getBoolean("closed"));
    const velumo::JSONArray* points = out.getJSONArray("points");
    // Stops the case before the array is dereferenced.
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->size(), 2);
    EXPECT_EQ(points->getJSONObject(1)->getInt("id"), path->handles[1]->id);
    EXPECT_EQ(points->getJSONObject(1)->getFloat("y"), 5.0f);

    TarnwickTransporterPath copy(48000.0f);
    copy.load(out);
    ASSERT_EQ(copy.handles.size(), 2u);
    EXPECT_FALSE(copy.closed);
    EXPECT_EQ(copy.handles[1]->id, path->handles[1]->id);
    EXPECT_EQ(copy.handles[1]->point.x, 10.0f);
    // The handles are built anew by load and take the path's radius of 15.
    EXPECT_EQ(copy.handles[0]->radius(), 15.0f);
    // The new handles must belong to the copy, not to the path that was saved.
    EXPECT_EQ(copy.handles[0]->owner(), &copy);
}

TEST_F(TransporterKindsTest, PathLoadsPoints) {
    TarnwickTransporterPath path(48000.0f);
    path.load(parse(R"({"points": [{"id": 7, "x": 1, "y": 2}]})"));
    ASSERT_EQ(path.handles.size(), 1u);
    EXPECT_EQ(path.handles[0]->id, 7);
    EXPECT_EQ(path.handles[0]->point.x, 1.0f);
    EXPECT_EQ(path.handles[0]->point.y, 2.0f);
    EXPECT_EQ(path.handles[0]->point.z, 0.0f);
    // No radius was given, so the handle has the default of 20.
    EXPECT_EQ(path.handles[0]->radius(), 20.0f);

    log.clear();
    TarnwickTransporterPath odd(48000.0f);
    // Unlike an entity's position, a point is repaired one coordinate at a time. The second object
    // gets x 0 for its null and keeps y, cut from 1e30 to the scene limit, and its id of 0 gives
    // way to the constructed one.
    odd.load(parse(R"({"radius": 9, "points": [3, {"x": 4}, {"x": null, "y": 1e30, "id": 0}, {"x": 1e39, "y": 2}]})"));
    ASSERT_EQ(odd.handles.size(), 3u); // the number is skipped
    EXPECT_EQ(odd.handles[0]->point.x, 4.0f);
    EXPECT_EQ(odd.handles[0]->point.y, 0.0f);
    EXPECT_EQ(odd.handles[1]->point.x, 0.0f);
    EXPECT_EQ(odd.handles[1]->point.y, max_scene_coordinate);
    EXPECT_NE(odd.handles[1]->id, 0);
    EXPECT_EQ(odd.handles[2]->point.x, 0.0f);
    EXPECT_EQ(odd.handles[2]->radius(), 9.0f);
    // not an object, no "y", x null, y too far, id 0, x not finite
    EXPECT_EQ(log.warnings().size(), 6u);

    TarnwickTransporterPath wrong(48000.0f);
    // An object where the array should be gives a path without handles, and the load still
    // completes.
    wrong.load(parse(R"({"points": {"x": 1}})"));
    EXPECT_TRUE(wrong.handles.empty());
}
