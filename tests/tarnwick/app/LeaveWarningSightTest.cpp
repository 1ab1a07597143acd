// What the frames tell the rule of unsaved work about the warning they draw:
// a frame counts toward the reading time only once its picture is presented
// (the time a slow frame spends before its swap showed the user nothing),
// and not under the start-up splash.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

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
    note_warning_drawn({OverlayArea{10, 15, 800, 22}}, false);
    note_frame_presented();
    note_frame_presented(); // no frame drawn since
    EXPECT_FALSE(leave_warning_unread()) << "the frame presented did not count";
}

TEST_F(LeaveWarningSight, AFrameUnderTheSplashOrWithoutTheWarningStartsTheReadingAgain) {
    for (const bool under_splash : {true, false}) {
        SCOPED_TRACE(under_splash ? "under the splash" : "the warning not drawn");
        SetUp();
        note_warning_drawn(under_splash ? std::vector<OverlayArea>{{10, 15, 800, 22}} : std::vector<OverlayArea>{},
                           under_splash);
        note_frame_presented();
        note_leave_warning_frame(velumo::millis() + 10, true); // a frame seen afterwards
        EXPECT_TRUE(leave_warning_unread()) << "the time before the frame no one saw counted";
    }
}

// A frame's sight is noted when its present ends, not when it drew: the
// first frame that showed the warning took over a second to present, so a
// request half a second after that present comes too soon, however long
// ago the frame drew it.
TEST(LeaveWarningSightTime, ReadingCountsFromTheEndOfTheFirstPresent) {
    velumo_test::LogCapture log;
    reset_application_state();
    note_project_change();
    note_frame_begun(velumo::millis());
    ASSERT_FALSE(may_leave_project(LeaveCommand::quit));
    const std::vector<OverlayArea> lines{{10, 15, 800, 22}};
    note_warning_drawn(lines, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // the slow present
    note_frame_presented();
    const int64_t presented = velumo::millis();
    note_warning_drawn(lines, false);
    note_frame_presented();
    EXPECT_EQ(ask_to_leave(LeaveCommand::quit, presented + 500), LeaveAnswer::repeated)
        << "the time the first frame spent presenting counted as reading";
    reset_application_state();
}
