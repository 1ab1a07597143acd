// The key and mouse hooks with a scene and no window: the pending-create
// flows, the values of created entities (AB ids and offset, path ids, the
// oscillator's note, no sampler without samples, the snapped point), rooms
// (views, labels, solo), path extension, selection deletion, the undo forms
// of CTRL+z, and the SHIFT, ALT, CTRL and plain clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/app/InputHooks.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/EntityCreation.h"
#include "tarnwick/editor/EntityDeletion.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/InfoFrame.h"
#include "tarnwick/editor/KeyCommands.h"
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/editor/Rooms.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/editor/Selection.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/EntityLabel.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/ManipulatorKinds.h"
#include "tarnwick/scene/ManipulatorTrigger.h"
#include "tarnwick/scene/MusicalScales.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/SampleNames.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/LogLines.h"
#include "tarnwick/view/InfoOverlay.h"
#include "tarnwick/view/OnScreenDisplay.h"
#include "tarnwick/view/SceneDrawing.h"
#include "velumo/core/Random.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/runtime/FrameworkEvent.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SubsystemHIDEvents.h"

using namespace tarnwick;

namespace {

KeyEventState typed(uint32_t key, uint32_t scancode = 4, uint16_t modifiers = 0) {
    KeyEventState e;
    e.key           = key;
    e.scancode      = scancode;
    e.modifiers     = modifiers;
    e.unshifted_key = key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
    return e;
}

void press(uint32_t key, uint32_t scancode = 4, uint16_t modifiers = 0) { key_pressed(typed(key, scancode, modifiers)); }

void press_ctrl(uint32_t key) {
    ctrl_held = true;
    press(key);
    ctrl_held = false;
}

void keys(const std::string& text) {
    for (char c : text) press(static_cast<uint32_t>(static_cast<unsigned char>(c)));
}

std::vector<TarnwickEntity*> entities_of(const TarnwickScene& scene) {
    std::vector<TarnwickEntity*> out;
    scene.collect_entities(out);
    return out;
}

class KeyCommandsTest : public ::testing::Test {
protected:
    velumo_test::LogCapture log;

    // whether a console line or warning says exactly this
    bool logged(const std::string& message) const {
        return tarnwick_test::has_line(log.console(), message) || tarnwick_test::has_line(log.warnings(), message);
    }
    // the message of the last console line
    std::string last_line() const {
        const auto lines = log.console();
        if (lines.empty()) return "";
        const size_t at = lines.back().find(" : ");
        return at == std::string::npos ? lines.back() : lines.back().substr(at + 3);
    }

    void SetUp() override {
        restore();
        build_command_table();
        log.clear();
    }
    void TearDown() override {
        restore();
        root_scene.clear();
        root_scene.view = TarnwickView{};
        free_samples(sample_list);
    }
    static void restore() {
        reset_frame_update_state();
        reset_view();
        reset_editor_state();
        global_settings() = TarnwickGlobalSettings();
        current_scene     = &root_scene;
        room_stack.clear();
        selection.clear();
        current_entity = parameter_target = nullptr;
        global_parameter_mode             = false;
        grabbed_entity                    = nullptr;
        creating_path                     = nullptr;
        pending_create                    = nullptr;
        keyboard_select = hover_suspended = false;
        rect_select_active                = false;
        ctrl_held                         = false;
        solo                              = false;
        playing                           = true;
        mouse_scene = mouse_scene_snapped = Vec3{};
        set_sample_names_source(nullptr);
        select_next_entity = [] { cycle_current_entity(1); }; // the program's; other tests replace it
    }
};

// ---- pending create -------------------------------------------------------------------

TEST_F(KeyCommandsTest, PendingCreateFlows) {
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
        pending_create = nullptr;
        create_listener(false);
        current_entity = root_scene.listeners.back().get();
        log.clear();
        keys(c.keys);
        EXPECT_EQ(root_scene.generators.size(), c.generators);
        EXPECT_EQ(pending_create != nullptr, c.still_pending);
        EXPECT_EQ(root_scene.listeners.size(), c.listeners);
        if (*c.line != 0) {
            EXPECT_TRUE(logged(c.line));
        }
        if (c.generators == 0 && c.listeners == 1) {
            EXPECT_FALSE(undo_available) << "no undo step without an entity";
        }
    }
    // a modifier key alone keeps the create pending and prints nothing
    log.clear();
    press('m');
    press(0, 225);
    EXPECT_NE(pending_create, nullptr);
    EXPECT_TRUE(log.console().empty());
    press('6');
    ASSERT_EQ(root_scene.manipulators.size(), 1u);
    EXPECT_NE(dynamic_cast<TarnwickManipulatorQ*>(root_scene.manipulators[0].get()), nullptr);
}

