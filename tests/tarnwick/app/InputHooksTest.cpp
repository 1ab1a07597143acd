// The settings hook, key release, panning and zooming while VIEW is held,
// the mode toggles, mute by family, the project path and the window title.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "support/LogCapture.h"
#include "tarnwick/app/InputHooks.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorReset.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/editor/WindowSizes.h"
#include "tarnwick/engine/AudioDeviceSettings.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/EntityMute.h"
#include "tarnwick/project/ProjectName.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/EntityLabel.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/TestGenerator.h"
#include "tarnwick/support/TestRoom.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/MainAudioSettings.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"

using namespace tarnwick;

namespace {

// The hooks under test work on namespace-level globals, so each test starts from restore() and
// ends with it; a held VIEW key or a moved pan would otherwise leak into the next test. Settings
// outside restore(), such as the window size, the audio rate and the saved window size, are put
// back by the tests that change them.
class InputHooksTest : public ::testing::Test {
protected:
    velumo_test::LogCapture log;
    void SetUp() override { restore(); }
    void TearDown() override {
        // Whatever scene a test loaded is replaced before the remaining globals are reset, so its
        // generators do not stay in the root scene for the next test.
        TarnwickScene empty;
        replace_root_scene(empty);
        restore();
    }
    static void restore() {
        reset_view();
        view_held            = false;
        // The zoom tests rely on this size: it puts the centre of the screen at (400, 300).
        velumo::width        = 800.0f;
        velumo::height       = 600.0f;
        velumo::mouseX       = 0.0f;
        velumo::mouseY       = 0.0f;
        velumo::pmouseX      = 0.0f;
        velumo::pmouseY      = 0.0f;
        ctrl_held            = false;
        held_operation_label = "-";
        solo                 = false;
        playing              = true;
        show_info            = true;
        show_ops             = true;
        keyboard_select      = false;
        hover_suspended      = false;
        select_next_entity   = nullptr;
        clear_editor_references();
        project_path.clear();
        project_name_text.text.clear();
    }
};

// the scene point shown under screen point (mx, my)
float scene_x(float mx) { return (mx - velumo::width / 2.0f) / view_zoom - view_pan.x; }
// Inverse of screen = (scene + pan) * zoom + size / 2. With height 600, pan 0 and zoom 0.105,
// screen y 120 gives -180 / 0.105, about -1714.3.
float scene_y(float my) { return (my - velumo::height / 2.0f) / view_zoom - view_pan.y; }

// select_the_first() takes no arguments, so the entity to select reaches it through this pointer,
// which must be set before the hook runs.
TarnwickEntity* the_first = nullptr;
void            select_the_first() { current_entity = the_first; }

} // namespace

// Each wheel unit changes the zoom by 0.01, and the pan is corrected so that the scene point under
// the mouse stays put.
TEST_F(InputHooksTest, WheelZoomsAboutTheMouseAndStopsAtTheMinimum) {
    view_held      = true;
    view_zoom      = 0.105f;
    velumo::mouseX = 650.0f;
    velumo::mouseY = 120.0f;
    // Taken before any zooming, as the reference for every later check. Here sx is 250 / 0.105,
    // about 2381; at zoom 0.1 the same pixel lies 2500 from the centre, so pan.x has to become
    // about 119 to keep it there.
    const float sx = scene_x(650.0f), sy = scene_y(120.0f);
    // 0.105 - 0.01 would be 0.095, below the minimum, so the zoom lands exactly on 0.1.
    tarnwick::mouseWheel(0.0f, -1.0f);
    EXPECT_EQ(view_zoom, 0.1f);
    EXPECT_NEAR(scene_x(650.0f), sx, 1e-3f);
    EXPECT_NEAR(scene_y(120.0f), sy, 1e-3f);
    // Already at the minimum, so the zoom cannot change and the pan must not either. A correction
    // worked out from the requested zoom instead of the limited one would make the point drift.
    tarnwick::mouseWheel(0.0f, -5.0f);
    EXPECT_EQ(view_zoom, 0.1f);
    EXPECT_NEAR(scene_x(650.0f), sx, 1e-3f);

    // 0.1 + 40 * 0.01 = 0.5: zooming in starts from the limit itself, with nothing owed for the
    // steps refused above.
    tarnwick::mouseWheel(0.0f, 40.0f);
    EXPECT_NEAR(view_zoom, 0.5f, 1e-6f);
    EXPECT_NEAR(scene_x(650.0f), sx, 1e-3f);
    EXPECT_NEAR(scene_y(120.0f), sy, 1e-3f);
}

