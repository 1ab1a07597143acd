// What only the whole program shows of the commands that leave the running
// project, driven as a user drives it (Xvfb, xdotool, the window manager's
// close message): a double click on the close button, NEW and OPEN (its
// dialog a stand-in helper on PATH), an edit in progress when the close
// button is clicked, a drag moved on after the warning, and
// `--quit-after-frames` ending a run with unsaved work. Each session runs on
// a thread of its own with its own X server and home
// (support/WindowedSession.h).
//
// Unsaved work is never dropped without a confirmation that came after the
// warning could be read: the requests only warn and the program goes on
// (its answer to later keys shows it); a stop then keeps the work in the
// recovery copy its line names; the frame count keeps it the same way and
// ends with status 1.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ConfirmLeaving.h"
#include "ProgramRun.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string edit_made = "VELUMO.CONSOLE : CREATE Generator Oscillator[";

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Single-quoted for sh: the OPEN dialog's stand-in is a shell script.
std::string sh_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

const char* const empty_project = R"({"version": 4, "id_counter": 1, "comments": [], "listeners": [],
                                      "manipulators": [], "transporters": [], "generators": [],
                                      "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})";

class Session {
public:
    velumo_test::TempDir         home;
    fs::path                     resources = home / "res";
    fs::path                     project   = home / "song.tarnwick";
    fs::path                     other     = home / "other.tarnwick"; // what the OPEN dialog answers
    velumo_test::WindowedSession session{home.path()};

    Session() {
        fs::create_directories(resources);
        fs::create_directories(project);
        fs::create_directories(other);
        velumo_test::write_file(resources / "app-state.json", R"({"show_info": false, "show_ops": false})");
        velumo_test::write_file(project / "project.json", empty_project);
        velumo_test::write_file(other / "project.json", empty_project);
        // the OPEN dialog's helper, found on PATH: it answers `other` at once
        fs::create_directories(home / "bin");
        const fs::path helper = home / "bin" / "zenity";
        velumo_test::write_file(helper, "#!/bin/sh\nprintf '%s\\n' " + sh_quote(other.string()) + "\n");
        ::chmod(helper.c_str(), 0755);
    }

    testing::AssertionResult start(std::vector<std::string> extra = {}) {
        if (!session.start_display()) return testing::AssertionFailure() << session.display_log();
        std::vector<std::string> command = {TARNWICK_PROGRAM, "--resource-path", resources.string(),
                                            "--window-size=640x360", "--fps", "20", "--project", project.string()};
        command.insert(command.end(), extra.begin(), extra.end());
        const char*       path = std::getenv("PATH");
        const std::string search = (home / "bin").string() + (path != nullptr ? std::string(":") + path : "");
        if (!session.launch(command, {"SDL_AUDIODRIVER=dummy", "PATH=" + search}))
            return testing::AssertionFailure() << "the program did not start";
        return session.take_window("640x360", 320, 180);
    }

    std::string log() const { return session.log(); }

    void make_an_edit() {
        EXPECT_TRUE(session.press("g"));
        EXPECT_TRUE(session.press("1"));
        EXPECT_TRUE(session.wait_for_log(edit_made)) << log();
    }

    // A comment created and typed into, not finished with RETURN.
    void type_a_comment() {
        EXPECT_TRUE(session.press("question"));
        EXPECT_TRUE(session.wait_for_log("VELUMO.CONSOLE : EDIT COMMENT started")) << log();
        EXPECT_TRUE(session.press("h"));
        EXPECT_TRUE(session.press("i"));
    }

    // Later keys are still answered: the requests before them did not end
    // the program (two CTRL+i, which leave the INFO overlay as it was).
    void expect_still_running() {
        const std::string answer  = "VELUMO.CONSOLE : INFO o";
        const size_t      answers = occurrences(log(), answer);
        for (size_t n = 1; n <= 2; ++n) {
            EXPECT_TRUE(session.press("ctrl+i"));
            EXPECT_TRUE(session.wait_for_log(answer, answers + n)) << "the program ended\n" << log();
        }
    }