TEST_F(KeyCommandsTest, VariantsAndTheirUndoStep) {
    struct Case {
        const char* keys;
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
        reset_editor_state();
        keys(c.keys);
        const auto all = entities_of(root_scene);
        ASSERT_FALSE(all.empty());
        EXPECT_TRUE(c.is_expected(all[0]));
        EXPECT_EQ(all[0]->radius(), dynamic_cast<TarnwickListener*>(all[0]) ? all[0]->radius() : 100.0f);
        ASSERT_TRUE(undo_available);
        EXPECT_EQ(undo_slot.label, "CREATE " + entity_label(*all[0]));
        ASSERT_FALSE(osd_lines.empty());
        EXPECT_EQ(osd_lines.back(), undo_slot.label);
        EXPECT_EQ(current_entity, nullptr) << "a creation selects nothing";
    }
}

TEST_F(KeyCommandsTest, CreationLandsOnTheSnappedPoint) {
    global_settings().snap = true;
    global_settings().grid = 32.0f;
    velumo::width = velumo::height = 0.0f;
    velumo::mouseX                 = 45.0f;
    velumo::mouseY                 = -17.0f;
    mouse_scene_position();
    keys("g1");
    ASSERT_EQ(root_scene.generators.size(), 1u);
    const Vec3 p = *root_scene.generators[0]->position();
    EXPECT_EQ(p.x, 32.0f);
    EXPECT_EQ(p.y, -32.0f);
    EXPECT_EQ(mouse_scene.x, 45.0f) << "the raw point stays for picking";
}

TEST_F(KeyCommandsTest, CreatingInsideARoomFillsTheRoom) {
    auto* room = new TarnwickGeneratorRoom(48000.0f);
    root_scene.generators.emplace_back(room);
    current_entity = room;
    enter_room();
    keys("m1");
    EXPECT_EQ(room->scene.manipulators.size(), 1u);
    EXPECT_TRUE(root_scene.manipulators.empty());
}