TEST_F(InputHooksTest, WheelAtTheCentreOnlyZooms) {
    view_held      = true;
    velumo::mouseX = 400.0f;
    velumo::mouseY = 300.0f;
    // At the centre the offset from the middle is 0 at any zoom, so no correction is due. A pan
    // that is not zero shows that it is kept exactly, not reset.
    view_pan       = {5.0f, -7.0f, 0.0f};
    // The horizontal amount has no effect: the 10 vertical units alone take the zoom from 1.0 to
    // 1.1.
    tarnwick::mouseWheel(3.0f, 10.0f);
    EXPECT_NEAR(view_zoom, 1.1f, 1e-6f);
    EXPECT_EQ(view_pan.x, 5.0f);
    EXPECT_EQ(view_pan.y, -7.0f);
    // A NaN amount must leave the zoom as it was; once stored, it would turn every position
    // computed from the zoom into NaN.
    tarnwick::mouseWheel(0.0f, NAN);
    EXPECT_NEAR(view_zoom, 1.1f, 1e-6f);
}

TEST_F(InputHooksTest, PanAndZoomOnlyWhileViewIsHeld) {
    // pmouseY stays 0 from restore(), so the mouse has moved by (20, 50) pixels.
    velumo::pmouseX = 10.0f;
    velumo::mouseX  = 30.0f;
    velumo::mouseY  = 50.0f;
    tarnwick::mouseMoved();
    tarnwick::mouseWheel(0.0f, 5.0f);
    EXPECT_EQ(view_pan.x, 0.0f);
    EXPECT_EQ(view_pan.y, 0.0f);
    EXPECT_EQ(view_zoom, 1.0f);

    view_held = true;
    view_zoom = 2.0f;
    tarnwick::mouseMoved();
    EXPECT_EQ(view_pan.x, 10.0f); // 20 pixels at zoom 2
    // 50 pixels at zoom 2: the movement is divided by the zoom so that the scene follows the
    // mouse.
    EXPECT_EQ(view_pan.y, 25.0f);
}

// SOLO answers everywhere; at the root scene it changes nothing heard.
TEST_F(InputHooksTest, SoloTogglesAndSaysSoAtTheRootAndInsideARoom) {
    toggle_solo();
    EXPECT_TRUE(solo);
    toggle_solo();
    EXPECT_FALSE(solo);
    {
        const auto lines = log.console();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("SOLO on"), std::string::npos);
        EXPECT_NE(lines[1].find("SOLO off"), std::string::npos);
    }
    // Emptied so that the count of two below covers only the toggles made inside the room.
    log.clear();

    TarnwickScene loaded;
    auto          room = std::make_unique<tarnwick_test::TestRoom>();
    // Taken before the unique_ptr is moved into the scene. The move hands over ownership but
    // leaves the room at the same address, so r stays usable.
    auto*         r    = room.get();
    loaded.generators.push_back(std::move(room));
    replace_root_scene(loaded);
    current_scene = &r->inner;
    toggle_solo();
    EXPECT_TRUE(solo);
    toggle_solo();
    EXPECT_FALSE(solo);
    const auto lines = log.console();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("SOLO on"), std::string::npos);
    EXPECT_NE(lines[1].find("SOLO off"), std::string::npos);
}

// PLAY is toggled twice and ends where it began, while INFO and OPS are toggled once and end off;
// each toggle logs one line.
TEST_F(InputHooksTest, StatusToggleLines) {
    toggle_play();
    toggle_play();
    toggle_info();
    toggle_ops();
    EXPECT_TRUE(playing);
    EXPECT_FALSE(show_info);
    EXPECT_FALSE(show_ops);
    const auto lines = log.console();
    ASSERT_EQ(lines.size(), 4u);
    const char* expected[] = {"PLAY off ( transporters hold )", "PLAY on", "INFO off", "OPS off"};
    for (size_t i = 0; i < 4; ++i) {
        const std::string& line = lines[i];
        // Only the end of the line is compared, so anything logged ahead of the message does not
        // matter.
        EXPECT_EQ(line.substr(line.size() - std::string(expected[i]).size()), expected[i]);
    }
    // without a window fullscreen does nothing
    toggle_fullscreen();
    EXPECT_EQ(log.console().size(), 4u);
}

