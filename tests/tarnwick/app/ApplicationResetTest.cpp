// The application's state at start, and the reset the test programs run
// before every case: it must bring back what a fresh process holds.
#include <gtest/gtest.h>

#include <string>

#include "tarnwick/app/ApplicationReset.h"
#include "tarnwick/app/SeamWiring.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/StackExplosion.h"
#include "tarnwick/editor/WindowSizes.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/AudioDeviceSettings.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/support/FreshProcess.h"
#include "tarnwick/support/WarningInSight.h"
#include "velumo/audio/SamplerT.h"

using namespace tarnwick;

namespace {

// What a fresh process holds before `arguments`.
void expect_fresh_process_values() {
    EXPECT_TRUE(show_ops);
    EXPECT_TRUE(show_info);
    EXPECT_TRUE(playing);
    EXPECT_FALSE(solo);
    EXPECT_EQ(audio_sample_rate, -1);
    EXPECT_EQ(audio_buffer_size, -1);
    EXPECT_EQ(window_width, 1920);
    EXPECT_EQ(window_height, 1080);
    EXPECT_EQ(second_window_width, 960);
    EXPECT_EQ(second_window_height, 540);
    EXPECT_EQ(second_window_display, -1);
    EXPECT_EQ(second_window, nullptr);
    EXPECT_FALSE(fullscreen_request);
    EXPECT_EQ(saved_window_width, 0);
    EXPECT_EQ(current_scene, &root_scene);
    EXPECT_TRUE(room_stack.empty());
    EXPECT_TRUE(project_path.empty());
    EXPECT_EQ(root_scene.view.scale, 1.0f);
    EXPECT_TRUE(root_scene.view.play);

    EXPECT_EQ(current_entity, nullptr);
    EXPECT_EQ(parameter_target, nullptr);
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(held_operation_label, "-");
    EXPECT_FALSE(value_entry.editing);
    EXPECT_EQ(value_entry.cursor, 0u);
    EXPECT_TRUE(project_name_text.text.empty());
    EXPECT_EQ(grabbed_entity, nullptr);
    EXPECT_EQ(creating_path, nullptr);

    // Read from a newly built object, so these lines test the type's defaults; only the last one
    // looks at the live app_state.
    const AppState fresh;
    EXPECT_TRUE(fresh.snap);
    EXPECT_EQ(fresh.grid, 32.0f);
    EXPECT_FALSE(fresh.midi_clock_out);
    EXPECT_EQ(fresh.osc_port, 7000);
    EXPECT_EQ(fresh.osc_host, "127.0.0.1");
    EXPECT_EQ(app_state.osc_host, "127.0.0.1");
}

} // namespace

// The values before `main`, in a child started for the check (here every
// case starts after the reset).
TEST(ApplicationReset, DefaultsBeforeMain) {
    // The child skips this branch and so starts no child of its own. The parent goes on past it
    // and checks the same values in itself, where they come from the reset.
    if (!tarnwick_test::in_fresh_process()) {
        EXPECT_TRUE(tarnwick_test::passes_in_fresh_process());
    }
    expect_fresh_process_values();
}

// The test programs start every case from the reset: it must leave nothing a
// case changed behind, the editor's texts and modes included.
TEST(ApplicationReset, BringsBackAFreshProcess) {
    // The values are chosen to differ from the defaults; one that already matched would let a
    // forgotten reset pass.
    show_ops = show_info = false;
    playing              = false;
    solo                 = true;
    project_path         = "/somewhere/else";
    keyboard_select      = true;
    hover_suspended      = true;
    global_parameter_mode = true;
    view_held            = true;
    held_operation_label = "DRAG";
    value_entry.text     = "12+3";
    // 4 is the length of "12+3", so the cursor stands behind the last character, a place the reset
    // must not keep once the text is gone.
    value_entry.cursor   = 4;
    value_entry.editing  = true;
    value_entry_owner_global = true;
    project_name_text.text   = "named";
    project_name_text.cursor = 5;
    app_state.osc_host       = "10.0.0.1";
    next_entity_id           = 500;
    // The change is noted first, so that the request to leave has unsaved work to warn about.
    note_project_change();
    EXPECT_EQ(ask_to_leave(LeaveCommand::quit, 1000), LeaveAnswer::warned); // a second CTRL+q would quit
    tarnwick_test::warning_seen_for_a_reading(1016);
    // The 4 given to the sampler is the length of the array; the silent samples only serve to make
    // the list non-empty.
    sample_list.push_back(new velumo::SamplerT<float>(new float[4]{}, 4, 48000.0f, true));
    // Two hooks are filled by hand. Left in place, the second would answer true in later cases
    // too.
    project_context.osd_message = [](const std::string&) {};
    stack_drag_running          = [] { return true; };

    reset_application_state();

    expect_fresh_process_values();
    EXPECT_FALSE(keyboard_select);
    EXPECT_FALSE(hover_suspended);
    EXPECT_FALSE(global_parameter_mode);
    EXPECT_FALSE(view_held);
    EXPECT_TRUE(value_entry.text.empty());
    EXPECT_FALSE(value_entry_owner_global);
    EXPECT_EQ(project_name_text.cursor, 0u);
    EXPECT_EQ(next_entity_id, 1);
    EXPECT_FALSE(has_unsaved_changes());
    // Times here are on one scale: the request to quit came at 1000 and its warning was seen at
    // 1016, and at 1100 none may be waiting.
    EXPECT_FALSE(waiting_leave_warning(1100).has_value());
    EXPECT_TRUE(sample_list.empty());
    // Every listed seam must be empty again. One hook left filled makes the first count one less
    // than the second.
    EXPECT_EQ(empty_seams(StartupPath::window).size(), listed_seam_count(StartupPath::window));
}