TEST_F(KeyCommandsTest, CreatedBySnappedKeyAndSavedWithCtrlS) {
    velumo_test::TempDir dir;
    project_context                 = ProjectContext{};
    project_context.projects_folder = [&dir] { return (dir / "projects").string(); };
    install_key_commands();
    ASSERT_TRUE(project_context.end_pending_operations);

    global_settings().snap = true;
    global_settings().grid = 32.0f;
    velumo::width = velumo::height = 0.0f;
    velumo::mouseX                 = 100.0f;
    velumo::mouseY                 = 47.0f;
    mouse_scene_position();
    keys("g1");
    press(0, 224); // CTRL down
    press('s');
    ctrl_held = false;

    ASSERT_FALSE(project_path.empty());
    const auto json = velumo::loadJSONObject((std::filesystem::path(project_path) / "project.json").string());
    ASSERT_TRUE(json);
    const velumo::JSONArray* generators = json->getJSONArray("generators");
    ASSERT_NE(generators, nullptr);
    ASSERT_EQ(generators->size(), 1);
    const velumo::JSONObject* position = generators->getJSONObject(0)->getJSONObject("position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->getFloat("x"), 96.0f);
    EXPECT_EQ(position->getFloat("y"), 32.0f);

    set_project_path(std::string());
    project_context = ProjectContext{};
}

TEST_F(KeyCommandsTest, HooksReadTheFrameworksKeyState) {
    velumo::key     = 'g';
    velumo::keyCode = 10;
    tarnwick::keyPressed();
    EXPECT_NE(pending_create, nullptr);
    velumo::key     = 0;
    velumo::keyCode = 0;

    command_table.clear(); // before set-up: keys do nothing
    press('t');
    EXPECT_EQ(pending_create, find_create_variants(cmd::CREATE_GENERATOR));
    install_key_commands();
    EXPECT_EQ(command_table.size(), command_count);
}

// ---- creation values ------------------------------------------------------------------

TEST_F(KeyCommandsTest, ABTransporterIdsAndHandleOffset) {
    struct Case {
        bool  snap;
        float grid;
        float offset;
    } cases[] = {{true, 32.0f, 192.0f}, {true, 256.0f, 256.0f}, {false, 32.0f, 200.0f}, {true, 400.0f, 400.0f},
                 {true, 80.0f, 240.0f}}; // 2.5 cells round away from zero
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        root_scene.clear();
        global_settings().snap = c.snap;
        global_settings().grid = c.grid;
        mouse_scene_snapped    = Vec3{64.0f, 96.0f, 5.0f};
        const int32_t first    = next_entity_id;
        create_ab_transporter();
        ASSERT_EQ(root_scene.transporters.size(), 1u);
        auto* ab = dynamic_cast<TarnwickTransporterAB*>(root_scene.transporters[0].get());
        ASSERT_NE(ab, nullptr);
        EXPECT_EQ(ab->id, first);
        EXPECT_EQ(ab->handle_a.id, first + 1);
        EXPECT_EQ(ab->handle_b.id, first + 2);
        EXPECT_EQ(next_entity_id, first + 3);
        const Vec3 a = *ab->handle_a.position(), b = *ab->handle_b.position();
        EXPECT_EQ(a.x, 64.0f);
        EXPECT_EQ(b.x - a.x, c.offset);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, 0.0f);
        EXPECT_EQ(b.z, 0.0f);
    }
}

TEST_F(KeyCommandsTest, OscillatorNoteSkipsTheRootOfTheLowestOctave) {
    const int dim = find_scale_index("DIMINISHED"); // 0 3 6 9
    ASSERT_GE(dim, 0);
    const int expected[] = {3, 6, 9, 12, 15, 18, 21, 24, 27};
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(oscillator_note(k, dim, 2), 2 + 24 + expected[k - 1]) << k;
    const int chromatic = find_scale_index("CHROMATIC");
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(oscillator_note(k, chromatic, 0), 24 + k);

    // seeded draws land on allowed degrees only, and spread over them
    global_settings().scale = dim;
    global_settings().root  = 2;
    global_settings().tune  = 440.0f;
    std::vector<int> seen;
    for (int seed = 0; seed < 40; ++seed) {
        velumo::randomSeed(seed);
        create_oscillator_generator();
        auto* osc = dynamic_cast<TarnwickGeneratorOscillator*>(root_scene.generators.back().get());
        ASSERT_NE(osc, nullptr);
        const float note = 69.0f + 12.0f * std::log2(osc->pitch_record.base / 440.0f);
        const int   n    = static_cast<int>(std::lround(note));
        EXPECT_NEAR(note, static_cast<float>(n), 1e-3f);
        EXPECT_TRUE(std::find(std::begin(expected), std::end(expected), n - 26) != std::end(expected)) << n;
        if (std::find(seen.begin(), seen.end(), n) == seen.end()) seen.push_back(n);
    }
    EXPECT_GE(seen.size(), 5u);
}

std::vector<std::string> no_samples() { return {}; }

