// Every road out of the windowed program, driven as a user drives it
// (Xvfb, xdotool): CTRL+q, the window's close button (the WM_DELETE_WINDOW
// message every window manager sends), the terminal's hangup (SIGHUP) and
// the display's loss (the session's own X server killed, as in a display
// server crash or a logout) and another program destroying the main window
// or the second window while the display lives on (`xdotool windowclose`),
// each with nothing unsaved and with an unsaved edit.
//
// Nothing unsaved: every road ends the run. The two requests end it with
// status 0; the two stops with SIGHUP's 129 and one line that says nothing
// was unsaved. An unsaved edit: a request only warns and the program goes
// on (a second request, once the warning could be read, then ends it, the
// edit dropped as the user confirmed); a stop (a destroyed window is one, taken as SIGHUP) keeps the edit in a recovery copy that its one line
// names, whole however long its path, and that opens whole, with `--project`
// too, never over the saved project. Every road
// writes app-state.json, and none crashes on its way out.
//
// Each road runs on a thread of its own, each session with its own X server
// and home (support/WindowedSession.h); every step waits for the program's
// own line, never for time.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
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

enum class Road { ctrl_q, close_button, hangup, display_lost, main_window_destroyed, second_window_destroyed };

struct RoadRow {
    Road        road;
    const char* name;
    bool        request;   // a request to quit (else a stop)
    const char* stop_name; // what the stop's line calls it
    size_t      resource_path_length = 0; // the resource folder's path padded to so many characters; 0: short
};

const RoadRow road_rows[] = {
    {Road::ctrl_q, "CTRL+q", true, ""},
    {Road::close_button, "the close button", true, ""},
    {Road::hangup, "SIGHUP", false, "SIGHUP"},
    {Road::display_lost, "the display lost", false, "the display was lost"},
    {Road::main_window_destroyed, "the main window destroyed", false, "a window was destroyed by another program"},
    {Road::second_window_destroyed, "the second window destroyed", false,
     "a window was destroyed by another program"},
    // a path longer than a log line quotes of a name: the user types it whole
    {Road::hangup, "SIGHUP, a resource path of 190 characters", false, "SIGHUP", 190},
};

const std::string quit_warning = "UNSAVED CHANGES: CTRL+q OR THE CLOSE BUTTON AGAIN TO QUIT ( WITHIN 4 SECONDS )";

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// the line of `text` that holds `part`, or ""
std::string line_with(const std::string& text, const std::string& part) {
    const size_t at = text.find(part);
    if (at == std::string::npos) return "";
    const size_t start = text.rfind('\n', at);
    const size_t begin = start == std::string::npos ? 0 : start + 1;
    return text.substr(begin, text.find('\n', at) - begin);
}

int generator_count(const fs::path& project_json) {
    const auto saved = velumo::loadJSONObject(project_json.string());
    if (saved == nullptr || saved->getJSONArray("generators") == nullptr) return -1;
    return saved->getJSONArray("generators")->size();
}

// The resource folder in `home`: "res", or a name that pads its path to `length` characters.
fs::path resource_folder_in(const fs::path& home, size_t length) {
    const std::string path = (home / "res").string();
    if (length <= path.size()) return path;
    return path + std::string(length - path.size(), 'r');
}

class RoadSession {
public:
    velumo_test::TempDir         home;
    fs::path                     resources;
    fs::path                     project = home / "song.tarnwick";
    velumo_test::WindowedSession session{home.path()};
    std::string                  saved_project;

    explicit RoadSession(size_t resource_path_length = 0)
        : resources(resource_folder_in(home.path(), resource_path_length)) {
        fs::create_directories(resources);
        fs::create_directories(project);
        velumo_test::write_file(resources / "app-state.json", R"({"show_info": false, "show_ops": false})");
        velumo_test::write_file(project / "project.json",
                                R"({"version": 4, "id_counter": 1, "comments": [], "listeners": [],
                                    "manipulators": [], "transporters": [], "generators": [],
                                    "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})");
        saved_project = velumo_test::read_file(project / "project.json");
    }

    bool start(Road road) {
        if (!session.start_display()) return false;
        std::vector<std::string> command = {TARNWICK_PROGRAM, "--resource-path", resources.string(),
                                            "--window-size=640x360", "--fps", "20", "--project", project.string()};
        if (road == Road::second_window_destroyed) command.push_back("--second-window");
        if (!session.launch(command, {"SDL_AUDIODRIVER=dummy"}) || !session.take_window("640x360", 450, 100))
            return false;
        // without a window manager the main window, mapped first, lies
        // lowest and is found first; its size tells it from the second one
        const std::optional<std::string> size = session.xdotool({"getwindowgeometry", "--shell", session.window()});
        return size.has_value() && size->find("WIDTH=640\n") != std::string::npos;
    }