TEST_F(InputHooksTest, MuteOnAHandleMutesItsTransporter) {
    TarnwickTransporterAB ab(48000.0f);
    ab.sync        = true;
    // The selected entity is the handle, yet the flag that changes and the label that is logged
    // belong to the transporter owning it.
    current_entity = &ab.handle_b;
    toggle_mute();
    EXPECT_TRUE(ab.mute);
    toggle_mute();
    EXPECT_FALSE(ab.mute);
    EXPECT_TRUE(ab.jumped); // a synced transporter unmuted jumps to the clock
    const auto lines = log.console();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("MUTE " + entity_label(ab)), std::string::npos);
    EXPECT_NE(lines[1].find("UNMUTE " + entity_label(ab)), std::string::npos);

    // a comment box has no mute flag: left alone, nothing logged
    TarnwickCommentBox box;
    bool               muted = true;
    // The return value tells whether the entity has a mute flag at all; the flag itself comes back
    // through the second argument.
    EXPECT_FALSE(entity_mute(&box, muted));
    current_entity = &box;
    toggle_mute();
    EXPECT_EQ(log.console().size(), 2u);

    tarnwick_test::TestGenerator g;
    entity_set_mute(&g, true);
    EXPECT_TRUE(entity_mute(&g, muted));
    EXPECT_TRUE(muted);
    current_entity = nullptr;
    // With nothing selected the toggle has to return without touching an entity. There is no
    // expectation here: getting through the call is the check.
    toggle_mute();
}

TEST_F(InputHooksTest, KeyReleaseEndsCtrlTheAuditionAndTheHeldLabel) {
    TarnwickScene loaded;
    auto          gen = std::make_unique<tarnwick_test::TestGenerator>();
    auto*         g   = gen.get();
    g->playback       = PLAYBACK_TRIGGERED;
    loaded.generators.push_back(std::move(gen));
    replace_root_scene(loaded);

    ctrl_held            = true;
    audition_generator   = g;
    held_operation_label = "AUDITION";
    velumo::keyCode      = 228; // right CTRL
    tarnwick::keyReleased();
    EXPECT_FALSE(ctrl_held);
    EXPECT_EQ(audition_generator, nullptr);
    EXPECT_EQ(held_operation_label, "-");
    // The triggered generator is released exactly once, recorded as 'R'.
    ASSERT_EQ(g->calls.size(), 1u);
    EXPECT_EQ(g->calls[0].kind, 'R');

    // a generator no longer in the current scene is only forgotten
    tarnwick_test::TestGenerator elsewhere;
    elsewhere.playback = PLAYBACK_TRIGGERED;
    audition_generator = &elsewhere;
    ctrl_held          = true;
    velumo::keyCode    = 4; // 'a': CTRL stays down
    tarnwick::keyReleased();
    EXPECT_TRUE(ctrl_held);
    EXPECT_EQ(audition_generator, nullptr);
    EXPECT_TRUE(elsewhere.calls.empty());

    // continuous generators are not released
    g->playback        = PLAYBACK_CONTINUOUS;
    audition_generator = g;
    tarnwick::keyReleased();
    // Still the single call from the first release, although g is in the current scene.
    EXPECT_EQ(g->calls.size(), 1u);
}

TEST_F(InputHooksTest, KeyboardSelectOnAndOff) {
    TarnwickCommentBox box;
    // Sets up a text edit in progress. The text differs from text_before_edit, so ending the edit
    // has something to record for undo.
    box.editing           = true;
    box.text              = "changed";
    parameter_target      = &box;
    text_before_edit      = "before";
    pending_undo          = pending_undo_text_edit;
    the_first             = &box;
    select_next_entity    = select_the_first;
    hover_suspended       = true;
    toggle_keyboard_select();
    EXPECT_TRUE(keyboard_select);
    EXPECT_FALSE(box.editing);
    EXPECT_TRUE(undo_available); // the changed text was recorded first
    EXPECT_EQ(parameter_target, nullptr);
    EXPECT_FALSE(hover_suspended);
    EXPECT_EQ(current_entity, &box);

    // Turning the mode off stores the mouse position of that moment, so it is moved away from 0
    // first to make the stored value recognisable.
    velumo::mouseX = 12.0f;
    velumo::mouseY = 34.0f;
    toggle_keyboard_select();
    EXPECT_FALSE(keyboard_select);
    EXPECT_TRUE(hover_suspended);
    EXPECT_EQ(hover_suspend_position.x, 12.0f);
    EXPECT_EQ(hover_suspend_position.y, 34.0f);
    EXPECT_EQ(current_entity, &box); // stays until the mouse moves
    const auto lines = log.console();
    // Indexed from the end because ending the text edit may log lines of its own before these two.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find("KEYBOARD SELECT on ( UP/DOWN to cycle )"), std::string::npos);
    EXPECT_NE(lines.back().find("KEYBOARD SELECT off"), std::string::npos);
    // box is destroyed when this body ends, before TearDown() runs, so the editor state that
    // refers to it is reset here.
    reset_editor_state();
}