TEST_F(KeyCommandsTest, NoSamplerWithoutSamples) {
    set_sample_names_source(&no_samples);
    const int32_t ids = next_entity_id;
    osd_lines.clear();
    keys("g2");
    EXPECT_TRUE(root_scene.generators.empty());
    EXPECT_EQ(next_entity_id, ids);
    EXPECT_FALSE(undo_available);
    EXPECT_TRUE(logged("no sample loaded: cannot create a sampler generator"));
    // the screen says why nothing appeared, and what to do about it
    ASSERT_FALSE(osd_lines.empty());
    EXPECT_EQ(osd_lines.back(), "NO SAMPLE LOADED: ADD WAV OR MP3 FILES TO THE SAMPLES FOLDER, THEN CTRL+r");
    EXPECT_EQ(pending_create, nullptr);
}

TEST_F(KeyCommandsTest, SamplerTakesTheChosenOrElseTheFirstSample) {
    auto entry = [](const char* name) {
        auto* p = new velumo::SamplerT<float>(new float[4]{0.1f, 0.2f, 0.3f, 0.4f}, 4, 48000.0f, true);
        p->name = name;
        return p;
    };
    sample_list = {entry("kick"), entry("snare")};
    struct Case {
        const char* setting;
        const char* used;
    } cases[] = {{"snare", "snare"}, {"", "kick"}, {"missing", "kick"}};
    for (const auto& c : cases) {
        root_scene.clear();
        global_settings().sample = c.setting;
        create_sampler_generator();
        ASSERT_EQ(root_scene.generators.size(), 1u);
        auto* s = dynamic_cast<TarnwickGeneratorSampler*>(root_scene.generators[0].get());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->sample_name, c.used);
        ASSERT_TRUE(s->player);
        EXPECT_FLOAT_EQ(s->player->amplitude, 0.7f);
    }
}

TEST_F(KeyCommandsTest, PathIdsFinishAndAbort) {
    mouse_scene_snapped = Vec3{10.0f, 20.0f, 0.0f};
    const int32_t first = next_entity_id;
    add_path_point();
    ASSERT_NE(creating_path, nullptr);
    EXPECT_EQ(pending_undo, pending_undo_always);
    EXPECT_EQ(pending_snapshot.label, "CREATE " + entity_label(*creating_path));
    mouse_scene_snapped = Vec3{50.0f, 20.0f, 0.0f};
    add_path_point();
    TarnwickTransporterPath* path = creating_path;
    EXPECT_EQ(path->id, first);
    ASSERT_EQ(path->handles.size(), 2u);
    EXPECT_EQ(path->handles[0]->id, first + 1);
    EXPECT_EQ(path->handles[1]->id, first + 2);
    EXPECT_TRUE(path->closed);
    EXPECT_TRUE(logged("added point 2 to path"));
    end_pending_operations();
    EXPECT_TRUE(logged("CREATE PATH finished with 2 points"));
    EXPECT_EQ(creating_path, nullptr);
    EXPECT_EQ(root_scene.transporters.size(), 1u);

    // one click: the path goes again and no step is left open
    reset_editor_state();
    add_path_point();
    end_pending_operations();
    EXPECT_TRUE(logged("CREATE PATH aborted: a path needs at least 2 points"));
    EXPECT_EQ(root_scene.transporters.size(), 1u);
    EXPECT_EQ(pending_undo, pending_undo_none);
}

// ---- path extension -------------------------------------------------------------------