    // The recovery copy the stop's or the frame count's line names.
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

// the array `name` of the project.json in `folder`, or null
std::unique_ptr<velumo::JSONObject> load_project(const fs::path& folder) {
    return velumo::loadJSONObject((folder / "project.json").string());
}
int array_size(const velumo::JSONObject* project, const char* name) {
    if (project == nullptr || project->getJSONArray(name) == nullptr) return -1;
    return project->getJSONArray(name)->size();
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

// A double click on the close button (the window manager's two close
// messages 0, 100 or 300 ms apart) with an unsaved edit is one request: it
// warns once and the program goes on. A request made once the warning has
// been on screen long enough to be read confirms it, and the run ends with 0.
TEST(LeavingTheProjectProgram, ADoubleClickOnTheCloseButtonKeepsTheEdit) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    std::vector<std::function<void()>> rows;
    for (const auto apart : {0ms, 100ms, 300ms}) {
        rows.emplace_back([apart] {
            SCOPED_TRACE(std::to_string(apart.count()) + " ms apart");
            Session s;
            ASSERT_TRUE(s.start()) << s.log();
            s.make_an_edit();
            EXPECT_TRUE(s.session.request_close());
            std::this_thread::sleep_for(apart);
            EXPECT_TRUE(s.session.request_close());
            EXPECT_TRUE(s.session.wait_for_log("UNSAVED CHANGES:")) << "the close did not ask\n" << s.log();
            s.expect_still_running();
            EXPECT_EQ(occurrences(s.log(), "UNSAVED CHANGES:"), 1u) << "the second click is the first again\n"
                                                                    << s.log();
            const std::optional<velumo_test::Ending> ending =
                confirm_until_it_ends(s.session, [&] { s.session.request_close(); });
            ASSERT_TRUE(ending.has_value()) << "the confirmation did not end the run\n" << s.log();
            EXPECT_TRUE(ending->exited && ending->status == 0) << ending->status << "\n" << s.log();
            expect_no_crash(s.log());
        });
    }
    run_side_by_side(rows);
}

// NEW and OPEN with an unsaved edit only warn: no "NEW PROJECT", no
// "OPENED", and a later hangup keeps the edit in the recovery copy.
TEST(LeavingTheProjectProgram, NewAndOpenWithAnUnsavedEditKeepIt) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    Session s;
    ASSERT_TRUE(s.start()) << s.log();
    s.make_an_edit();
    EXPECT_TRUE(s.session.press("ctrl+n"));
    EXPECT_TRUE(s.session.wait_for_log("UNSAVED CHANGES:")) << "NEW did not ask\n" << s.log();
    EXPECT_TRUE(s.session.press("ctrl+o"));
    EXPECT_TRUE(s.session.wait_for_log("UNSAVED CHANGES:", 2)) << "OPEN did not ask\n" << s.log();
    s.expect_still_running();
    s.session.signal(SIGHUP);
    const std::optional<velumo_test::Ending> ending = s.session.wait_end();
    ASSERT_TRUE(ending.has_value()) << s.log();
    const std::string all = s.log();
    EXPECT_TRUE(ending->exited && ending->status == 128 + SIGHUP) << ending->status << "\n" << all;
    // (the start-up's open of the project says OPENED before the edit)
    EXPECT_EQ(all.find(": NEW PROJECT\n", all.find(edit_made)), std::string::npos) << all;
    EXPECT_EQ(all.find(": OPENED\n", all.find(edit_made)), std::string::npos) << all;
    const fs::path copy = s.recovery_copy();
    ASSERT_FALSE(copy.empty()) << "no recovery copy named\n" << all;
    const auto kept = load_project(copy);
    EXPECT_EQ(array_size(kept.get(), "generators"), 1) << "the copy lacks the edit\n" << all;
    expect_no_crash(all);
}

