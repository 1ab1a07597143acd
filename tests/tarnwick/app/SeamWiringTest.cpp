// The program's seams: a fresh process holds every one empty (a child
// started for the check, and the reset), each start-up path's check names
// exactly the slots it uses that are still empty, one case for each kind of
// slot (a member of each record, a plain function pointer) on each path that
// uses it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/app/ApplicationReset.h"
#include "tarnwick/app/SeamWiring.h"
#include "tarnwick/app/SetupHook.h"
#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/KeyCommands.h"
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/StackExplosion.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/scene/EntityIcon.h"
#include "tarnwick/support/FreshProcess.h"

using namespace tarnwick;

namespace {

void no_icon(velumo::PGraphics&, TarnwickEntity&, const Vec3&, float, float) {}

// what the program's start-up fills, without a window: the icon drawer
// stands in for the atlas's
void connect_as_the_program_does() {
    connect_lifecycle_seams();
    install_key_commands();
    connect_frame_seams();
    connect_project_contexts();
    entity_icon_drawer = &no_icon;
}

} // namespace

// The check runs in a child started for it, before anything but static
// initialisation ran there, and again here after the reset.
TEST(SeamWiring, AFreshProcessHasEverySeamEmpty) {
    if (!tarnwick_test::in_fresh_process()) {
        EXPECT_TRUE(tarnwick_test::passes_in_fresh_process());
        reset_application_state();
    }
    for (StartupPath path : {StartupPath::window, StartupPath::offline_render}) {
        EXPECT_EQ(empty_seams(path).size(), listed_seam_count(path));
    }
    EXPECT_EQ(listed_seam_count(StartupPath::window), 24u);
    EXPECT_EQ(listed_seam_count(StartupPath::offline_render), 10u);
}

TEST(SeamWiring, EachPathNamesTheSeamItFindsEmpty) {
    struct Case {
        const char*           name;
        std::function<void()> empty;
        bool                  window, offline; // whether the path's check names it
    };
    const std::vector<Case> cases = {
        {"frame_update_seams.apply_osc_requests", [] { frame_update_seams.apply_osc_requests = {}; }, true, false},
        {"frame_update_seams.begin_undo_step", [] { frame_update_seams.begin_undo_step = {}; }, true, false},
        {"lifecycle_seams.render_offline", [] { lifecycle_seams.render_offline = {}; }, true, true},
        {"lifecycle_seams.close_osc", [] { lifecycle_seams.close_osc = {}; }, true, false},
        {"project_context.device_sample_rate", [] { project_context.device_sample_rate = {}; }, true, true},
        {"project_context.end_pending_operations", [] { project_context.end_pending_operations = {}; }, true,
         false},
        {"project_context.edit_in_progress", [] { project_context.edit_in_progress = {}; }, true, false},
        {"sample_library_context.library_folder", [] { sample_library_context.library_folder = {}; }, true, true},
        {"stack_drag_running", [] { stack_drag_running = nullptr; }, true, false},
        {"select_next_entity", [] { select_next_entity = nullptr; }, true, false},
        {"entity_icon_drawer", [] { entity_icon_drawer = nullptr; }, true, false},
    };
    connect_as_the_program_does();
    EXPECT_TRUE(empty_seams(StartupPath::window).empty());
    EXPECT_TRUE(empty_seams(StartupPath::offline_render).empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.empty();
        const std::vector<std::string> named = {c.name}, none;
        EXPECT_EQ(empty_seams(StartupPath::window), c.window ? named : none);
        EXPECT_EQ(empty_seams(StartupPath::offline_render), c.offline ? named : none);
        connect_as_the_program_does();
    }
}

TEST(SeamWiring, TheReportNamesThePathAndEachEmptySeam) {
    connect_as_the_program_does();
    select_next_entity = nullptr;
    {
        velumo_test::LogCapture log;
        report_empty_seams(StartupPath::window);
        EXPECT_EQ(log.errors().size(), 1u);
        EXPECT_TRUE(log.contains("set-up left the seam 'select_next_entity' empty"));
    }
    velumo_test::LogCapture log;
    report_empty_seams(StartupPath::offline_render);
    EXPECT_TRUE(log.problems().empty());
    const std::vector<std::string> said = log.console();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].ends_with(" : offline render set-up: all 10 seams connected")) << said[0];
}
