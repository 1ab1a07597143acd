// The key hooks' pending-create flows with a scene and no window: which
// keys create what, cancel or keep the create pending, the undo step a
// creation leaves, the snapped point it lands on, a room it fills, a
// creation saved with CTRL+s, and the hooks reading the framework's keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KeyCommandsFixture.h"
#include "support/TestPaths.h"
#include "tarnwick/app/InputHooks.h"
#include "tarnwick/editor/EntityCreation.h"
#include "tarnwick/editor/Rooms.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/scene/EntityLabel.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/ManipulatorKinds.h"
#include "tarnwick/scene/ManipulatorTrigger.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/view/OnScreenDisplay.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/SketchGlobals.h"

using namespace tarnwick;
using tarnwick_test::KeyCommandsTest;
using tarnwick_test::press;
using tarnwick_test::keys;
using tarnwick_test::entities_of;

// ---- pending create -------------------------------------------------------------------

TEST_F(KeyCommandsTest, PendingCreateFlows) {
    // Each case types a create key and a second key. A digit without a variant (g7, l3) leaves the
    // create pending, the same letter again cancels it, and another command key (gx) drops it and
    // still does its own work.
    struct Case {
        const char* keys;
        size_t      generators;
        bool        still_pending;
        size_t      listeners; // the hovered listener is left (x after g deletes it)
        const char* line;    // a console line that must appear, or ""
    } cases[] = {
        {"g1", 1, false, 1, "creating oscillator generator"},
        {"g7", 0, true, 1, ""},
        {"gg", 0, false, 1, "CREATE GENERATOR cancelled"},
        {"gx", 0, false, 0, ""},
        {"l3", 0, true, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        root_scene.clear();
        reset_editor_state();
        // Some cases end with a create still pending, which must not swallow the first key of the
        // next one.
        pending_create = nullptr;
        create_listener(false);
        // Stands in for the mouse hovering over the listener, so that x has something to delete.
        current_entity = root_scene.listeners.back().get();
        log.clear();
        keys(c.keys);
        EXPECT_EQ(root_scene.generators.size(), c.generators);
        EXPECT_EQ(pending_create != nullptr, c.still_pending);
        EXPECT_EQ(root_scene.listeners.size(), c.listeners);
        if (*c.line != 0) {
            EXPECT_TRUE(logged(c.line));
        }
        // Leaves out g1, which creates a generator, and gx, which deletes the listener; the other
        // cases change nothing in the scene.
        if (c.generators == 0 && c.listeners == 1) {
            EXPECT_FALSE(undo_available) << "no undo step without an entity";
        }
    }
    // a modifier key alone keeps the create pending and prints nothing
    log.clear();
    // The last case, l3, left a listener create pending. The m replaces it without printing a
    // cancel line, since the console must still be empty below.
    press('m');
    press(0, 225);
    EXPECT_NE(pending_create, nullptr);
    EXPECT_TRUE(log.console().empty());
    // Shows that the create which survived the modifier is the manipulator one and still takes its
    // digit.
    press('6');
    ASSERT_EQ(root_scene.manipulators.size(), 1u);
    EXPECT_NE(dynamic_cast<TarnwickManipulatorQ*>(root_scene.manipulators[0].get()), nullptr);
}

TEST_F(KeyCommandsTest, VariantsAndTheirUndoStep) {
    struct Case {
        const char* keys;
        // Gets the first entity of the scene and says whether it is of the kind the keys should
        // make. The l1 check must also rule out the stereo listener, which l2 makes.
        bool (*is_expected)(TarnwickEntity*);
    } cases[] = {
        {"l1", [](TarnwickEntity* e) { return dynamic_cast<TarnwickListener*>(e) && !dynamic_cast<TarnwickListenerStereo*>(e); }},
        {"l2", [](TarnwickEntity* e) { return dynamic_cast<TarnwickListenerStereo*>(e) != nullptr; }},
        {"m5", [](TarnwickEntity* e) { return dynamic_cast<TarnwickManipulatorTrigger*>(e) != nullptr; }},
        {"m3", [](TarnwickEntity* e) { return dynamic_cast<TarnwickManipulatorCutoff*>(e) != nullptr; }},
        {"t1", [](TarnwickEntity* e) { return dynamic_cast<TarnwickTransporterCircle*>(e) != nullptr; }},
        {"g3", [](TarnwickEntity* e) { return dynamic_cast<TarnwickGeneratorRoom*>(e) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        root_scene.clear();
        // Clears what the previous case left in the editor, so the undo step checked below comes
        // from this creation.
        reset_editor_state();
        keys(c.keys);
        const auto all = entities_of(root_scene);
        ASSERT_FALSE(all.empty());
        EXPECT_TRUE(c.is_expected(all[0]));
        // A listener is compared with its own radius and so is exempt; the other kinds must start
        // at 100.
        EXPECT_EQ(all[0]->radius(), dynamic_cast<TarnwickListener*>(all[0]) ? all[0]->radius() : 100.0f);
        ASSERT_TRUE(undo_available);
        EXPECT_EQ(undo_slot.label, "CREATE " + entity_label(*all[0]));
        ASSERT_FALSE(osd_lines.empty());
        // The screen shows the same text as the undo step, so the two labels have to change
        // together.
        EXPECT_EQ(osd_lines.back(), undo_slot.label);
        EXPECT_EQ(current_entity, nullptr) << "a creation selects nothing";
    }
}

TEST_F(KeyCommandsTest, CreationLandsOnTheSnappedPoint) {
    global_settings().snap = true;
    global_settings().grid = 32.0f;
    // With a zero-sized window and the fixture's reset view, mouse coordinates equal scene
    // coordinates, so the numbers below can be read directly.
    velumo::width = velumo::height = 0.0f;
    velumo::mouseX                 = 45.0f;
    velumo::mouseY                 = -17.0f;
    // Works out the raw and the snapped scene point from the mouse, so it must run after the mouse
    // is set and before the keys create anything.
    mouse_scene_position();
    keys("g1");
    ASSERT_EQ(root_scene.generators.size(), 1u);
    const Vec3 p = *root_scene.generators[0]->position();
    // 45 / 32 = 1.41 rounds to 1 cell, 32; -17 / 32 = -0.53 rounds to -1 cell, -32, where cutting
    // off the fraction would give 0.
    EXPECT_EQ(p.x, 32.0f);
    EXPECT_EQ(p.y, -32.0f);
    EXPECT_EQ(mouse_scene.x, 45.0f) << "the raw point stays for picking";
}

TEST_F(KeyCommandsTest, CreatingInsideARoomFillsTheRoom) {
    auto* room = new TarnwickGeneratorRoom(48000.0f);
    root_scene.generators.emplace_back(room);
    current_entity = room;
    // Enters the room that current_entity points to, so that has to be set first; from then on
    // creations go to the room's own scene.
    enter_room();
    keys("m1");
    EXPECT_EQ(room->scene.manipulators.size(), 1u);
    EXPECT_TRUE(root_scene.manipulators.empty());
}

TEST_F(KeyCommandsTest, CreatedBySnappedKeyAndSavedWithCtrlS) {
    velumo_test::TempDir dir;
    project_context                 = ProjectContext{};
    // The lambda holds a reference to dir, so the context is emptied again at the end of the test,
    // before dir goes out of scope.
    project_context.projects_folder = [&dir] { return (dir / "projects").string(); };
    install_key_commands();
    // The context was emptied just above, so this hook can only come from install_key_commands().
    ASSERT_TRUE(project_context.end_pending_operations);

    global_settings().snap = true;
    global_settings().grid = 32.0f;
    velumo::width = velumo::height = 0.0f;
    velumo::mouseX                 = 100.0f;
    velumo::mouseY                 = 47.0f;
    mouse_scene_position();
    keys("g1");
    // Sets ctrl_held, which stays on for the next key. No release is typed, so the flag is cleared
    // by hand after the save.
    press(0, 224); // CTRL down
    press('s');
    ctrl_held = false;

    // The project had no path of its own to save to in this test; the save has to set one, and the
    // file is then read from there.
    ASSERT_FALSE(project_path.empty());
    const auto json = velumo::loadJSONObject((std::filesystem::path(project_path) / "project.json").string());
    ASSERT_TRUE(json);
    const velumo::JSONArray* generators = json->getJSONArray("generators");
    ASSERT_NE(generators, nullptr);
    ASSERT_EQ(generators->size(), 1);
    const velumo::JSONObject* position = generators->getJSONObject(0)->getJSONObject("position");
    ASSERT_NE(position, nullptr);
    // The file must hold the snapped point, not the raw mouse: 100 / 32 = 3.125 gives 3 cells, 96,
    // and 47 / 32 = 1.47 gives 1 cell, 32.
    EXPECT_EQ(position->getFloat("x"), 96.0f);
    EXPECT_EQ(position->getFloat("y"), 32.0f);

    // The fixture's restore() names neither the project path nor the context, so both are put back
    // here.
    set_project_path(std::string());
    project_context = ProjectContext{};
}

TEST_F(KeyCommandsTest, HooksReadTheFrameworksKeyState) {
    velumo::key     = 'g';
    velumo::keyCode = 10;
    // This hook takes no arguments: it reads the key and its code from the two globals set above,
    // unlike press(), which passes them in.
    tarnwick::keyPressed();
    EXPECT_NE(pending_create, nullptr);
    // These globals belong to the framework and outlive the test, so they go back to zero.
    velumo::key     = 0;
    velumo::keyCode = 0;

    command_table.clear(); // before set-up: keys do nothing
    press('t');
    // The generator create from the g above is still pending; a working t would have replaced it.
    EXPECT_EQ(pending_create, find_create_variants(cmd::CREATE_GENERATOR));
    // Builds the full table again from the empty one, so the keys work once more.
    install_key_commands();
    EXPECT_EQ(command_table.size(), command_count);
}