    // The visible window other than the taken one (xdotool's search ignores
    // case: the second window is "tarnwick", the main one "Tarnwick").
    std::string second_window() { return session.other_window("^tarnwick$"); }

    // Another X client destroys the window (XDestroyWindow), as
    // `xdotool windowclose` does; the display lives on.
    void destroy(const std::string& window) {
        ASSERT_FALSE(window.empty()) << "no such window\n" << log();
        EXPECT_TRUE(session.xdotool({"windowclose", window}).has_value());
    }

    std::string log() const { return session.log(); }

    void take(Road road) {
        switch (road) {
        case Road::ctrl_q: EXPECT_TRUE(session.press("ctrl+q")); break;
        case Road::close_button: EXPECT_TRUE(session.request_close()); break;
        case Road::hangup: session.signal(SIGHUP); break;
        case Road::display_lost: session.end_display(); break;
        case Road::main_window_destroyed: destroy(session.window()); break;
        case Road::second_window_destroyed: destroy(second_window()); break;
        }
    }

    // After a request that only warned: later keys are still answered (two
    // CTRL+i, which leave the INFO overlay as it was).
    void expect_still_running() {
        const std::string answer  = "VELUMO.CONSOLE : INFO o";
        const size_t      answers = occurrences(log(), answer);
        for (size_t n = 1; n <= 2; ++n) {
            EXPECT_TRUE(session.press("ctrl+i"));
            EXPECT_TRUE(session.wait_for_log(answer, answers + n)) << "the request ended the program\n" << log();
        }
    }

    // The second request, as a user makes it once the warning is read
    // (ConfirmLeaving.h); the window may be gone once the program is on its way out.
    std::optional<velumo_test::Ending> confirm(Road road) {
        return confirm_until_it_ends(session, [&] {
            if (road == Road::ctrl_q) {
                session.press("ctrl+q");
            } else {
                session.request_close();
            }
        });
    }
};

// The recovery copy the stop's line names, after checking the line's form.
fs::path recovery_copy(const std::string& line, const std::string& stop_name, const fs::path& resources) {
    const std::string start = "stopped ( " + stop_name + " ): the unsaved edits are kept in '";
    const std::string end   = "' ( open it with --project )";
    EXPECT_NE(line.find(start), std::string::npos) << line;
    if (line.find(start) == std::string::npos || line.size() < start.size() + end.size()) return {};
    EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
    const size_t   from = line.find(start) + start.size();
    const fs::path copy = line.substr(from, line.size() - end.size() - from);
    EXPECT_EQ(copy.parent_path(), resources / "recovered");
    return copy;
}

// The program opens the copy and renders it: a project whole enough to
// work with; and `--project` opens it, as the line says.
void expect_opens_whole(const fs::path& copy, const fs::path& resources) {
    velumo_test::TempDir render_home;
    const fs::path       wav = render_home / "copy.wav";
    const ProgramRun     run = run_program({"--render-offline", copy.string(), "--seconds", "0.1", "--out", wav.string(),
                                            "--resource-path", resources.string()},
                                           render_home.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(wav)) << run.out << run.err;
    const ProgramRun opened = run_program(
        {"--quit-after-frames", "1", "--resource-path", resources.string(), "--project", copy.string()},
        render_home.path());
    EXPECT_EQ(opened.status, 0) << opened.out << opened.err;
    EXPECT_NE(opened.out.find("VELUMO.CONSOLE : opened project '"), std::string::npos) << opened.out << opened.err;
}

