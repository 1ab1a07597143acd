// The scene view through a recording graphics object: grid dot counts at
// several zooms and hostile pans, the cross, leader lines, selection and
// parameter rings, dashed marks, room frames; mouse to scene with snapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterPath.h"
#include "tarnwick/support/SceneRecordingGraphics.h"
#include "tarnwick/support/TestEntity.h"
#include "tarnwick/view/SceneDrawing.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/SketchGlobals.h"

using namespace tarnwick;
using tarnwick_test::SceneRecordingGraphics;
using tarnwick_test::TestEntity;
using Calls = std::vector<std::string>;

namespace {

constexpr float inf          = std::numeric_limits<float>::infinity();
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

class SceneDrawingTest : public ::testing::Test {
protected:
    velumo_test::LogCapture log;

    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore() {
        reset_view();
        global_settings() = TarnwickGlobalSettings();
        selection.clear();
        current_entity   = nullptr;
        parameter_target = nullptr;
        creating_path    = nullptr;
        room_stack.clear();
        link_segments.clear();
        stack_rings.clear();
        rect_select_active         = false;
        attach_preview_active      = false;
        creating_path_handle_index = 0;
        velumo::width = velumo::height = 0.0f;
        velumo::mouseX = velumo::mouseY = 0.0f;
    }

    // a full-HD canvas
    static std::unique_ptr<SceneRecordingGraphics> canvas() {
        auto g    = std::make_unique<SceneRecordingGraphics>();
        g->width  = 1920.0f;
        g->height = 1080.0f;
        return g;
    }

    // the calls of the content part only
    static Calls content(const std::vector<TarnwickEntity*>& entities) {
        SceneRecordingGraphics g;
        draw_scene_content(entities, g);
        return g.calls;
    }

    // the number of vertices of the point shape
    static int grid_dots(const Calls& calls) {
        int  n      = 0;
        bool inside = false;
        for (const std::string& c : calls) {
            if (c == "beginShape " + std::to_string(velumo::POINTS)) inside = true;
            else if (c.rfind("endShape", 0) == 0) inside = false;
            else if (inside && c.rfind("vertex", 0) == 0) ++n;
        }
        return n;
    }
};

} // namespace

TEST_F(SceneDrawingTest, GridSpacingAndDotCounts) {
    struct Case {
        float  w, h, zoom, pan_x, pan_y, spacing;
        double expected_spacing;
        int    columns, rows;
    } cases[] = {
        {1920, 1080, 1.0f, 0, 0, 32, 32, 61, 34},     // 60 x 34 cells
        {1920, 1080, 0.1f, 0, 0, 32, 256, 76, 44},    // 19,200 units / 256 = 75 cells
        {1920, 1080, 10.0f, 0, 0, 32, 32, 7, 4},      // 192 x 108 units
        {1920, 1080, 1.0f, 16, 0, 32, 32, 61, 34},    // half a cell across
        {1920, 1080, 1.0f, 0, 0, 1000, 1000, 2, 2},
        {1920, 1080, 0.1f, 0, 0, 1, 256, 76, 44},     // doubling from 1
        {800, 600, 1.0f, 0, 0, 0.5f, 8, 101, 76},      // 100 cells exactly: no further doubling
    };
    for (const Case& c : cases) {
        const DotGrid grid = dot_grid(c.w, c.h, c.zoom, {c.pan_x, c.pan_y, 0.0f}, c.spacing);
        SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " spacing " + std::to_string(c.spacing));
        EXPECT_DOUBLE_EQ(grid.spacing, c.expected_spacing);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.rows, c.rows);
    }
}

TEST_F(SceneDrawingTest, GridNeverPassesTheLimitAndHostileValuesDrawNone) {
    for (float zoom : {0.1f, 0.3f, 1.0f, 2.5f, 7.0f, 100.0f, 1e6f}) {
        for (float pan : {0.0f, -1234.5f, 1e7f, 3e30f, -3e38f}) {
            for (float spacing : {1e-30f, 1.0f, 32.0f, 999.0f}) {
                const DotGrid grid = dot_grid(3840, 2160, zoom, {pan, -pan, 0.0f}, spacing);
                EXPECT_LE(grid.columns, max_grid_dots_per_axis) << zoom << ' ' << pan << ' ' << spacing;
                EXPECT_LE(grid.rows, max_grid_dots_per_axis) << zoom << ' ' << pan << ' ' << spacing;
            }
        }
    }
    struct Case {
        float zoom, pan, spacing;
    } none[] = {{1, 0, 0}, {1, 0, -32}, {1, 0, not_a_number}, {1, 0, inf}, {1, not_a_number, 32}, {1, inf, 32}, {1, -inf, 32},
                {not_a_number, 0, 32}, {0, 0, 32}, {inf, 0, 32}};
    for (const Case& c : none) {
        const DotGrid grid = dot_grid(1920, 1080, c.zoom, {c.pan, 0.0f, 0.0f}, c.spacing);
        EXPECT_EQ(grid.columns * grid.rows, 0) << c.zoom << ' ' << c.pan << ' ' << c.spacing;
    }
}