TEST_F(KeyCommandsTest, PathExtensionInsertsWhereTheHandleWas) {
    struct Case {
        bool        closed;
        size_t      at;
        const char* line;
        std::vector<float> xs; // handle x after two clicks at 100 and 200
    } cases[] = {
        {false, 0, "extending path transporter at point 1", {200, 100, 0, 10, 20}},
        {true, 0, "extending path transporter at point 1", {0, 100, 200, 10, 20}},
        {false, 1, "extending path transporter at point 2", {0, 10, 100, 200, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        root_scene.clear();
        reset_editor_state();
        log.clear();
        auto* path   = new TarnwickTransporterPath(48000.0f);
        path->closed = c.closed;
        root_scene.transporters.emplace_back(path);
        for (float x : {0.0f, 10.0f, 20.0f}) path->insert_handle(static_cast<int>(path->handles.size()), {x, 0, 0});
        current_entity = path->handles[c.at].get();
        press('n');
        EXPECT_EQ(creating_path, path);
        EXPECT_TRUE(logged(c.line));
        for (float x : {100.0f, 200.0f}) {
            mouse_scene_snapped = Vec3{x, 0.0f, 0.0f};
            mouse_pressed(typed('n'), true);
        }
        std::vector<float> xs;
        for (const auto& h : path->handles) xs.push_back(h->position()->x);
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(pending_snapshot.label, "EXTEND " + entity_label(*path));
        creating_path = nullptr;
    }
}

// ---- selection deletion, mouse -------------------------------------------------------

TEST_F(KeyCommandsTest, DeletingTheSelection) {
    for (size_t n : {3u, 1u}) {
        root_scene.clear();
        log.clear();
        for (size_t i = 0; i < n; ++i) {
            mouse_scene_snapped = Vec3{100.0f * static_cast<float>(i), 0.0f, 0.0f};
            create_listener(false);
            selection.push_back(root_scene.listeners.back().get());
        }
        press('x');
        EXPECT_TRUE(root_scene.listeners.empty());
        EXPECT_TRUE(selection.empty());
        const std::string count = std::to_string(n);
        EXPECT_TRUE(logged("DELETE " + count + " entities"));
        EXPECT_EQ(undo_slot.label, "DELETE " + count + (n == 1 ? " ENTITY" : " ENTITIES"));
    }
}

TEST_F(KeyCommandsTest, ShiftAltCtrlAndPlainClicks) {
    mouse_scene_snapped = Vec3{0.0f, 0.0f, 0.0f};
    create_listener(false);
    TarnwickEntity* a = root_scene.listeners.back().get();
    mouse_scene_snapped = Vec3{300.0f, 0.0f, 0.0f};
    create_circle_transporter();
    auto* circle = dynamic_cast<TarnwickTransporterCircle*>(root_scene.transporters.back().get());

    mouse_scene = Vec3{2.0f, 1.0f, 0.0f};
    mouse_pressed(typed(0, 225, key_modifier_shift), false);
    EXPECT_EQ(selection, std::vector<TarnwickEntity*>{a});
    mouse_pressed(typed(0, 225, key_modifier_shift), false);
    EXPECT_EQ(selection.size(), 1u);
    EXPECT_EQ(last_line(), "SELECT 1 entities");
    mouse_pressed(typed(0, 226, key_modifier_alt), false);
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(last_line(), "SELECT 0 entities");

    // nothing under the mouse: nothing printed
    log.clear();
    mouse_scene = Vec3{5000.0f, 5000.0f, 0.0f};
    mouse_pressed(typed(0, 225, key_modifier_shift), false);
    EXPECT_TRUE(log.console().empty());

    // CTRL click opens the editor on the current entity
    ctrl_held      = true;
    current_entity = a;
    mouse_pressed(typed(0, 224), false);
    EXPECT_EQ(parameter_target, a);
    ctrl_held = false;
    leave_parameter_mode();

    // a plain click on a circle rewinds it
    circle->phase  = 0.4;
    current_entity = circle;
    mouse_pressed(typed('q'), false);
    EXPECT_EQ(circle->phase, 0.0);
}

// ---- commands -------------------------------------------------------------------------

TEST_F(KeyCommandsTest, SharedKeysFollowTheModifierRules) {
    press(' ', 44, key_modifier_shift);
    EXPECT_FALSE(playing);
    EXPECT_FALSE(keyboard_select);
    press(' ', 44);
    EXPECT_TRUE(keyboard_select);

    struct Case {
        KeyEventState event;
        bool          add, subtract;
    } cases[] = {{typed('r'), false, false}, {typed('R', 21, key_modifier_shift), true, false},
                 {typed(0x00ae, 21, key_modifier_alt), false, true}};
    cases[2].event.unshifted_key = 'r';
    for (const auto& c : cases) {
        rect_select_active = false;
        mouse_scene        = Vec3{7.0f, 9.0f, 0.0f};
        mouse_scene_snapped = Vec3{0.0f, 0.0f, 0.0f};
        key_pressed(c.event);
        EXPECT_TRUE(rect_select_active);
        EXPECT_EQ(rect_select_add, c.add);
        EXPECT_EQ(rect_select_subtract, c.subtract);
        EXPECT_EQ(rect_select_start.x, 7.0f) << "the rectangle starts at the raw point";
    }
}

TEST_F(KeyCommandsTest, UndoForms) {
    press_ctrl('z');
    EXPECT_EQ(osd_lines.back(), "NOTHING TO UNDO");
    press('g');
    press_ctrl('z');
    EXPECT_EQ(osd_lines.back(), "CANCEL CREATE GENERATOR");
    EXPECT_EQ(pending_create, nullptr);
    press('r');
    press_ctrl('z');
    EXPECT_EQ(osd_lines.back(), "CANCEL SELECT");
    EXPECT_FALSE(rect_select_active);

    keys("t1");
    const std::string label = undo_slot.label;
    press_ctrl('z');
    EXPECT_EQ(osd_lines.back(), "UNDO " + label);
    EXPECT_TRUE(undo_is_redo);
    EXPECT_TRUE(root_scene.transporters.empty());
    press_ctrl('z');
    EXPECT_EQ(osd_lines.back(), "REDO " + label);
    EXPECT_FALSE(undo_is_redo);
    EXPECT_EQ(root_scene.transporters.size(), 1u) << "back in the state after the creation";
}

TEST_F(KeyCommandsTest, EscapeWhileEditingARoomNameKeepsTheEditor) {
    auto* room = new TarnwickGeneratorRoom(48000.0f);
    root_scene.generators.emplace_back(room);
    room->text       = "drums";
    room->begin_edit(5);
    parameter_target = room;
    // every plain key goes to the text: x types, it deletes nothing
    press('x');
    EXPECT_EQ(room->text, "drumsx");
    EXPECT_EQ(root_scene.generators.size(), 1u);
    press(8, 42); // BACKSPACE
    press(27, 41);
    EXPECT_TRUE(logged("EDIT finished: 'drums'"));
    EXPECT_FALSE(room->editing);
    EXPECT_EQ(parameter_target, room);

    // ESC again: nothing is edited, so the editor closes and keyboard selection ends
    keyboard_select = true;
    selection.push_back(room);
    press(27, 41);
    EXPECT_EQ(parameter_target, nullptr);
    EXPECT_FALSE(keyboard_select);
    EXPECT_TRUE(selection.empty());
}

TEST_F(KeyCommandsTest, UpAndDownFollowTheMode) {
    create_listener(false);
    mouse_scene_snapped = Vec3{200.0f, 0.0f, 0.0f};
    create_listener(false);
    TarnwickEntity* first  = root_scene.listeners[0].get();
    TarnwickEntity* second = root_scene.listeners[1].get();
    press(' ', 44);
    ASSERT_TRUE(keyboard_select);
    EXPECT_EQ(current_entity, first);
    press(0, scancode_down);
    EXPECT_EQ(current_entity, second);
    press(0, scancode_up);
    EXPECT_EQ(current_entity, first);

    // with the editor open UP/DOWN choose parameters instead
    parameter_target = first;
    press(0, scancode_down);
    EXPECT_EQ(current_entity, first);
    EXPECT_EQ(parameter_index, 1);
}

TEST_F(KeyCommandsTest, AlignWaitsForTheAudioOnlyInTheRootScene) {
    audio_loop_state().align_requested = false;
    press('L');
    EXPECT_TRUE(audio_loop_state().align_requested);
    audio_loop_state().align_requested = false;

    auto* room = new TarnwickGeneratorRoom(48000.0f);
    root_scene.generators.emplace_back(room);
    current_entity = room;
    press('e');
    mouse_scene_snapped = Vec3{};
    create_circle_transporter();
    auto* circle  = dynamic_cast<TarnwickTransporterCircle*>(room->scene.transporters.back().get());
    circle->phase = 0.5;
    press('L');
    EXPECT_FALSE(audio_loop_state().align_requested);
    EXPECT_EQ(circle->phase, circle->start);
}

// ---- rooms ----------------------------------------------------------------------------

TEST_F(KeyCommandsTest, RoomLabels) {
    TarnwickGeneratorRoom room(48000.0f);
    struct Case {
        int         id;
        const char* name;
        const char* label;
    } cases[] = {{7, "", "ROOM[007]"}, {1234, "", "ROOM[1234]"}, {7, "drums", "drums"}};
    for (const auto& c : cases) {
        room.id   = c.id;
        room.text = c.name;
        EXPECT_EQ(room_label(room), c.label);
    }
}

TEST_F(KeyCommandsTest, EnteringAndLeavingRoomsKeepsEachView) {
    next_entity_id = 7;
    mouse_scene_snapped = Vec3{16.0f, 32.0f, 0.0f};
    create_room();
    auto* outer = dynamic_cast<TarnwickGeneratorRoom*>(root_scene.generators.back().get());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->position()->x, 16.0f);

    // nothing happens without a room under the mouse, or in the root scene
    create_listener(false);
    current_entity = root_scene.listeners.back().get();
    log.clear();
    press('e');
    press('E');
    EXPECT_EQ(current_scene, &root_scene);
    EXPECT_TRUE(log.console().empty());

    view_pan  = ViewPan{5.0f, 6.0f, 0.0f};
    view_zoom = 2.0f;
    solo      = true;
    current_entity = outer;
    press('e');
    EXPECT_EQ(current_scene, &outer->scene);
    EXPECT_EQ(room_stack, std::vector<TarnwickGeneratorRoom*>{outer});
    EXPECT_EQ(last_line(), "ENTER ROOM ROOM[007]");
    EXPECT_FALSE(solo);
    EXPECT_EQ(view_zoom, 1.0f) << "a new room shows at zoom 1";
    EXPECT_EQ(view_pan.x, 0.0f);
    EXPECT_EQ(current_entity, nullptr);

    // a room inside the room, with its own view
    view_pan  = ViewPan{-3.0f, 4.0f, 0.0f};
    view_zoom = 0.5f;
    create_room();
    auto* inner       = dynamic_cast<TarnwickGeneratorRoom*>(outer->scene.generators.back().get());
    inner->text       = "drums";
    current_entity    = inner;
    press('e');
    EXPECT_EQ(last_line(), "ENTER ROOM drums");
    view_zoom = 3.0f;
    solo      = true;
    press('E');
    EXPECT_EQ(last_line(), "LEAVE ROOM drums");
    EXPECT_EQ(current_scene, &outer->scene);
    EXPECT_FALSE(solo);
    EXPECT_EQ(view_pan.x, -3.0f);
    EXPECT_EQ(view_zoom, 0.5f);
    press('E');
    EXPECT_EQ(last_line(), "LEAVE ROOM ROOM[007]");
    EXPECT_EQ(current_scene, &root_scene);
    EXPECT_TRUE(room_stack.empty());
    EXPECT_EQ(view_pan.x, 5.0f);
    EXPECT_EQ(view_pan.y, 6.0f);
    EXPECT_EQ(view_zoom, 2.0f);

    // entering the inner room again shows the view it was left with
    current_entity = outer;
    press('e');
    current_entity = inner;
    press('e');
    EXPECT_EQ(view_zoom, 3.0f);
}

TEST_F(KeyCommandsTest, EnteringARoomFinishesAPathFirst) {
    auto* room = new TarnwickGeneratorRoom(48000.0f);
    root_scene.generators.emplace_back(room);
    add_path_point();
    ASSERT_NE(creating_path, nullptr);
    current_entity = room;
    enter_room();
    EXPECT_EQ(creating_path, nullptr);
    EXPECT_TRUE(root_scene.transporters.empty());
    EXPECT_TRUE(logged("CREATE PATH aborted: a path needs at least 2 points"));
    EXPECT_EQ(current_scene, &room->scene);
}

} // namespace

