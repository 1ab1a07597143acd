// The report of a stopped recording: duration text, dropped frames, the
// console line and the on-screen message.
#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/RecordingReport.h"
#include "tarnwick/view/OnScreenDisplay.h"

using namespace tarnwick;

// Whole seconds are cut, not rounded: 2952000 / 48000 is 61.5 and reads 00:01:01, and one frame
// short of a second still reads 00:00:00. A sample rate of 0 gives the zero text instead of a
// division.
TEST(RecordingReportTest, DurationText) {
    EXPECT_EQ(recording_duration_text(2952000, 48000), "00:01:01"); // 61.5 s
    EXPECT_EQ(recording_duration_text(48000ull * 3725, 48000), "01:02:05");
    EXPECT_EQ(recording_duration_text(1000, 0), "00:00:00");
    EXPECT_EQ(recording_duration_text(47999, 48000), "00:00:00");
}

TEST(RecordingReportTest, LinesAndMessage) {
    velumo_test::LogCapture log;
    osd_lines.clear();
    report_recording_stopped("/r/take.wav", 96000, 0, 48000);
    EXPECT_TRUE(log.warnings().empty());
    ASSERT_EQ(log.console().size(), 2u);
    EXPECT_NE(log.console()[0].find("RECORD off: '/r/take.wav' ( 00:00:02 )"), std::string::npos);
    EXPECT_EQ(osd_lines.back(), "RECORD OFF");

    // Same take with a non-zero drop count: only now is the warning expected, since the first
    // report with 0 dropped left the warnings empty.
    report_recording_stopped("/r/take.wav", 96000, 512, 48000);
    EXPECT_TRUE(log.contains("recording dropped 512 frames, the disk did not keep up"));
    osd_lines.clear();
}
