// Every end of a windowed benchmark, through the entry point the program
// gives it (the frame hook's measured time and frame count, CTRL+q, the
// window's close request, NEW and OPEN, which would replace the project it
// measures, a stop), with nothing unsaved, with an unsaved
// edit and with a comment still being typed: a benchmark's window takes
// edits as any run's does.
//
// No one is there to confirm the loss of a benchmark's edits: every end
// passes the door as the frame count's does, and the way out keeps the work
// in a recovery copy on the end's one line. Only the end of the measured time
// gives a report, and only one with nothing unsaved ends with status 0; an
// end before the measured time is up says "no report".
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "OnlyRecoveryCopy.h"
#include "support/LogCapture.h"
#include "support/StopSignalScope.h"
#include "support/TestPaths.h"
#include "tarnwick/app/ApplicationReset.h"
#include "tarnwick/app/DrawHook.h"
#include "tarnwick/app/SetupHook.h"
#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/app/StoppedRun.h"
#include "tarnwick/editor/KeyCommands.h"
#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/support/TypedKeys.h"
#include "velumo/core/StopSignals.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/data/json/JSONWriter.h"
#include "velumo/runtime/EventDispatch.h"
#include "velumo/runtime/FileDialogs.h"
#include "velumo/runtime/FrameworkEvent.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SketchGlobals.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using tarnwick_test::keys;
using tarnwick_test::press_ctrl;

namespace {

enum class End { measured, no_block_counted, no_block_at_all, frame_count, ctrl_q, close_button, ctrl_n, ctrl_o, hangup };
enum class Work { nothing, edit, comment_typed };

constexpr uint64_t second_ns = 1'000'000'000;

struct EndRow {
    End         end;
    const char* name;
    std::string line; // what the end says of the benchmark, before what it kept; empty: nothing
    bool        reported = false;
};
const EndRow end_rows[] = {
    {End::measured, "its measured time", "", true},
    // the device ran before the first frame, and then not once in the measured time
    {End::no_block_counted, "its measured time, no audio block counted",
     "the benchmark measured no audio block in the 1 s from its first frame. no report"},
    {End::no_block_at_all, "no audio block at all",
     "the benchmark got no audio block in 10 s: the audio device does not run. nothing is measured"},
    {End::frame_count, "--quit-after-frames",
     "the benchmark did not finish: `--quit-after-frames` ended it before its 1 s. no report"},
    {End::ctrl_q, "CTRL+q", "the benchmark did not finish: a request to quit ended it before its 1 s. no report"},
    {End::close_button, "the close button",
     "the benchmark did not finish: a request to quit ended it before its 1 s. no report"},
    // the project stays the one measured, and no dialog opens
    {End::ctrl_n, "CTRL+n",
     "the benchmark did not finish: a request to replace its project ( NEW or OPEN ) ended it before its 1 s. no report"},
    {End::ctrl_o, "CTRL+o",
     "the benchmark did not finish: a request to replace its project ( NEW or OPEN ) ended it before its 1 s. no report"},
    {End::hangup, "SIGHUP", "the benchmark was stopped ( SIGHUP ): no report"},
};

struct WorkRow {
    Work        work;
    const char* name;
};
const WorkRow work_rows[] = {
    {Work::nothing, "nothing unsaved"},
    {Work::edit, "an unsaved edit"},
    {Work::comment_typed, "a new comment being typed"},
};

void dispatch(uint16_t type) {
    velumo::FrameworkEvent event;
    event.type = type;
    velumo::dispatch_event(event);
}

// the running project as a save would write it
std::string running_state() {
    velumo::JSONObject state;
    running_project_json(state);
    return velumo::write_json_object(state, 2, 0);
}

// One frame of the benchmark that began at `start`, 1 ms long.
void record_frame_at(uint64_t start) {
    FrameStamps stamps;
    stamps.frame_start = start;
    stamps.frame_end   = start + second_ns / 1000;
    benchmark.record_frame(stamps);
}

class BenchmarkEnds : public ::testing::Test {
protected:
    velumo_test::TempDir         dir;
    fs::path                     report = dir / "report.json";
    velumo_test::StopSignalScope handlers;

    void TearDown() override {
        reset_application_state();
        velumo::running     = true;
        velumo::exit_failed = false;
        velumo::clear_stop_signal();
        resource_folder.clear();
    }