// SHIFT+SPACE pressed and released inside one frame: the four key events
// reach the key hook at the next frame, when SHIFT is up again, and the
// chord must still read as SHIFT+SPACE (PLAY), not SPACE (keyboard selection).
TEST_F(KeyCommandsTest, AChordPressedAndReleasedWithinOneFrameKeepsItsModifier) {
    struct Key {
        uint16_t type;
        uint32_t scancode, key_code;
        uint16_t modifiers;
    };
    const uint32_t scancode_left_shift = 225, scancode_space = 44, keycode_left_shift = 0x400000e1;
    velumo::set_key_pressed_callback(&tarnwick::keyPressed);
    velumo::set_key_released_callback(&tarnwick::keyReleased);
    std::unique_ptr<velumo::Subsystem> hid(velumo::create_subsystem_hid_events());
    for (const Key& k : {Key{velumo::EVENT_KEY_DOWN, scancode_left_shift, keycode_left_shift, 0x0001},
                         Key{velumo::EVENT_KEY_DOWN, scancode_space, ' ', 0x0001},
                         Key{velumo::EVENT_KEY_UP, scancode_space, ' ', 0x0001},
                         Key{velumo::EVENT_KEY_UP, scancode_left_shift, keycode_left_shift, 0x0000}}) {
        velumo::FrameworkEvent e;
        e.type          = k.type;
        e.key.scancode  = k.scancode;
        e.key.key_code  = k.key_code;
        e.key.modifiers = k.modifiers;
        hid->event_in_update_loop(e);
    }
    velumo::set_key_pressed_callback(nullptr);
    velumo::set_key_released_callback(nullptr);
    velumo::reset_input_state();
    EXPECT_FALSE(playing);
    EXPECT_FALSE(keyboard_select);
    EXPECT_TRUE(logged("PLAY off ( transporters hold )"));
}