void take_the_road(const RoadRow& row, bool unsaved) {
    RoadSession s(row.resource_path_length);
    ASSERT_TRUE(s.start(row.road)) << s.session.display_log() << s.log();
    if (unsaved) {
        EXPECT_TRUE(s.session.press("g"));
        EXPECT_TRUE(s.session.press("1"));
        ASSERT_TRUE(s.session.wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[")) << s.log();
    }
    s.take(row.road);
    std::optional<velumo_test::Ending> ending;
    if (row.request && unsaved) {
        EXPECT_TRUE(s.session.wait_for_log(quit_warning)) << "the request did not ask\n" << s.log();
        s.expect_still_running();
        ending = s.confirm(row.road);
    } else {
        ending = s.session.wait_end();
    }
    ASSERT_TRUE(ending.has_value()) << "still running\n" << s.log();
    const std::string all = s.log();
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << "\n" << all;
    EXPECT_EQ(ending->status, row.request ? 0 : 128 + SIGHUP) << all;
    for (const char* crash : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "XIO:",
                              "X connection", "X Error"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;

    const fs::path recovered = s.resources / "recovered";
    if (row.request) {
        EXPECT_EQ(all.find("stopped ("), std::string::npos) << all;
        EXPECT_FALSE(fs::exists(recovered)) << "a request the user confirmed keeps no copy";
    } else {
        EXPECT_EQ(occurrences(all, "stopped ("), 1u) << "one line tells of the stop\n" << all;
        const std::string line = line_with(all, "stopped ( ");
        if (!unsaved) {
            EXPECT_NE(line.find(std::string("stopped ( ") + row.stop_name + " ): nothing was unsaved"),
                      std::string::npos)
                << line;
            EXPECT_FALSE(fs::exists(recovered));
        } else {
            const fs::path copy = recovery_copy(line, row.stop_name, s.resources);
            EXPECT_EQ(generator_count(copy / "project.json"), 1) << "the copy lacks the edit";
            if (!copy.empty()) expect_opens_whole(copy, s.resources);
        }
    }
    EXPECT_EQ(velumo_test::read_file(s.project / "project.json"), s.saved_project) << "the saved project was written";
    const auto state = velumo::loadJSONObject((s.resources / "app-state.json").string());
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->hasKey("grid")) << "app-state.json was not written";
    EXPECT_FALSE(state->getBoolean("show_info")) << "app-state.json lost what it held";
}

} // namespace

TEST(EveryRoadOut, KeepsUnsavedEditsAndWritesTheStateWithoutACrash) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    std::vector<std::thread> roads;
    for (const RoadRow& row : road_rows) {
        roads.emplace_back([&row] {
            for (const bool unsaved : {false, true}) {
                SCOPED_TRACE(std::string(row.name) + (unsaved ? ", an unsaved edit" : ", nothing unsaved"));
                take_the_road(row, unsaved);
            }
        });
    }
    for (std::thread& road : roads) road.join();
}

// The main window destroyed by another program as soon as it exists, before
// its first show has returned (found as `xdotool search` finds it): SDL's
// show would wait for its map for ever, with every stop unheard. The run ends
// at once as a stop with nothing to keep yet: one line, SIGHUP's status,
// app-state.json written, the project untouched.
TEST(EveryRoadOut, TheMainWindowDestroyedBeforeItIsShownEndsTheStartUp) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    RoadSession s;
    ASSERT_TRUE(s.session.start_display()) << s.session.display_log();
    ASSERT_TRUE(s.session.launch({TARNWICK_PROGRAM, "--resource-path", s.resources.string(), "--window-size=640x360",
                                  "--fps", "20", "--project", s.project.string()},
                                 {"SDL_AUDIODRIVER=dummy"}));
    std::string window;
    ASSERT_TRUE(s.session.wait_for(
        "the main window's making",
        [&] {
            const std::optional<std::string> ids = s.session.xdotool({"search", "--name", "^Tarnwick$"});
            if (!ids.has_value() || ids->empty()) return false;
            window = ids->substr(0, ids->find('\n'));
            return true;
        },
        2ms))
        << s.log();
    s.destroy(window);

    const std::optional<velumo_test::Ending> ending = s.session.wait_end();
    ASSERT_TRUE(ending.has_value()) << "still running\n" << s.log();
    const std::string all = s.log();
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << "\n" << all;
    EXPECT_EQ(ending->status, 128 + SIGHUP) << all;
    for (const char* crash : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "XIO:",
                              "X connection", "X Error"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
    EXPECT_EQ(occurrences(all, "stopped ("), 1u) << "one line tells of the stop\n" << all;
    EXPECT_EQ(occurrences(all, "stopped ( a window was destroyed by another program ): nothing was unsaved"), 1u)
        << all;
    EXPECT_FALSE(fs::exists(s.resources / "recovered"));
    EXPECT_EQ(velumo_test::read_file(s.project / "project.json"), s.saved_project) << "the saved project was written";
    const auto state = velumo::loadJSONObject((s.resources / "app-state.json").string());
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->hasKey("grid")) << "app-state.json was not written";
}