    // A benchmark of 1 s, set up as set-up leaves it, with `work` made in its
    // window, and its record as `end` finds it.
    void start(End end, Work work) {
        reset_application_state();
        connect_project_contexts();
        install_key_commands();
        guard_quit_requests();
        resource_folder     = (dir / "res").string();
        velumo::running     = true;
        velumo::exit_failed = false;
        velumo::frameCount  = 0;
        velumo::event_queue.clear();
        velumo::clear_stop_signal();
        fs::remove(report);
        fs::remove_all(recovered());
        benchmark.enabled = true;
        benchmark.seconds = 1.0f;
        benchmark.report  = report.string();
        benchmark.reserve();
        mark_project_saved();
        switch (work) {
        case Work::nothing: break;
        case Work::edit: keys("g1"); break;
        case Work::comment_typed: keys("?hi"); break;
        }
        // the measured time's ends find it over: its first frame 3 s ago (11 s
        // for the device that never ran)
        const uint64_t now = monotonic_ns();
        switch (end) {
        case End::measured:
            record_frame_at(now - 3 * second_ns);
            benchmark.record_audio_block(now - 3 * second_ns + 1000, 0, 1000, nullptr, 0);
            break;
        case End::no_block_counted:
            benchmark.record_audio_block(now - 4 * second_ns, 0, 1000, nullptr, 0);
            record_frame_at(now - 3 * second_ns);
            break;
        case End::no_block_at_all: record_frame_at(now - 11 * second_ns); break;
        default: break;
        }
    }

    void take(End end) {
        switch (end) {
        case End::measured:
        case End::no_block_counted:
        case End::no_block_at_all:
            velumo::frameCount = 5;
            draw_hook();
            break;
        case End::frame_count:
            quit_after_frames  = 3;
            velumo::frameCount = 3;
            draw_hook();
            break;
        case End::ctrl_q: press_ctrl('q'); break;
        case End::ctrl_n: press_ctrl('n'); break;
        case End::ctrl_o: press_ctrl('o'); break;
        case End::close_button:
            dispatch(velumo::EVENT_WINDOW_CLOSE_REQUESTED);
            dispatch(velumo::EVENT_QUIT);
            break;
        case End::hangup: velumo_test::raise_stop(SIGHUP); break;
        }
        report_stopped_run(); // the shutdown's line
    }


    // One row: a failed step ends the row alone.
    void end_with(const EndRow& e, Work work) {
        start(e.end, work);
        const std::string before  = running_state();
        const bool        unsaved = work != Work::nothing;
        velumo_test::LogCapture log;
        take(e.end);
        const std::vector<std::string> lines = log.problems();
        const std::string              all   = ::testing::PrintToString(lines);

        // (a stop is ended by the frame loop, with the stop's status); every
        // other end but a clean report fails the run
        if (e.end != End::hangup) {
            EXPECT_FALSE(velumo::running) << "the end did not end the run\n" << all;
            EXPECT_EQ(velumo::exit_failed.load(), unsaved || !e.reported) << all;
        }
        EXPECT_EQ(fs::exists(report), e.reported) << all;
        if (e.end == End::ctrl_n || e.end == End::ctrl_o) {
            EXPECT_EQ(running_state(), before) << "the measured project was replaced";
            EXPECT_FALSE(velumo::is_file_dialog_open() || velumo::pending_file_dialog_results() > 0);
        }
        if (unsaved) {
            EXPECT_EQ(kept_copy(), before) << "the work is not kept whole in one recovery copy\n" << all;
        } else {
            EXPECT_FALSE(fs::exists(recovered())) << all;
        }

        // one line, which says what the benchmark measured and names the copy
        if (e.line.empty() && !unsaved) {
            EXPECT_EQ(lines, std::vector<std::string>{});
            return;
        }
        ASSERT_EQ(lines.size(), 1u) << all;
        std::string expected = e.line;
        if (unsaved) {
            expected = (e.line.empty() ? std::string("the benchmark measured its 1 s: ") : e.line + "; ") +
                       "the unsaved edits are kept in '";
        } else if (e.end != End::hangup) {
            expected += ".";
        }
        EXPECT_NE(lines[0].find(" : " + expected), std::string::npos) << lines[0];
        if (unsaved) {
            EXPECT_NE(lines[0].find("' ( open it with --project )"), std::string::npos) << lines[0];
        }
    }

    fs::path recovered() const { return dir / "res" / "recovered"; }

    // the one recovery copy's project.json, or ""
    std::string kept_copy() const { return tarnwick_test::only_recovery_copy(recovered()); }
};

} // namespace

TEST_F(BenchmarkEnds, EveryEndKeepsTheWorkAndSaysWhatItMeasured) {
    for (const EndRow& e : end_rows) {
        for (const WorkRow& w : work_rows) {
            SCOPED_TRACE(std::string(e.name) + ", " + w.name);
            end_with(e, w.work);
        }
    }
}

// A request to quit once the measured time is up ends the run as that time
// does: with its report.
TEST_F(BenchmarkEnds, ARequestToQuitOnceTheMeasuredTimeIsUpGivesTheReport) {
    start(End::measured, Work::nothing);
    velumo_test::LogCapture log;
    press_ctrl('q');
    report_stopped_run();
    EXPECT_FALSE(velumo::running);
    EXPECT_FALSE(velumo::exit_failed.load()) << ::testing::PrintToString(log.problems());
    EXPECT_TRUE(fs::exists(report));
    EXPECT_EQ(log.problems(), std::vector<std::string>{});
}
