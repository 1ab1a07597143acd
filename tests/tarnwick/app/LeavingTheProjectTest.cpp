// Every command that leaves or replaces the running project, through the
// entry point the program gives it (the key, the window's close request, the
// OPEN dialog's answer, the frame hook's count, the stop's line at the end),
// with nothing unsaved, with an unsaved edit and with each edit still being
// made: a comment being typed, a comment being edited, a path being built
// with its key held, a parameter value being typed.
//
// Nothing unsaved: every command goes ahead. Unsaved work: NEW, OPEN and a
// request to quit only warn and keep the project as it is; the frame count
// and a stop end the run and keep the work in a recovery copy. Two requests
// to quit that come close together (a double click, a window manager that
// repeats its close, the close button and CTRL+q) are one request.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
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
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/KeyCommands.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransporterPath.h"
#include "tarnwick/support/LogLines.h"
#include "tarnwick/support/TypedKeys.h"
#include "tarnwick/support/WarningInSight.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/data/json/JSONWriter.h"
#include "velumo/runtime/EventDispatch.h"
#include "velumo/runtime/FileDialogs.h"
#include "velumo/runtime/FrameLoop.h"
#include "velumo/runtime/FrameworkEvent.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/SketchGlobals.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using namespace std::chrono_literals;
using tarnwick_test::keys;
using tarnwick_test::press;
using tarnwick_test::press_ctrl;
using tarnwick_test::typed;

namespace {

enum class Command { ctrl_n, ctrl_o, ctrl_q, close_button, frame_count, hangup };
enum class Work { nothing, edit, comment_typed, comment_edited, path_built, value_typed };

struct CommandRow {
    Command     command;
    const char* name;
};
const CommandRow command_rows[] = {
    {Command::ctrl_n, "CTRL+n"},       {Command::ctrl_o, "CTRL+o"},
    {Command::ctrl_q, "CTRL+q"},       {Command::close_button, "the close button"},
    {Command::frame_count, "--quit-after-frames"}, {Command::hangup, "SIGHUP"},
};

struct WorkRow {
    Work        work;
    const char* name;
};
const WorkRow work_rows[] = {
    {Work::nothing, "nothing unsaved"},
    {Work::edit, "an unsaved edit"},
    {Work::comment_typed, "a new comment being typed"},
    {Work::comment_edited, "a comment being edited"},
    {Work::path_built, "a path being built with its key held"},
    {Work::value_typed, "a parameter value being typed"},
};

void press_return() { press(0x0d, scancode_return); }

void dispatch(uint16_t type) {
    velumo::FrameworkEvent event;
    event.type = type;
    velumo::dispatch_event(event);
}
// one click of the close button: the close request, then the platform's quit for the last window
void click_close_button() {
    dispatch(velumo::EVENT_WINDOW_CLOSE_REQUESTED);
    dispatch(velumo::EVENT_QUIT);
}

void mouse_at(float x, float y) {
    mouse_scene         = Vec3{x, y, 0.0f};
    mouse_scene_snapped = mouse_scene;
}

// the running project as a save would write it
std::string running_state() {
    velumo::JSONObject state;
    running_project_json(state);
    return velumo::write_json_object(state, 2, 0);
}

// Single-quoted for sh: the OPEN dialog's stand-in is a shell script.
std::string sh_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class LeavingTheProject : public ::testing::Test {
protected:
    velumo_test::TempDir         dir;
    fs::path                     other = dir / "other.tarnwick"; // what OPEN's dialog answers
    std::string                  old_path;
    velumo_test::StopSignalScope handlers;

    void SetUp() override {
        // the OPEN dialog is a helper program found on PATH: here one that answers `other`
        old_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        fs::create_directories(dir / "bin");
        const fs::path helper = dir / "bin" / "zenity";
        velumo_test::write_file(helper, "#!/bin/sh\nprintf '%s\\n' " + sh_quote(other.string()) + "\n");
        ::chmod(helper.c_str(), 0755);
        ::setenv("PATH", (dir / "bin").c_str(), 1);
        fs::create_directories(other);
        velumo_test::write_file(other / "project.json",
                                R"({"version": 4, "id_counter": 1, "comments": [], "listeners": [],
                                    "manipulators": [], "transporters": [], "generators": [],
                                    "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})");
    }
    void TearDown() override {
        velumo::close_file_dialogs();
        ::setenv("PATH", old_path.c_str(), 1);
        fresh_program();
        resource_folder.clear();
    }

    // the program as set-up leaves it, with an empty untitled project
    void fresh_program() {
        reset_application_state();
        connect_project_contexts();
        install_key_commands();
        guard_quit_requests();
        resource_folder       = (dir / "res").string();
        velumo::running       = true;
        velumo::exit_failed   = false;
        velumo::frameCount    = 0;
        velumo::event_queue.clear();
        velumo::clear_stop_signal();
        mouse_at(0.0f, 0.0f);
    }

    // Makes `work` in a fresh program: saved before the edit starts, so that
    // only the work itself is unsaved.
    void make(Work work) {
        fresh_program();
        if (work == Work::comment_edited) {
            keys("?ab");
            press_return();
            ASSERT_EQ(root_scene.comments.size(), 1u);
            current_entity = root_scene.comments.front().get();
        }
        if (work == Work::value_typed) {
            keys("g1");
            ASSERT_EQ(root_scene.generators.size(), 1u);
            current_entity = root_scene.generators.front().get();
        }
        mark_project_saved();
        switch (work) {
        case Work::nothing: break;
        case Work::edit: keys("g1"); break;
        case Work::comment_typed: keys("?hi"); break;
        case Work::comment_edited:
            press('p'); // the comment's own edit starts with the editor
            keys("cd");
            break;
        case Work::path_built: {
            const KeyEventState n = typed('n');
            mouse_at(-100.0f, 0.0f);
            mouse_pressed(n, true);
            mouse_at(100.0f, 50.0f);
            mouse_pressed(n, true);
            ASSERT_NE(creating_path, nullptr);
            break;
        }
        case Work::value_typed:
            press('p');
            press_return(); // the first parameter, a number, is typed
            keys("7");
            ASSERT_EQ(editing_text(), &value_entry);
            break;
        }
    }

    // CTRL+o: the dialog's helper answers, and its answer reaches the program at a turn of the frame loop
    void open_through_the_dialog() {
        press_ctrl('o');
        for (int i = 0; i < 2000 && velumo::pending_file_dialog_results() == 0; ++i) std::this_thread::sleep_for(5ms);
        ASSERT_EQ(velumo::pending_file_dialog_results(), 1u) << "the dialog's helper did not answer";
        velumo::poll_file_dialogs();
    }

    void take(Command command) {
        switch (command) {
        case Command::ctrl_n: press_ctrl('n'); break;
        case Command::ctrl_o: open_through_the_dialog(); break;
        case Command::ctrl_q: press_ctrl('q'); break;
        case Command::close_button: click_close_button(); break;
        case Command::frame_count:
            quit_after_frames  = 3;
            velumo::frameCount = 3;
            draw_hook();
            break;
        case Command::hangup: velumo_test::raise_stop(SIGHUP); break;
        }
        // the end of the run: what the shutdown says of a stopped run
        if (command == Command::frame_count || command == Command::hangup) report_stopped_run();
    }

    fs::path recovered() const { return dir / "res" / "recovered"; }

    // the one recovery copy's project.json, or ""
    std::string kept_copy() const { return tarnwick_test::only_recovery_copy(recovered()); }
};

} // namespace