TEST_F(InputHooksTest, SettingsAskForTheWindowAudioAndKeys) {
    velumo::reset_settings_to_defaults();
    window_width       = 1280;
    window_height      = 720;
    fullscreen_request = true;
    audio_sample_rate  = 44100;
    tarnwick::settings();
    EXPECT_EQ(velumo::width, 1280.0f);
    EXPECT_EQ(velumo::height, 720.0f);
    EXPECT_TRUE(velumo::ignore_key_repeat.get());
    EXPECT_TRUE(velumo::fullscreen.get());
    EXPECT_FALSE(velumo::escape_quits);
    EXPECT_EQ(velumo::audio_settings.sample_rate, 44100);
    EXPECT_EQ(velumo::audio_settings.buffer_size, -1);
    EXPECT_EQ(velumo::audio_settings.output_channels, 2);
    EXPECT_TRUE(velumo::audio_settings.threaded);

    // after the settings phase: refused with the framework's warning, values kept
    velumo::reset_settings_to_defaults();
    // From here on the setters refuse changes, so both values must stay at the defaults just
    // restored even though fullscreen is requested.
    velumo::settings_locked = true;
    fullscreen_request      = true;
    tarnwick::settings();
    EXPECT_FALSE(velumo::fullscreen.get());
    EXPECT_FALSE(velumo::ignore_key_repeat.get());
    EXPECT_TRUE(log.contains("VelumoSettings: 'ignore_key_repeat' cannot be changed after initialization :: call ignored."));
    EXPECT_TRUE(log.contains("VelumoSettings: 'fullscreen' cannot be changed after initialization :: call ignored."));
    velumo::reset_settings_to_defaults();
    window_width       = 1920;
    window_height      = 1080;
    fullscreen_request = false;
    audio_sample_rate  = -1;
}

TEST_F(InputHooksTest, ProjectPathNameAndTitle) {
    EXPECT_EQ(window_title_text(), "tarnwick - untitled");
    set_project_path(std::string("/tmp/x/../songs/untitled-2026-01-01_10-00-00.tarnwick"));
    EXPECT_EQ(project_path, "/tmp/songs/untitled-2026-01-01_10-00-00.tarnwick");
    // A name of the untitled-and-timestamp form leaves the name field empty, while the window
    // title still shows it in full.
    EXPECT_EQ(project_name_text.text, "");
    EXPECT_EQ(window_title_text(), "tarnwick - untitled-2026-01-01_10-00-00");

    // project_name_from_path() gives an empty name for a path ending in a slash, so the slash has
    // to be gone before the name is taken.
    set_project_path(std::string("/tmp/songs/Night Drive.tarnwick/"));
    EXPECT_EQ(project_name_text.text, "Night Drive");
    // The cursor goes to the end of the name: "Night Drive" has 11 characters.
    EXPECT_EQ(project_name_text.cursor, 11u);
    EXPECT_EQ(window_title_text(), "tarnwick - Night Drive");

    set_project_path(std::string("relative.tarnwick"));
    EXPECT_TRUE(std::filesystem::path(project_path).is_absolute());
    EXPECT_EQ(project_name_text.text, "relative");

    // A null path of length zero clears both the path and the name, and does not become the
    // current directory as a relative path might.
    set_project_path(nullptr, 0);
    EXPECT_EQ(project_path, "");
    EXPECT_EQ(project_name_text.text, "");
}

// The extension is removed once, only in lower case, and only when something stands before it:
// "x.tarnwick.tarnwick" keeps one, and ".tarnwick" stays whole.
TEST(ProjectNameTest, FolderNames) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"", ""},           {"/p/a.tarnwick", "a"},          {"/p/a.TARNWICK", "a.TARNWICK"},
        {"/p/.tarnwick", ".tarnwick"}, {"/p/a.tarnwick/", ""}, {"a", "a"}, {"x.tarnwick.tarnwick", "x.tarnwick"},
    };
    for (const auto& c : cases) EXPECT_EQ(project_name_from_path(c.path), c.name) << c.path;
}

TEST_F(InputHooksTest, LeavingFullscreenRestoresTheSavedOrConfiguredSize) {
    int w = 0, h = 0;
    // Zero means that no size has been saved, so the configured window size is used.
    saved_window_width  = 0;
    saved_window_height = 0;
    windowed_size_to_restore(w, h);
    EXPECT_EQ(w, window_width);
    EXPECT_EQ(h, window_height);
    saved_window_width  = 640;
    saved_window_height = 480;
    windowed_size_to_restore(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // restore() does not cover the saved size, so it is set back to none here.
    saved_window_width  = 0;
    saved_window_height = 0;
}