TEST_F(SceneDrawingTest, SceneFrameOrderGridAndCross) {
    auto g = canvas();
    TestEntity a, b;
    draw_scene(*g, {&a, nullptr, &b});
    EXPECT_EQ(grid_dots(g->calls), 61 * 34);
    EXPECT_EQ(a.draws, 1);
    EXPECT_EQ(b.draws, 1);

    Calls head(g->calls.begin(), g->calls.begin() + 8);
    EXPECT_EQ(head, (Calls{"background 0xff333333", "pushMatrix", "translate 960 540 0", "scale 1", "translate 0 0 0",
                           "pointSize 1", "stroke 0x7fffffff", "beginShape 23"}));
    Calls lines = g->calls_starting("line");
    EXPECT_EQ(lines, (Calls{"line -6 0 6 0", "line 0 -6 0 6"})); // a = 1920 / 40 x 0.125
    EXPECT_TRUE(g->calls_starting("rect").empty()); // no room: no frame

    // zoomed out and panned: the grid coarsens, the point size keeps one pixel
    view_zoom = 0.1f;
    view_pan  = {3e30f, 0.0f, 0.0f};
    g->calls.clear();
    draw_scene(*g, {});
    EXPECT_LE(grid_dots(g->calls), max_grid_dots_per_axis * max_grid_dots_per_axis);
    EXPECT_EQ(g->calls_starting("pointSize"), Calls{"pointSize 10"});

    // a broken grid spacing from a file draws no dots and does not hang
    view_pan                 = {};
    global_settings().grid = 0.0f;
    g->calls.clear();
    draw_scene(*g, {});
    EXPECT_EQ(grid_dots(g->calls), 0);
    EXPECT_EQ(g->calls_starting("line").size(), 2u);
}

TEST_F(SceneDrawingTest, RoomFramesOnePerLevel) {
    auto g = canvas();
    room_stack = {nullptr, nullptr}; // only counted here
    draw_scene(*g, {});
    const Calls tail(g->calls.end() - 6, g->calls.end());
    EXPECT_EQ(tail, (Calls{"popMatrix", "noFill", "stroke 0x59ffffff", "strokeWeight 2", "rect 6 6 1908 1068",
                           "rect 12 12 1896 1056"}));
}

TEST_F(SceneDrawingTest, LeaderLinesInPairsWithADotAtTheStackEnd) {
    link_segments = {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {20, 20, 0}, {99, 99, 0}};
    EXPECT_EQ(content({}), (Calls{"noFill", "stroke 0xffffffff", "strokeWeight 1", "line 0 0 10 0", "line 5 5 20 20",
                                  "noStroke", "fill 0xffffffff", "circle 10 0 4", "circle 20 20 4",
                                  "noFill", "stroke 0xffffffff", "strokeWeight 1"}));
    link_segments = {{1, 1, 0}}; // a lone point: only the (empty) stack rings' style
    EXPECT_EQ(content({}), (Calls{"noFill", "stroke 0xffffffff", "strokeWeight 1"}));
}

TEST_F(SceneDrawingTest, SelectionCurrentAndParameterRings) {
    TestEntity selected, current, other;
    selected.place_at(10, 0);
    current.place_at(20, 0);
    other.place_at(30, 0);
    selection      = {&selected};
    current_entity = &current;

    const Calls green = {"noFill", "stroke 0xff00ff00", "strokeWeight 4"};
    const Calls yellow = {"noFill", "stroke 0xff00ffff", "strokeWeight 4"};
    auto expect = [](Calls a, const Calls& b, const std::string& ring) {
        a.insert(a.end(), b.begin(), b.end());
        a.push_back(ring);
        return a;
    };

    // the selected parameter target: green at margin 4 (48 + 8), yellow outside it at margin 8
    parameter_target = &selected;
    Calls expected   = expect({}, green, "circle 10 0 56");
    expected         = expect(expected, green, "circle 20 0 56");
    expected         = expect(expected, yellow, "circle 10 0 64");
    expected.insert(expected.end(), {"noFill", "stroke 0xffffffff", "strokeWeight 1"}); // stack rings (none)
    EXPECT_EQ(content({}), expected);

    parameter_target = &current;
    EXPECT_EQ(content({}).at(11), "circle 20 0 64");
    parameter_target = &other; // neither selected nor current: margin 4
    EXPECT_EQ(content({}).at(11), "circle 30 0 56");
}