TEST_F(LeavingTheProject, EveryCommandGoesAheadOnlyWithNothingUnsaved) {
    for (const CommandRow& c : command_rows) {
        for (const WorkRow& w : work_rows) {
            SCOPED_TRACE(std::string(c.name) + ", " + w.name);
            make(w.work);
            if (::testing::Test::HasFatalFailure()) return;
            const std::string before = running_state();
            fs::remove_all(recovered());
            velumo_test::LogCapture log;
            take(c.command);
            const std::string all    = ::testing::PrintToString(log.console()) + ::testing::PrintToString(log.problems());
            const bool        unsaved = w.work != Work::nothing;
            switch (c.command) {
            case Command::ctrl_n:
            case Command::ctrl_o: {
                const std::string done = c.command == Command::ctrl_n ? "NEW PROJECT" : "OPENED";
                EXPECT_EQ(tarnwick_test::has_line(log.console(), done), !unsaved) << all;
                if (unsaved) {
                    EXPECT_EQ(running_state(), before) << "the project was replaced";
                    EXPECT_NE(all.find("UNSAVED CHANGES"), std::string::npos) << "no warning\n" << all;
                }
                EXPECT_TRUE(velumo::running);
                break;
            }
            case Command::ctrl_q:
            case Command::close_button:
                EXPECT_EQ(velumo::running.load(), unsaved) << all;
                if (unsaved) {
                    EXPECT_NE(all.find("UNSAVED CHANGES"), std::string::npos) << "no warning\n" << all;
                    EXPECT_EQ(running_state(), before);
                }
                break;
            case Command::frame_count:
            case Command::hangup:
                if (c.command == Command::frame_count) {
                    EXPECT_FALSE(velumo::running);
                    EXPECT_EQ(velumo::exit_failed.load(), unsaved) << "a run that ends with work unsaved says so";
                }
                if (unsaved) {
                    EXPECT_EQ(kept_copy(), before) << "the work is not kept whole in one recovery copy\n" << all;
                    // one line, which names the copy and what it cannot hold of the edit being made
                    EXPECT_EQ(log.problems().size(), 1u) << all;
                    const std::string line = log.problems().empty() ? "" : log.problems().front();
                    const std::string head = c.command == Command::hangup
                                                 ? "stopped ( SIGHUP ): "
                                                 : "rendered 3 frames ( `--quit-after-frames` ): ";
                    EXPECT_NE(line.find(head + "the unsaved edits are kept in '"), std::string::npos) << line;
                    const std::string typed = "the value typed for FREQUENCY Generator Oscillator[001] ( '";
                    EXPECT_EQ(line.find(typed) != std::string::npos, w.work == Work::value_typed) << line;
                } else {
                    EXPECT_FALSE(fs::exists(recovered())) << all;
                }
                break;
            }
        }
    }
}