// Edits after the last save show in the title and INFO, and CTRL+q then
// only warns; a second CTRL+q once the warning has been read (within a few
// seconds) quits, as does the first when nothing is unsaved.
TEST_F(KeyCommandsTest, QuitWithUnsavedEditsWantsASecondCtrlQ) {
    guard_quit_requests(); // CTRL+q asks the framework's door, guarded as the settings hook guards it
    velumo::running = true;
    press_ctrl('q');
    EXPECT_FALSE(velumo::running) << "nothing unsaved: quits at once";

    velumo::running = true;
    keys("g1");
    ASSERT_EQ(root_scene.generators.size(), 1u);
    EXPECT_TRUE(has_unsaved_changes());
    EXPECT_EQ(window_title_text(), "tarnwick - untitled *");
    std::vector<TarnwickEntity*> visible;
    update_frame_locked(HeldKeys{}, visible);
    EXPECT_TRUE(info_frame.unsaved);

    log.clear();
    press_ctrl('q');
    EXPECT_TRUE(velumo::running);
    // one line, which says how long "again" may wait
    const std::string warning = "UNSAVED CHANGES: CTRL+q OR THE CLOSE BUTTON AGAIN TO QUIT ( WITHIN 4 SECONDS )";
    EXPECT_EQ(log.console().size() + log.problems().size(), 1u);
    EXPECT_TRUE(logged(warning));
    EXPECT_EQ(leave_warning_text(), warning);
    note_leave_warning_drawn(velumo::millis() - warning_read_ms); // a frame showed it a reading ago
    press_ctrl('q');
    EXPECT_FALSE(velumo::running) << "the second CTRL+q quits";

    // an undo is an edit too; a save clears the mark
    velumo::running = true;
    mark_project_saved();
    press_ctrl('z');
    EXPECT_TRUE(has_unsaved_changes());
    mark_project_saved();
    update_frame_locked(HeldKeys{}, visible);
    EXPECT_FALSE(info_frame.unsaved);
    EXPECT_EQ(window_title_text(), "tarnwick - untitled");
    velumo::running = false;
    velumo::set_quit_guard(nullptr);
}