// An edit in progress is unsaved work: one click of the close button while
// a comment is typed (no RETURN yet) or while a path is built with `n` held
// only warns, and a hangup keeps the half-made edit in the recovery copy.
TEST(LeavingTheProjectProgram, AnEditInProgressIsAskedAboutAndKept) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    run_side_by_side({
        [] {
            SCOPED_TRACE("a comment being typed");
            Session s;
            ASSERT_TRUE(s.start()) << s.log();
            s.type_a_comment();
            EXPECT_TRUE(s.session.request_close());
            EXPECT_TRUE(s.session.wait_for_log("UNSAVED CHANGES:")) << "the close did not ask\n" << s.log();
            s.session.signal(SIGHUP);
            const std::optional<velumo_test::Ending> ending = s.session.wait_end();
            ASSERT_TRUE(ending.has_value()) << s.log();
            EXPECT_TRUE(ending->exited && ending->status == 128 + SIGHUP) << ending->status << "\n" << s.log();
            const auto kept = load_project(s.recovery_copy());
            ASSERT_EQ(array_size(kept.get(), "comments"), 1) << s.log();
            EXPECT_EQ(kept->getJSONArray("comments")->getJSONObject(0)->getString("text"), "hi");
            expect_no_crash(s.log());
        },
        [] {
            SCOPED_TRACE("a path being built with n held");
            Session s;
            ASSERT_TRUE(s.start()) << s.log();
            EXPECT_TRUE(s.session.xdotool({"keydown", "n"}).has_value());
            for (const char* x : {"200", "400"}) {
                EXPECT_TRUE(s.session.xdotool({"mousemove", "--window", s.session.window(), x, "150"}).has_value());
                EXPECT_TRUE(s.session.xdotool({"click", "1"}).has_value());
            }
            EXPECT_TRUE(s.session.wait_for_log("VELUMO.CONSOLE : added point 2 to path")) << s.log();
            EXPECT_TRUE(s.session.request_close());
            EXPECT_TRUE(s.session.wait_for_log("UNSAVED CHANGES:")) << "the close did not ask\n" << s.log();
            s.session.signal(SIGHUP);
            const std::optional<velumo_test::Ending> ending = s.session.wait_end();
            ASSERT_TRUE(ending.has_value()) << s.log();
            EXPECT_TRUE(ending->exited && ending->status == 128 + SIGHUP) << ending->status << "\n" << s.log();
            const auto kept = load_project(s.recovery_copy());
            ASSERT_EQ(array_size(kept.get(), "transporters"), 1) << s.log();
            const velumo::JSONArray* points = kept->getJSONArray("transporters")->getJSONObject(0)->getJSONArray("points");
            ASSERT_NE(points, nullptr);
            EXPECT_EQ(points->size(), 2);
            expect_no_crash(s.log());
        },
    });
}

