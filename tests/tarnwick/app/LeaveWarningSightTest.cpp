// What the frames tell the rule of unsaved work about the warning they draw:
// a frame counts toward the reading time only once its picture is presented
// (the time a slow frame spends before its swap showed the user nothing),
// not under the start-up splash, and at the place of the warning's own lines
// as the first frame that drew that warning drew them.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/LogCapture.h"
#include "tarnwick/app/ApplicationReset.h"
#include "tarnwick/app/DrawHook.h"
#include "tarnwick/app/LeaveWarningSight.h"
#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/RecordingGraphics.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/graphics/CurrentGraphics.h"

using namespace tarnwick;

namespace {

class LeaveWarningSight : public ::testing::Test {
protected:
    velumo_test::LogCapture log;
    int64_t                 now = 0;

    void SetUp() override {
        reset_application_state();
        note_project_change();
        now = velumo::millis();
        // the warning given three seconds ago, and shown by a frame presented two seconds ago
        note_frame_begun(now - 3000);
        ASSERT_FALSE(may_leave_project(LeaveCommand::quit));
        note_leave_warning_frame(now - 2000, true);
        ASSERT_TRUE(leave_warning_unread());
    }
    void TearDown() override {
        velumo::g = nullptr;
        reset_application_state();
    }
};

} // namespace

// The frame hook draws the warning; what the frame showed is noted at the
// post hook, which the framework calls after its buffer swap: a frame slow
// to present is counted from the end of its present.
TEST_F(LeaveWarningSight, AFrameCountsOnceItsPictureIsPresented) {
    tarnwick_test::RecordingGraphics g;
    velumo::g = &g;
    draw_hook();
    ASSERT_FALSE(g.calls_starting("text 'UNSAVED CHANGES: ").empty()) << "the frame drew no warning";
    EXPECT_TRUE(leave_warning_unread()) << "a frame whose picture is not on the screen yet counted";
    post_hook();
    EXPECT_FALSE(leave_warning_unread()) << "the frame presented did not count";
}

TEST_F(LeaveWarningSight, APresentNoDrawnFrameWentBeforeCountsNothing) {
    post_hook(); // the set-up's, before any frame
    EXPECT_TRUE(leave_warning_unread());
    note_warning_drawn(OverlayArea{10, 15, 800, 22}, false);
    note_frame_presented();
    note_frame_presented(); // no frame drawn since
    EXPECT_FALSE(leave_warning_unread()) << "the frame presented did not count";
}

TEST_F(LeaveWarningSight, AFrameUnderTheSplashOrWithoutTheWarningStartsTheReadingAgain) {
    for (const bool under_splash : {true, false}) {
        SCOPED_TRACE(under_splash ? "under the splash" : "the warning not drawn");
        SetUp();
        note_warning_drawn(under_splash ? OverlayArea{10, 15, 800, 22} : OverlayArea{}, under_splash);
        note_frame_presented();
        note_leave_warning_frame(velumo::millis() + 10, true); // a frame seen afterwards
        EXPECT_TRUE(leave_warning_unread()) << "the time before the frame no one saw counted";
    }
}

// The place judged is the warning's own lines as the first frame that drew
// it drew them, whatever later frames draw (the window resized, OPS hidden);
// a warning given anew is placed anew.
TEST_F(LeaveWarningSight, ThePlaceIsTheFirstFrameThatDrewTheWarning) {
    const OverlayArea first{10, 15, 620, 44}, later{10, 15, 1090, 22};
    const OverlayArea placed = note_warning_drawn(first, false);
    EXPECT_EQ(placed.w, first.w);
    EXPECT_EQ(placed.h, first.h);
    const OverlayArea kept = note_warning_drawn(later, false);
    EXPECT_EQ(kept.w, first.w) << "a later frame moved the place";
    EXPECT_EQ(kept.h, first.h);
    note_project_change(); // an edit since: the next request warns anew
    note_frame_begun(now);
    ASSERT_FALSE(may_leave_project(LeaveCommand::quit));
    const OverlayArea anew = note_warning_drawn(later, false);
    EXPECT_EQ(anew.w, later.w) << "a new warning kept the old one's place";
    EXPECT_EQ(anew.h, later.h);
}
