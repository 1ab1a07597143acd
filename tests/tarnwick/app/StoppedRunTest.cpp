// The one line that ends a windowed run stopped by a signal, for each thing
// the run can leave: a benchmark without its report, unsaved edits kept in a
// recovery copy that the line names (a benchmark's too), or nothing unsaved;
// none without a stop.
// A take the stop finished is named on that line, never on lines of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/StopSignalScope.h"
#include "support/TestPaths.h"
#include "tarnwick/app/StoppedRun.h"
#include "tarnwick/editor/BenchmarkEnd.h"
#include "tarnwick/editor/RecordingReport.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"

namespace fs = std::filesystem;
using namespace tarnwick;

TEST(StoppedRun, OneLineSaysWhatTheStoppedRunLeft) {
    struct Case {
        const char* what;
        int         signal; // 0: no stop
        bool        benchmark, reported, unsaved;
        std::string line;   // the beginning of the one line; empty: none
        bool        take = false; // a recording the stop finished
    };
    const std::string take_line = "stopped ( SIGINT ): the take '/rec/line\\x0Afeed.wav' is finished ( 00:00:02 ), ";
    const Case        cases[]   = {
        {"no stop", 0, false, false, true, ""},
        {"nothing unsaved", SIGINT, false, false, false, "stopped ( SIGINT ): nothing was unsaved"},
        {"unsaved edits", SIGHUP, false, false, true, "stopped ( SIGHUP ): the unsaved edits are kept in '"},
        {"a benchmark cut short", SIGTERM, true, false, false, "the benchmark was stopped ( SIGTERM ): no report"},
        {"a benchmark stopped after its report", SIGTERM, true, true, false, ""},
        {"a benchmark cut short, unsaved edits", SIGTERM, true, false, true,
         "the benchmark was stopped ( SIGTERM ): no report; the unsaved edits are kept in '"},
        {"a benchmark stopped after its report, unsaved edits", SIGTERM, true, true, true,
         "stopped ( SIGTERM ): the unsaved edits are kept in '"},
        {"a take, nothing unsaved", SIGINT, false, false, false, take_line + "nothing was unsaved", true},
        {"a take and unsaved edits", SIGINT, false, false, true, take_line + "the unsaved edits are kept in '", true},
    };
    velumo_test::StopSignalScope handlers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velumo_test::TempDir dir;
        resource_folder = dir.path().string();
        velumo::clear_stop_signal();
        if (c.signal != 0) velumo_test::raise_stop(c.signal);
        benchmark.enabled  = c.benchmark;
        benchmark_reported = c.reported;
        mark_project_saved();
        if (c.unsaved) {
            MainThreadSceneLock lock;
            root_scene.generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));
            root_scene.prepare_caches();
            note_project_change();
        }

        velumo_test::LogCapture log;
        // as the shutdown does: the take is finished first, then the line is said
        if (c.take) report_recording_stopped("/rec/line\nfeed.wav", 96000, 0, 48000);
        report_stopped_run();
        const std::vector<std::string> lines = log.problems();
        EXPECT_EQ(log.console(), std::vector<std::string>{}) << "no line but the stop's";
        if (c.line.empty()) {
            EXPECT_EQ(lines, std::vector<std::string>{});
        } else {
            ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
            EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        }
        if (c.signal != 0 && c.unsaved) {
            // the line names the copy, which opens with --project
            const size_t      from = lines[0].find('\'', lines[0].find("unsaved edits"));
            const size_t      to   = lines[0].find('\'', from + 1);
            const std::string copy = lines[0].substr(from + 1, to - from - 1);
            EXPECT_EQ(fs::path(copy).parent_path(), dir.path() / "recovered");
            EXPECT_TRUE(fs::is_regular_file(fs::path(copy) / "project.json")) << copy;
            EXPECT_EQ(lines[0].substr(to), "' ( open it with --project )") << lines[0];
        } else {
            EXPECT_FALSE(fs::exists(dir.path() / "recovered"));
        }
        {
            MainThreadSceneLock lock;
            root_scene.clear();
        }
        benchmark.enabled = false;
        reset_benchmark_end();
        mark_project_saved();
        resource_folder.clear();
    }
}
