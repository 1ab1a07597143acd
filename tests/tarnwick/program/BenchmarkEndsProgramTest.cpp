// What only the whole program shows of a benchmark's ends, driven as a user
// drives it (Xvfb, xdotool, the window manager's close message): a
// benchmark's window takes edits, and every end keeps them in a recovery
// copy that its one line names: the end of its measured time (which still
// gives its report), a stop, the close button, CTRL+q and CTRL+n (NEW would
// replace the project it measures). An end before the
// measured time is up says "no report" and exits with status 1, with
// nothing unsaved too, so that no script takes it for a finished run.
// Each session runs on a thread of its own with its own X server and home.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

namespace fs = std::filesystem;

namespace {

const std::string edit_made = "VELUMO.CONSOLE : CREATE Generator Oscillator[";

const char* const empty_project = R"({"version": 4, "id_counter": 1, "comments": [], "listeners": [],
                                      "manipulators": [], "transporters": [], "generators": [],
                                      "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})";

// A benchmark of an empty project of its own, on a display of its own.
class Session {
public:
    velumo_test::TempDir         home;
    fs::path                     resources = home / "res";
    fs::path                     project   = home / "song.tarnwick";
    fs::path                     report    = home / "report.json";
    velumo_test::WindowedSession session{home.path()};

    Session() {
        fs::create_directories(resources);
        fs::create_directories(project);
        velumo_test::write_file(project / "project.json", empty_project);
    }

    testing::AssertionResult start(const std::string& seconds) {
        if (!session.start_display()) return testing::AssertionFailure() << session.display_log();
        if (!session.launch({TARNWICK_PROGRAM, "--benchmark", project.string(), "--seconds", seconds, "--report",
                             report.string(), "--resource-path", resources.string(), "--window-size=640x360"},
                            {"SDL_AUDIODRIVER=dummy"}))
            return testing::AssertionFailure() << "the program did not start";
        return session.take_window("640x360", 320, 180);
    }

    std::string log() const { return session.log(); }

    void make_an_edit() {
        EXPECT_TRUE(session.press("g"));
        EXPECT_TRUE(session.press("1"));
        EXPECT_TRUE(session.wait_for_log(edit_made)) << log();
    }

    // The recovery copy the end's line names.
    fs::path recovery_copy() const {
        const std::string all   = log();
        const std::string start = "the unsaved edits are kept in '";
        const std::string end   = "' ( open it with --project )";
        const size_t      from  = all.find(start);
        if (from == std::string::npos) return {};
        const size_t to = all.find(end, from);
        if (to == std::string::npos) return {};
        return all.substr(from + start.size(), to - from - start.size());
    }
};

int generator_count(const fs::path& copy) {
    const auto saved = velumo::loadJSONObject((copy / "project.json").string());
    if (saved == nullptr || saved->getJSONArray("generators") == nullptr) return -1;
    return saved->getJSONArray("generators")->size();
}

void expect_no_crash(const std::string& all) {
    for (const char* crash : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
}

void run_side_by_side(const std::vector<std::function<void()>>& rows) {
    std::vector<std::thread> threads;
    for (const auto& row : rows) threads.emplace_back(row);
    for (std::thread& t : threads) t.join();
}

} // namespace

// A stop, the close button, CTRL+q and CTRL+n before the measured time is
// up: no report, and the edit kept.
TEST(BenchmarkEndsProgram, AnEndBeforeTheMeasuredTimeKeepsTheEditAndFails) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    enum class End { sigterm, close_button, ctrl_q, ctrl_n };
    struct Row {
        const char* name;
        End         end;
        bool        edit;
        int         status; // the exit status
        std::string line;   // the beginning of the end's one line
    };
    const std::string cut_short = "the benchmark did not finish: a request to quit ended it before its 600 s. no report";
    const std::string kept      = "the unsaved edits are kept in '";
    const std::string replaced  = "the benchmark did not finish: a request to replace its project ( NEW or OPEN ) "
                                  "ended it before its 600 s. no report";
    const Row         rows[]    = {
        {"SIGTERM, an edit", End::sigterm, true, 128 + SIGTERM,
         "the benchmark was stopped ( SIGTERM ): no report; " + kept},
        {"the close button, an edit", End::close_button, true, 1, cut_short + "; " + kept},
        {"CTRL+q, an edit", End::ctrl_q, true, 1, cut_short + "; " + kept},
        {"CTRL+n, an edit", End::ctrl_n, true, 1, replaced + "; " + kept},
        {"the close button, nothing unsaved", End::close_button, false, 1, cut_short + ".\n"},
        {"CTRL+q, nothing unsaved", End::ctrl_q, false, 1, cut_short + ".\n"},
    };
    std::vector<std::function<void()>> runs;
    for (const Row& row : rows) {
        runs.emplace_back([&row] {
            SCOPED_TRACE(row.name);
            Session s;
            ASSERT_TRUE(s.start("600")) << s.log();
            if (row.edit) s.make_an_edit();
            switch (row.end) {
            case End::sigterm: s.session.signal(SIGTERM); break;
            case End::close_button: EXPECT_TRUE(s.session.request_close()); break;
            case End::ctrl_q: EXPECT_TRUE(s.session.press("ctrl+q")); break;
            case End::ctrl_n: EXPECT_TRUE(s.session.press("ctrl+n")); break;
            }
            const std::optional<velumo_test::Ending> ending = s.session.wait_end();
            ASSERT_TRUE(ending.has_value()) << "still running\n" << s.log();
            const std::string all = s.log();
            EXPECT_TRUE(ending->exited && ending->status == row.status) << ending->status << "\n" << all;
            EXPECT_NE(all.find(" : " + row.line), std::string::npos) << all;
            EXPECT_FALSE(fs::exists(s.report)) << all;
            if (row.edit) {
                const fs::path copy = s.recovery_copy();
                ASSERT_FALSE(copy.empty()) << "no recovery copy named\n" << all;
                EXPECT_EQ(copy.parent_path(), s.resources / "recovered");
                EXPECT_EQ(generator_count(copy), 1) << "the copy lacks the edit\n" << all;
            } else {
                EXPECT_FALSE(fs::exists(s.resources / "recovered")) << all;
            }
            expect_no_crash(all);
        });
    }
    run_side_by_side(runs);
}