// A drag begun before the warning (`d` held) and moved on after it has
// changed the work the warning named: the close 2.5 s later (read, and
// within the warning's time) warns anew and the program goes on; a hangup
// then keeps the edit in the recovery copy. So too when one slow frame
// takes the move and the close together (the program stopped while both
// arrive): the close is judged after the move.
// The mouse stays on the generator until the warning is logged: a frame
// takes up the drag of what is under the mouse, and a move sent right
// after the key can reach that frame with it, leaving nothing to drag.
// The frame that logs the warning has taken the key, and the move comes
// after it.
TEST(LeavingTheProjectProgram, ADragMovedOnAfterTheWarningIsAskedAboutAgain) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    std::vector<std::function<void()>> rows;
    for (const bool one_frame : {false, true}) {
        rows.emplace_back([one_frame] {
            SCOPED_TRACE(one_frame ? "the move and the close in one frame" : "the close after the move");
            Session s;
            ASSERT_TRUE(s.start()) << s.log();
            const auto mouse_to = [&](const char* x, const char* y) {
                EXPECT_TRUE(s.session.xdotool({"mousemove", "--window", s.session.window(), x, y}).has_value());
            };
            mouse_to("200", "150");
            s.make_an_edit(); // the generator the drag holds: the only one, so the one under the mouse
            // answers to later keys: frames draw the generator (its first one takes
            // seconds on a loaded machine), so the frames after `d` come soon
            s.expect_still_running();
            EXPECT_TRUE(s.session.xdotool({"keydown", "d"}).has_value());
            std::this_thread::sleep_for(1s); // frames take the drag up
            EXPECT_TRUE(s.session.request_close());
            EXPECT_TRUE(s.session.wait_for_log("UNSAVED CHANGES:")) << "the close did not ask\n" << s.log();
            if (!one_frame) mouse_to("400", "250");
            std::this_thread::sleep_for(2500ms);
            if (one_frame) {
                s.session.signal(SIGSTOP);
                mouse_to("400", "250");
            }
            EXPECT_TRUE(s.session.request_close());
            if (one_frame) {
                std::this_thread::sleep_for(300ms); // both wait at the X server
                s.session.signal(SIGCONT);
            }
            EXPECT_TRUE(s.session.wait_for_log("UNSAVED CHANGES:", 2)) << "the drag moved on was not asked about\n"
                                                                      << s.log();
            EXPECT_FALSE(s.session.wait_end(0s).has_value()) << "the edit was dropped\n" << s.log();
            s.session.signal(SIGHUP);
            const std::optional<velumo_test::Ending> ending = s.session.wait_end();
            ASSERT_TRUE(ending.has_value()) << s.log();
            EXPECT_TRUE(ending->exited && ending->status == 128 + SIGHUP) << ending->status << "\n" << s.log();
            const auto kept = load_project(s.recovery_copy());
            EXPECT_EQ(array_size(kept.get(), "generators"), 1) << s.log();
            expect_no_crash(s.log());
        });
    }
    run_side_by_side(rows);
}

// `--quit-after-frames` has no one to confirm: a run it ends with unsaved
// work (an edit, or a comment still being typed) keeps the work in a
// recovery copy that its last line names, and exits with status 1.
TEST(LeavingTheProjectProgram, TheFrameCountKeepsUnsavedWork) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    struct Row {
        const char* name;
        bool        comment; // a comment still being typed, else an edit
    };
    std::vector<std::function<void()>> rows;
    for (const Row row : {Row{"an unsaved edit", false}, Row{"a comment being typed", true}}) {
        rows.emplace_back([row] {
            SCOPED_TRACE(row.name);
            Session s;
            // 20 s of frames at 20 per second (longer on a loaded machine): time for the work
            ASSERT_TRUE(s.start({"--quit-after-frames", "400"})) << s.log();
            if (row.comment) {
                s.type_a_comment();
            } else {
                s.make_an_edit();
            }
            const std::optional<velumo_test::Ending> ending = s.session.wait_end();
            ASSERT_TRUE(ending.has_value()) << s.log();
            const std::string all = s.log();
            const size_t work_done = all.find(row.comment ? "VELUMO.CONSOLE : EDIT COMMENT started" : edit_made);
            const size_t ended     = all.find("rendered 400 frames, quitting");
            ASSERT_NE(ended, std::string::npos) << all;
            ASSERT_LT(work_done, ended) << "the frames ran out before the work was made\n" << all;
            EXPECT_TRUE(ending->exited && ending->status == 1) << ending->status << "\n" << all;
            const auto kept = load_project(s.recovery_copy());
            ASSERT_EQ(array_size(kept.get(), row.comment ? "comments" : "generators"), 1) << all;
            if (row.comment) {
                EXPECT_EQ(kept->getJSONArray("comments")->getJSONObject(0)->getString("text"), "hi");
            }
            expect_no_crash(all);
        });
    }
    run_side_by_side(rows);
}