TEST_F(SceneDrawingTest, StackRingsAreDashedAboutSixUnitsApart) {
    stack_rings = {{0, 0, 12}, {100, 0, 3}, {5, 5, 0}, {5, 5, not_a_number}};
    const Calls calls = content({});
    int         shapes = 0;
    std::vector<int> vertices;
    for (const std::string& c : calls) {
        if (c == "beginShape " + std::to_string(velumo::LINES)) {
            ++shapes;
            vertices.push_back(0);
        } else if (c.rfind("vertex", 0) == 0) {
            ++vertices.back();
        }
    }
    EXPECT_EQ(shapes, 2);
    EXPECT_EQ(vertices, (std::vector<int>{24, 16})); // 12 dashes, and at least 8
    EXPECT_EQ(calls.at(4), "vertex 12 0 0");         // the first dash starts at angle 0

    stack_rings = {{0, 0, 1e30f}};
    int dashes = 0;
    for (const std::string& c : content({})) dashes += c.rfind("vertex", 0) == 0;
    EXPECT_LE(dashes, 2 * 4096);
}

TEST_F(SceneDrawingTest, AttachPreviewRectangleAndPathUnderConstruction) {
    attach_preview_active = true;
    attach_preview_from   = {0, 0, 0};
    attach_preview_to     = {20, 0, 0};
    EXPECT_EQ(content({}), (Calls{"stroke 0xffffffff", "strokeWeight 1", "beginShape 24", "vertex 0 0 0",
                                  "vertex 2 0 0", "vertex 6 0 0", "vertex 8 0 0", "vertex 12 0 0", "vertex 14 0 0",
                                  "vertex 18 0 0", "vertex 20 0 0", "endShape 0", "noFill", "stroke 0xffffffff",
                                  "strokeWeight 1"}));
    attach_preview_to = attach_preview_from; // zero length: nothing
    EXPECT_EQ(content({}).size(), 3u);
    attach_preview_active = false;

    rect_select_active = true;
    rect_select_start  = {50, 40, 0};
    mouse_scene        = {10, 70, 0};
    EXPECT_EQ(content({}).at(3), "rect 10 40 40 30");
    rect_select_active = false;

    velumo_test::LogCapture quiet;
    TarnwickTransporterPath path(48000.0f);
    path.insert_handle(0, {1, 2, 0});
    path.insert_handle(1, {3, 4, 0});
    creating_path              = &path;
    creating_path_handle_index = 0;
    mouse_scene_snapped        = {32, 64, 0};
    Calls calls = content({});
    EXPECT_EQ(calls.at(0), "stroke 0xff00ff00");
    EXPECT_EQ(calls.at(2), "line 1 2 32 64");
    creating_path_handle_index = 7; // a stale index keeps to the last handle
    EXPECT_EQ(content({}).at(2), "line 3 4 32 64");
    creating_path = nullptr;
}

TEST_F(SceneDrawingTest, MouseToSceneWithAndWithoutSnap) {
    velumo::width  = 1920.0f;
    velumo::height = 1080.0f;
    struct Case {
        float mouse_x, mouse_y, zoom, pan_x;
        bool  snap;
        float raw_x, snapped_x, snapped_y;
    } cases[] = {
        {960 + 47, 540, 1, 0, true, 47, 32, 0},
        {960 + 48, 540, 1, 0, true, 48, 64, 0},
        {960 - 48, 540 + 16, 1, 0, true, -48, -64, 32}, // halves away from zero
        {960 + 47, 540, 1, 0, false, 47, 47, 0},
        {960 + 94, 540, 2, 10, true, 37, 32, 0}, // 94 / 2 - 10
    };
    for (const Case& c : cases) {
        velumo::mouseX             = c.mouse_x;
        velumo::mouseY             = c.mouse_y;
        view_zoom                  = c.zoom;
        view_pan                   = {c.pan_x, 0.0f, 0.0f};
        global_settings().snap     = c.snap;
        const Vec3 returned        = mouse_scene_position();
        EXPECT_FLOAT_EQ(mouse_scene.x, c.raw_x);
        EXPECT_FLOAT_EQ(mouse_scene_snapped.x, c.snapped_x);
        EXPECT_FLOAT_EQ(mouse_scene_snapped.y, c.snapped_y);
        EXPECT_FLOAT_EQ(returned.x, c.snapped_x);
    }
    // a grid spacing that is not usable leaves the point unsnapped
    EXPECT_FLOAT_EQ(snap_to_grid({47, 5, 0}, 0.0f).x, 47.0f);
    EXPECT_FLOAT_EQ(snap_to_grid({47, 5, 0}, not_a_number).x, 47.0f);
}

TEST_F(SceneDrawingTest, ResourcePathsJoinOntoTheFolder) {
    const std::string saved = resource_folder;
    resource_folder         = "/home/u/Documents/tarnwick";
    EXPECT_EQ(resource_path("app-state.json"), "/home/u/Documents/tarnwick/app-state.json");
    EXPECT_EQ(projects_path(), "/home/u/Documents/tarnwick/projects");
    EXPECT_EQ(samples_path(), "/home/u/Documents/tarnwick/samples");
    resource_folder = saved;
}