// The end of the measured time gives the report and keeps the edit made in
// the window, and exits with status 1: the run did not end with its work in
// its project. The measured time runs by the clock from the first frame,
// which on a loaded machine takes tens of seconds in the sanitizer build (42
// to 56 s from its start to the first answered key, six sessions side by
// side on a machine loaded 20 to 30 times over). A run of 20 s comes first;
// only when its time ran out before the edit was made does a run of 150 s,
// which leaves time for the edit there, follow it.
TEST(BenchmarkEndsProgram, TheMeasuredTimeGivesItsReportAndKeepsTheEdit) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    for (const std::string seconds : {"20", "150"}) {
        const bool last = seconds == "150";
        Session    s;
        const testing::AssertionResult started = s.start(seconds);
        if (!started && !last) continue;
        ASSERT_TRUE(started) << s.log();
        const bool edited = s.session.press("g") && s.session.press("1") && s.session.wait_for_log(edit_made);
        const std::optional<velumo_test::Ending> ending = s.session.wait_end();
        ASSERT_TRUE(ending.has_value()) << "still running\n" << s.log();
        const std::string all   = s.log();
        const size_t      ended = all.find("benchmark report written to '");
        ASSERT_NE(ended, std::string::npos) << all;
        if (!last && (!edited || all.find(edit_made) > ended)) continue; // a longer time, for a loaded machine
        ASSERT_TRUE(edited) << all;
        ASSERT_LT(all.find(edit_made), ended) << "the measured time ran out before the edit was made\n" << all;
        EXPECT_TRUE(ending->exited && ending->status == 1) << ending->status << "\n" << all;
        EXPECT_NE(all.find(" : the benchmark measured its " + seconds + " s: the unsaved edits are kept in '"),
                  std::string::npos)
            << all;
        const auto written = velumo::loadJSONObject(s.report.string());
        ASSERT_NE(written, nullptr) << all;
        EXPECT_EQ(written->getString("mode"), "benchmark");
        const fs::path copy = s.recovery_copy();
        ASSERT_FALSE(copy.empty()) << "no recovery copy named\n" << all;
        EXPECT_EQ(generator_count(copy), 1) << "the copy lacks the edit\n" << all;
        expect_no_crash(all);
        return;
    }
}