// Two requests to quit close together are one request: the second came
// before anyone could read the warning the first put up, which a frame
// between them showed. A request once a frame has shown the warning for the
// reading time confirms it.
TEST_F(LeavingTheProject, TwoRequestsCloseTogetherAreOne) {
    struct Pair {
        const char*           name;
        std::function<void()> first, second;
    };
    const Pair pairs[] = {
        {"a double click on the close button", click_close_button, click_close_button},
        {"a window manager that repeats its close", [] { dispatch(velumo::EVENT_WINDOW_CLOSE_REQUESTED); },
         [] { dispatch(velumo::EVENT_WINDOW_CLOSE_REQUESTED); }},
        {"the close button, then CTRL+q", click_close_button, [] { press_ctrl('q'); }},
        {"CTRL+q twice", [] { press_ctrl('q'); }, [] { press_ctrl('q'); }},
    };
    for (const Pair& pair : pairs) {
        for (const auto apart : {0ms, 100ms, 300ms}) {
            SCOPED_TRACE(std::string(pair.name) + ", " + std::to_string(apart.count()) + " ms apart");
            make(Work::edit);
            velumo_test::LogCapture log;
            pair.first();
            // the frame after the request draws the warning where the user sees it
            const int64_t shown_at = velumo::millis();
            note_frame_begun(shown_at);
            note_leave_warning_frame(shown_at, true);
            std::this_thread::sleep_for(apart);
            note_frame_begun(velumo::millis()); // the second request waits for the next frame's turn
            pair.second();
            EXPECT_TRUE(velumo::running) << "the edit was dropped";
            EXPECT_EQ(root_scene.generators.size(), 1u);
            EXPECT_EQ(log.console().size(), 1u) << "one warning line";
            note_frame_begun(shown_at + warning_read_ms); // a frame a reading after the warning showed
            note_leave_warning_frame(shown_at + warning_read_ms, true);
            pair.second();
            EXPECT_FALSE(velumo::running) << "the request once the warning was read did not confirm it";
        }
    }
}

// A confirmation covers only what the warning named: after the warning, a
// new edit (a generator made, a comment typed) and the same command again
// once the warning was read is a first request again. It warns anew and
// keeps the new edit; the request once that warning was read confirms it.
TEST_F(LeavingTheProject, AnEditAfterTheWarningMakesTheNextRequestAFirstOne) {
    struct Edit {
        const char* name;
        const char* keys;
        size_t      generators, comments; // the project once it is made
    };
    const Edit edits[] = {{"a generator", "g1", 2, 0}, {"a comment typed", "?hi", 1, 1}};
    for (const Command command : {Command::close_button, Command::ctrl_q, Command::ctrl_n}) {
        for (const Edit& edit : edits) {
            const char* name = command == Command::ctrl_n ? "CTRL+n" : command == Command::ctrl_q ? "CTRL+q" : "the close button";
            SCOPED_TRACE(std::string(name) + ", then " + edit.name);
            make(Work::edit);
            velumo_test::LogCapture log;
            take(command);
            ASSERT_EQ(log.console().size(), 1u) << "no warning";
            tarnwick_test::warning_seen_for_a_reading(); // read
            keys(edit.keys);
            take(command);
            EXPECT_TRUE(velumo::running) << "the new edit was dropped";
            EXPECT_EQ(root_scene.generators.size(), edit.generators) << "the project was replaced";
            EXPECT_EQ(root_scene.comments.size(), edit.comments);
            const std::vector<std::string> lines = log.console();
            const std::string              all   = ::testing::PrintToString(lines);
            const auto warnings = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("UNSAVED CHANGES") != std::string::npos;
            });
            EXPECT_EQ(warnings, 2) << "no second warning\n" << all;
            tarnwick_test::warning_seen_for_a_reading();
            take(command);
            if (command == Command::ctrl_n) {
                EXPECT_TRUE(root_scene.generators.empty()) << "the confirmation made no new project\n" << all;
            } else {
                EXPECT_FALSE(velumo::running) << "the confirmation did not quit";
            }
        }
    }
}
