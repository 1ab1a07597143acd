// Every road out of the windowed program on a desktop: the program's own X
// server with a reparenting window manager on it (openbox), driven as a user
// and the other programs of a desktop drive it. The roads: another program
// destroying the main window or the mirror window (`xdotool windowclose`),
// the program's client killed (`xdotool windowkill`, as `xkill` or a window
// manager's force-quit does), the display lost (the X server killed), SIGHUP
// and SIGTERM. Each is taken idle, right after the first edit (the title's
// ` *` is being set), and during a CTRL+r reload of a library of two
// 10-minute samples, after an edit.
//
// Every road ends the run: one line names its stop and says nothing was
// unsaved or where the edit is kept, the copy holds the edit, the status is
// the stop's (SIGHUP's 129 for the roads that come from the display), and no
// crash or X error is printed. During the reload the road ends it at its
// next look at the stop: the program reads less than one of the samples
// after it (judged by what it read, not by time). The time from the road to
// the end is printed for each row.
//
// Each row is a case of its own (CTest runs them side by side), each session
// with its own X server, window manager and home (support/WindowedSession.h).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

enum class Road { main_window_destroyed, mirror_window_destroyed, client_killed, display_lost, hangup, terminated };
enum class Phase { idle, first_edit, reload };

struct RoadRow {
    Road        road;
    const char* name;
    const char* stop_name; // what the stop's line calls it
    int         status;
};

const RoadRow road_rows[] = {
    {Road::main_window_destroyed, "the main window destroyed", "a window was destroyed by another program", 129},
    {Road::mirror_window_destroyed, "the mirror window destroyed", "a window was destroyed by another program", 129},
    {Road::client_killed, "the client killed", "the display was lost", 129},
    {Road::display_lost, "the display lost", "the display was lost", 129},
    {Road::hangup, "SIGHUP", "SIGHUP", 129},
    {Road::terminated, "SIGTERM", "SIGTERM", 143},
};

const char* phase_name(Phase phase) {
    switch (phase) {
    case Phase::idle: return "idle";
    case Phase::first_edit: return "right after the first edit";
    case Phase::reload: return "during a reload";
    }
    return "";
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string line_with(const std::string& text, const std::string& part) {
    const size_t at = text.find(part);
    if (at == std::string::npos) return "";
    const size_t start = text.rfind('\n', at);
    const size_t begin = start == std::string::npos ? 0 : start + 1;
    return text.substr(begin, text.find('\n', at) - begin);
}

// A field of /proc/<pid>/io ("rchar: "), 0 when it cannot be read.
std::uintmax_t io_bytes(pid_t pid, const std::string& field) {
    std::ifstream     in("/proc/" + std::to_string(pid) + "/io");
    const std::string io((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t      at = io.find(field);
    return at == std::string::npos ? 0 : std::strtoull(io.c_str() + at + field.size(), nullptr, 10);
}

int generator_count(const fs::path& project_json) {
    const auto saved = velumo::loadJSONObject(project_json.string());
    if (saved == nullptr || saved->getJSONArray("generators") == nullptr) return -1;
    return saved->getJSONArray("generators")->size();
}

// Two 10-minute samples for a library.
class LongSamples {
public:
    velumo_test::TempDir folder;
    std::string          why_not;

    LongSamples() {
        for (const char* name : {"long-a.wav", "long-b.wav"}) {
            velumo_test::ChildSetup setup;
            setup.search_path = true;
            setup.stdout_file = folder / "sox.out";
            setup.stderr_file = folder / "sox.err";
            const pid_t sox   = velumo_test::spawn_child(
                {"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", (folder / name).string(), "synth", "600", "sine",
                 "220"},
                velumo_test::environment_with({}), setup);
            const std::optional<velumo_test::Ending> ending =
                sox == 0 ? std::nullopt : velumo_test::wait_ending(sox, velumo_test::last_resort_wait);
            if (!ending || !ending->exited || ending->status != 0) {
                why_not = "sox could not make a 10-minute sample: " + velumo_test::read_file(folder / "sox.err");
                return;
            }
        }
    }

    std::uintmax_t size() const { return fs::file_size(folder / "long-a.wav"); }
};

class DesktopSession {
public:
    velumo_test::TempDir         home;
    fs::path                     resources = home / "res";
    fs::path                     project   = home / "song.tarnwick";
    velumo_test::WindowedSession session{home.path()};
    pid_t                        window_manager = 0;
    std::string                  saved_project;

    DesktopSession() {
        fs::create_directories(resources / "samples");
        fs::create_directories(project);
        velumo_test::write_file(resources / "app-state.json", R"({"show_info": false, "show_ops": false})");
        velumo_test::write_file(project / "project.json",
                                R"({"version": 4, "id_counter": 1, "comments": [], "listeners": [],
                                    "manipulators": [], "transporters": [], "generators": [],
                                    "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})");
        saved_project = velumo_test::read_file(project / "project.json");
    }

    ~DesktopSession() {
        if (window_manager > 0) {
            ::kill(window_manager, SIGKILL);
            velumo_test::wait_ending(window_manager, 30s);
        }
    }

    DesktopSession(const DesktopSession&)            = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // The X server and openbox on it, once it announces itself on the root
    // window; with `applications`, openbox's per-application rules, on two
    // desktops.
    testing::AssertionResult start_desktop(const std::string& applications = "") {
        if (!session.start_display()) return testing::AssertionFailure() << "no X server\n" << session.display_log();
        std::vector<std::string> command = {"openbox"};
        if (!applications.empty()) {
            velumo_test::write_file(home / "rc.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <desktops><number>2</number></desktops>
  <applications>)" + applications + R"(</applications>
</openbox_config>
)");
            command = {"openbox", "--config-file", (home / "rc.xml").string()};
        }
        velumo_test::ChildSetup setup;
        setup.search_path = true;
        setup.stdout_file = home / "openbox.out";
        setup.stderr_file = home / "openbox.err";
        window_manager    = velumo_test::spawn_child(command,
                                                     velumo_test::environment_with({"DISPLAY=" + session.display()}), setup);
        if (window_manager == 0) return testing::AssertionFailure() << "openbox did not start";
        testing::AssertionResult managed = velumo_test::wait_for_state(
            window_manager, "openbox to manage the display",
            [&] {
                const std::optional<std::string> root = session.run_client({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
                return root && root->find("window id") != std::string::npos;
            },
            100ms);
        if (!managed) return managed << "\n" << velumo_test::read_file(home / "openbox.err");
        return testing::AssertionSuccess();
    }

    bool launch(bool second_window = false) {
        std::vector<std::string> command = {TARNWICK_PROGRAM, "--resource-path", resources.string(),
                                            "--window-size=640x360", "--fps", "20", "--project", project.string()};
        if (second_window) command.push_back("--second-window");
        return session.launch(command, {"SDL_AUDIODRIVER=dummy"});
    }

    // The desktop, the program on it, its main window taken.
    testing::AssertionResult start(bool second_window = false) {
        if (testing::AssertionResult desktop = start_desktop(); !desktop) return desktop;
        if (!launch(second_window)) return testing::AssertionFailure() << "the program did not start";
        return session.take_window("640x360", 300, 200, "^tarnwick - song");
    }

    // The program's main window as openbox has taken it (given a desktop),
    // shown or not; "" until then.
    std::string placed_window() {
        const std::optional<std::string> found = session.xdotool({"search", "--name", "^tarnwick"});
        if (!found || found->empty()) return "";
        const std::string window = found->substr(0, found->find('\n'));
        const std::optional<std::string> desktop = session.run_client({"xprop", "-id", window, "_NET_WM_DESKTOP"});
        return desktop && desktop->find(" = ") != std::string::npos ? window : "";
    }

    // The mirror window: the visible one named only "tarnwick".
    std::string mirror_window() { return session.other_window("^tarnwick$"); }

    // The main window as the window manager has it: in the hidden
    // (minimized) state, and mapped. Whatever made them so reaches the
    // program before anything sent after they were read. Nothing when the
    // state could not be read.
    struct OnTheDesktop {
        bool hidden = false;
        bool mapped = false;
    };
    std::optional<OnTheDesktop> on_the_desktop() {
        const std::optional<std::string> state = session.run_client({"xprop", "-id", session.window(), "_NET_WM_STATE"});
        if (!state) return std::nullopt;
        OnTheDesktop found;
        found.hidden = state->find("_NET_WM_STATE_HIDDEN") != std::string::npos;
        // (xdotool fails when it finds none)
        std::istringstream mapped(
            session.xdotool({"search", "--onlyvisible", "--name", "^tarnwick - song"}).value_or(""));
        for (std::string id; std::getline(mapped, id);) found.mapped = found.mapped || id == session.window();
        return found;
    }
    bool minimized() {
        const std::optional<OnTheDesktop> now = on_the_desktop();
        return now && now->hidden && !now->mapped;
    }
    bool restored() {
        const std::optional<OnTheDesktop> now = on_the_desktop();
        return now && !now->hidden && now->mapped;
    }

    testing::AssertionResult edit() {
        if (!session.press("g") || !session.press("1")) return testing::AssertionFailure() << "xdotool failed";
        return session.wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[");
    }

    // CTRL+r with both samples in the library, until the reload reads the first.
    testing::AssertionResult start_reload(const LongSamples& samples) {
        fs::create_symlink(samples.folder / "long-a.wav", resources / "samples" / "a.wav");
        fs::create_symlink(samples.folder / "long-b.wav", resources / "samples" / "b.wav");
        const size_t loaded = occurrences(session.log(), "loading sample: ");
        if (!session.press("ctrl+r")) return testing::AssertionFailure() << "xdotool failed";
        return session.wait_for("the reload's first 'loading sample: ' line",
                                [&] { return occurrences(session.log(), "loading sample: ") > loaded; }, 5ms);
    }

    void take(Road road, const std::string& mirror) {
        switch (road) {
        case Road::main_window_destroyed:
            EXPECT_TRUE(session.xdotool({"windowclose", session.window()}).has_value());
            break;
        case Road::mirror_window_destroyed: EXPECT_TRUE(session.xdotool({"windowclose", mirror}).has_value()); break;
        case Road::client_killed: EXPECT_TRUE(session.xdotool({"windowkill", session.window()}).has_value()); break;
        case Road::display_lost: session.end_display(); break;
        case Road::hangup: session.signal(SIGHUP); break;
        case Road::terminated: session.signal(SIGTERM); break;
        }
    }
};

struct RoadCase {
    RoadRow row;
    Phase   phase;
};

void PrintTo(const RoadCase& c, std::ostream* out) { *out << c.row.name << ", " << phase_name(c.phase); }

std::vector<RoadCase> road_cases() {
    std::vector<RoadCase> cases;
    for (const RoadRow& row : road_rows)
        for (const Phase phase : {Phase::idle, Phase::first_edit, Phase::reload}) cases.push_back({row, phase});
    return cases;
}

std::string case_name(const testing::TestParamInfo<RoadCase>& info) {
    std::string name = std::string(info.param.row.name) + " " + phase_name(info.param.phase);
    for (char& ch : name)
        if (ch == ' ' || ch == '+') ch = '_';
    return name;
}

class UnderAWindowManager : public testing::TestWithParam<RoadCase> {};

} // namespace

TEST_P(UnderAWindowManager, EndsTheRunAndKeepsTheWork) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    if (!velumo_test::on_path("openbox")) GTEST_SKIP() << "openbox is not installed: no window manager";
    const RoadRow& row   = GetParam().row;
    const Phase    phase = GetParam().phase;
    std::optional<LongSamples> samples;
    if (phase == Phase::reload) {
        if (!velumo_test::on_path("sox")) GTEST_SKIP() << "sox is not installed: no long samples to reload";
        samples.emplace();
        ASSERT_TRUE(samples->why_not.empty()) << samples->why_not;
    }
    DesktopSession s;
    ASSERT_TRUE(s.start(row.road == Road::mirror_window_destroyed)) << s.session.log();
    const std::string mirror = row.road == Road::mirror_window_destroyed ? s.mirror_window() : "";
    if (phase != Phase::idle) {
        ASSERT_TRUE(s.edit()) << s.session.log();
    }
    if (phase == Phase::reload) {
        ASSERT_TRUE(s.start_reload(*samples)) << s.session.log();
    }

    const pid_t             pid   = s.session.program();
    const Clock::time_point taken = Clock::now();
    s.take(row.road, mirror);
    // counted once the road is taken: until the client that takes it (xdotool)
    // has done so, which on a loaded machine takes a while, the reload reads on
    const std::uintmax_t read_before = io_bytes(pid, "rchar: ");
    ASSERT_TRUE(velumo_test::wait_for_end(pid, row.name)) << s.session.log();
    const double         seconds = std::chrono::duration<double>(Clock::now() - taken).count();
    const std::uintmax_t read    = io_bytes(pid, "rchar: ") - read_before;
    std::printf("%s, %s: ended %.2f s after the road\n", row.name, phase_name(phase), seconds);

    const std::optional<velumo_test::Ending> ending = s.session.wait_end();
    ASSERT_TRUE(ending.has_value()) << s.session.log();
    const std::string all = s.session.log();
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << "\n" << all;
    EXPECT_EQ(ending->status, row.status) << all;
    for (const char* crash : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "XIO:",
                              "X connection", "X Error"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
    if (phase == Phase::reload) {
        EXPECT_LT(read, samples->size()) << "the reload read on after the road";
        EXPECT_EQ(occurrences(all, "RELOAD SAMPLES"), 0u) << "a reload cut short took samples away\n" << all;
    }

    EXPECT_EQ(occurrences(all, "stopped ("), 1u) << "one line tells of the stop\n" << all;
    const std::string line = line_with(all, "stopped ( ");
    const fs::path    recovered = s.resources / "recovered";
    if (phase == Phase::idle) {
        EXPECT_NE(line.find(std::string("stopped ( ") + row.stop_name + " ): nothing was unsaved"), std::string::npos)
            << line;
        EXPECT_FALSE(fs::exists(recovered));
    } else {
        const std::string start = std::string("stopped ( ") + row.stop_name + " ): the unsaved edits are kept in '";
        const std::string end   = "' ( open it with --project )";
        ASSERT_NE(line.find(start), std::string::npos) << all;
        const size_t   from = line.find(start) + start.size();
        const fs::path copy = line.substr(from, line.rfind(end) - from);
        EXPECT_EQ(copy.parent_path(), recovered);
        EXPECT_EQ(generator_count(copy / "project.json"), 1) << "the copy lacks the edit";
    }
    EXPECT_EQ(velumo_test::read_file(s.project / "project.json"), s.saved_project) << "the saved project was written";
    const auto state = velumo::loadJSONObject((s.resources / "app-state.json").string());
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->hasKey("grid")) << "app-state.json was not written";
}

INSTANTIATE_TEST_SUITE_P(Roads, UnderAWindowManager, testing::ValuesIn(road_cases()), case_name);

// An ordinary rule of the window manager opens the program iconified or on
// another desktop: openbox then leaves its window unmapped until the user
// shows it. The program's show waits for the map for a bounded time only,
// hearing the stops meanwhile, and the start-up goes on. SIGTERM ends the
// run as openbox takes the window (while the show waits) and once the
// program runs, unseen.
enum class Moment { as_it_is_placed, once_running };

struct RuleCase {
    const char* name;
    const char* applications; // openbox's per-application rules
    Moment      moment;
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

const RuleCase rule_cases[] = {
    {"on_another_desktop_as_it_is_placed", R"(<application class="*"><desktop>2</desktop></application>)",
     Moment::as_it_is_placed},
    {"on_another_desktop_once_running", R"(<application class="*"><desktop>2</desktop></application>)",
     Moment::once_running},
    {"iconified_as_it_is_placed", R"(<application class="*"><iconic>yes</iconic></application>)",
     Moment::as_it_is_placed},
    {"iconified_once_running", R"(<application class="*"><iconic>yes</iconic></application>)", Moment::once_running},
};

class UnderAWindowManagerRule : public testing::TestWithParam<RuleCase> {};

TEST_P(UnderAWindowManagerRule, ARunItsWindowManagerKeepsUnmappedEndsOnSIGTERM) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    if (!velumo_test::on_path("openbox")) GTEST_SKIP() << "openbox is not installed: no window manager";
    DesktopSession s;
    ASSERT_TRUE(s.start_desktop(GetParam().applications));
    ASSERT_TRUE(s.launch()) << "the program did not start";
    std::string window;
    ASSERT_TRUE(s.session.wait_for("openbox to take the main window",
                                   [&] { return !(window = s.placed_window()).empty(); }))
        << s.session.log();
    if (GetParam().moment == Moment::once_running) {
        ASSERT_TRUE(s.session.wait_for_log("scene canvas: 640x360")) << s.session.log();
        EXPECT_TRUE(s.session.xdotool({"search", "--onlyvisible", "--name", "^tarnwick"}).value_or("").empty())
            << "the window shows: the rule did not hold it back";
    }

    const pid_t pid = s.session.program();
    s.session.signal(SIGTERM);
    ASSERT_TRUE(velumo_test::wait_for_end(pid, "SIGTERM")) << s.session.log();
    const std::optional<velumo_test::Ending> ending = s.session.wait_end();
    ASSERT_TRUE(ending.has_value()) << s.session.log();
    const std::string all = s.session.log();
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << "\n" << all;
    EXPECT_EQ(ending->status, 143) << all;
    for (const char* crash : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "XIO:",
                              "X connection", "X Error"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
    EXPECT_EQ(velumo_test::read_file(s.project / "project.json"), s.saved_project) << "the saved project was written";
}

INSTANTIATE_TEST_SUITE_P(Rules, UnderAWindowManagerRule, testing::ValuesIn(rule_cases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });
