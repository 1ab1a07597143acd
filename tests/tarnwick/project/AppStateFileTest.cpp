// app-state.json and the resource folder: the file read (missing, clamped,
// broken, hostile), written (exact text, atomically, broken file set aside),
// and the folder chosen from the environment and prepared.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "support/WriteFaults.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/AppStateFile.h"
#include "tarnwick/project/ResourceFolder.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"
#include "velumo/core/PathUtils.h"

using namespace tarnwick;
namespace fs = std::filesystem;
using velumo_test::read_file;
using velumo_test::write_file;

namespace {

// Matches any part of a line, so a check need not know what else the logger puts on it.
bool any_line_contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// a resource folder of its own and the app state, settings and overlays as at start
class AppStateFileTest : public ::testing::Test {
protected:
    // restore() empties resource_folder, so it has to run before the folder is set; the other way
    // round the tests would have no folder of their own.
    void SetUp() override {
        restore();
        resource_folder = dir.path().string();
    }
    // The state is global to the process and outlives the fixture, so it is put back here too, or
    // tests that run later would inherit it.
    void TearDown() override { restore(); }
    static void restore() {
        reset_app_state();
        resource_folder.clear();
        global_settings() = TarnwickGlobalSettings{};
        show_info         = true;
        show_ops          = true;
    }
    // Built from the temporary folder and not from resource_folder, so the expected path does not
    // depend on the global under test.
    std::string file() const { return (dir.path() / "app-state.json").string(); }

    // gtest builds a new fixture object for each test, so no test finds an app-state.json written
    // by another.
    velumo_test::TempDir dir;
};

// Sets or unsets environment variables for the lifetime of the object.
class ScopedEnvironment {
public:
    // A null value unsets the variable, which is not the same as setting it to "". Call it before
    // the code that reads the environment.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied because the pointer from getenv may go stale once setenv changes
        // that variable; nullopt records that it was not set at all.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Undone from last to first, so a name set twice ends at its first value: with HOME "/a", then
    // set to "/b" and "/c", the saved values are "/a" and "/b", and going backwards restores "/b",
    // then "/a".
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace

// A first run has no file, so its absence must give neither a console line nor a warning, unlike
// the empty file in BrokenFilesGiveDefaultsAndAreKeptAsBad, which counts as unreadable.
TEST_F(AppStateFileTest, MissingFileIsSilentAndLeavesTheDefaults) {
    velumo_test::LogCapture log;
    load_app_state();
    EXPECT_TRUE(log.console().empty());
    EXPECT_TRUE(log.problems().empty());
    EXPECT_FALSE(app_state.osc);
    EXPECT_FALSE(app_state.midi_clock_out);
    EXPECT_EQ(app_state.grid, 32.0f);
    EXPECT_TRUE(app_state.show_info);
    EXPECT_TRUE(app_state.show_ops);
    EXPECT_EQ(osc_listen_host(), "127.0.0.1");
}

// Numbers out of range are clamped without a warning, while a value of the wrong type warns:
// "wide" leaves the grid at its low limit 1, not at the default 32. Clamping has to come before
// narrowing: 4294967297 is 2^32 + 1 and would wrap to port 1 in 32 bits, yet 65535 is expected,
// and 1e300 does not fit a float but gives 1000. Unknown keys are skipped, nested ones too.
TEST_F(AppStateFileTest, ValuesAreReadAndClamped) {
    struct Case {
        const char*                      json;
        std::function<bool(const AppState&)> holds;
        // True where reading a value should log a problem although the file as a whole still
        // loads.
        bool                             getter_warns;
    } cases[] = {
        {R"({"grid": 5000})", [](const AppState& s) { return s.grid == 1000.0f; }, false},
        {R"({"grid": 0})", [](const AppState& s) { return s.grid == 1.0f; }, false},
        {R"({"grid": "wide"})", [](const AppState& s) { return s.grid == 1.0f; }, true},
        {R"({"grid": 1e300})", [](const AppState& s) { return s.grid == 1000.0f; }, false},
        {R"({"osc_port": 0})", [](const AppState& s) { return s.osc_port == 1; }, false},
        {R"({"osc_port": 99999})", [](const AppState& s) { return s.osc_port == 65535; }, false},
        {R"({"osc_port": 4294967297})", [](const AppState& s) { return s.osc_port == 65535; }, false},
        {R"({"osc_port": -5})", [](const AppState& s) { return s.osc_port == 1; }, false},
        {R"({"midi_offset": -300})", [](const AppState& s) { return s.midi_offset == -100.0f; }, false},
        {R"({"midi_offset": 12.25})", [](const AppState& s) { return s.midi_offset == 12.25f; }, false},
        {R"({"snap": 1})", [](const AppState& s) { return !s.snap; }, true},
        {R"({"midi_port": "Synth \u00e9", "midi_clock_out": true})",
         [](const AppState& s) { return s.midi_port == "Synth \xc3\xa9" && s.midi_clock_out; }, false},
        {R"({"midi_port": " \t ", "midi_clock_out": true})",
         [](const AppState& s) { return s.midi_port.empty() && s.midi_clock_out; }, true},
        {R"({"osc_host": "localhost"})", [](const AppState& s) { return s.osc_host == "localhost"; }, false},
        {R"({"osc_host": "127.0.0.5"})", [](const AppState& s) { return s.osc_host == "127.0.0.5"; }, false},
        {R"({"osc": true, "unknown": [1, 2, {"deep": null}]})",
         [](const AppState& s) { return s.osc && s.osc_port == 7000 && s.osc_host == "127.0.0.1" && s.grid == 32.0f; },
         false},
    };
    for (const Case& c : cases) {
        // Without the reset a case could pass on a value left by the one before it.
        reset_app_state();
        write_file(file(), c.json);
        velumo_test::LogCapture log;
        load_app_state();
        EXPECT_TRUE(c.holds(app_state)) << c.json;
        // One console line per load, even when a value warned: problems are collected apart from
        // the console lines.
        EXPECT_EQ(log.console().size(), 1u) << c.json;
        EXPECT_TRUE(any_line_contains(log.console(), "loaded app state from '" + file() + "'")) << c.json;
        // Compared as equal, so an unexpected warning fails the case just as a missing one does.
        EXPECT_EQ(!log.problems().empty(), c.getter_warns) << c.json;
    }
}

TEST_F(AppStateFileTest, ARememberedHostOpenToTheNetworkIsRefused) {
    write_file(file(), R"({"osc": true, "osc_host": "0.0.0.0"})");
    velumo_test::LogCapture log;
    load_app_state();
    EXPECT_EQ(app_state.osc_host, "127.0.0.1");
    EXPECT_EQ(osc_listen_host(), "127.0.0.1");
    EXPECT_TRUE(log.contains("ignoring the remembered OSC host '0.0.0.0'"));
}

// The receiver listens on IPv4 only: a remembered "::1" would leave every
// later run without OSC, so it is dropped on load (and so never saved again).
TEST_F(AppStateFileTest, ARememberedHostTheReceiverCannotBindIsRefused) {
    write_file(file(), R"({"osc": true, "osc_host": "::1"})");
    velumo_test::LogCapture log;
    load_app_state();
    EXPECT_EQ(app_state.osc_host, "127.0.0.1");
    EXPECT_TRUE(log.contains("ignoring the remembered OSC host '::1': it cannot be listened on"));
}

// All of 127.x.x.x counts as loopback, and names match in any letter case. "::1" passes here
// although loading refuses it: being loopback and being usable by the receiver are separate
// questions.
TEST_F(AppStateFileTest, LoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.255.0.9", "::1", "localhost", "LocalHost"})
        EXPECT_TRUE(is_loopback_host(host)) << host;
    for (const char* host : {"0.0.0.0", "192.168.1.2", "::", "128.0.0.1", "127.0.0.1.evil", "localhost.", "", "127"})
        EXPECT_FALSE(is_loopback_host(host)) << host;
}

TEST_F(AppStateFileTest, WrittenFileHasTheElevenKeysInOrder) {
    // Snap and grid are set in the live settings, not in app_state, because the save takes them
    // from there.
    global_settings().snap = false;
    global_settings().grid = 48.5f;
    show_ops               = false;
    app_state.show_ops     = true; // refreshed from the live switch
    app_state.fullscreen     = true;
    app_state.midi_clock_out = true;
    app_state.midi_port      = "Synth 1";
    app_state.midi_offset    = -12.5f;
    app_state.osc            = true;
    app_state.osc_port       = 9000;
    app_state.osc_host       = "::1";
    velumo_test::LogCapture log;
    ASSERT_TRUE(save_app_state());
    EXPECT_TRUE(log.problems().empty());
    // The whole text is compared, so a change in key order, spacing or number format fails here
    // and needs the data file changed with it.
    EXPECT_EQ(read_file(file()), read_file(velumo_test::source_dir() / "tests/data/tarnwick/app-state-written.json"));
}

TEST_F(AppStateFileTest, WhatIsWrittenReadsBackEqual) {
    // The grid goes in through the live settings and comes back in app_state, which covers both
    // the refresh on saving and the load.
    global_settings().grid   = 17.0f;
    show_info                = false;
    app_state.midi_offset    = 99.5f;
    app_state.osc_port       = 1;
    app_state.midi_port      = "a \"quoted\" \\ port";
    velumo_test::LogCapture log;
    ASSERT_TRUE(save_app_state());
    // Copied after the save and before the reset, so that the values compared below can come back
    // only from the file.
    const AppState written = app_state;
    reset_app_state();
    load_app_state();
    EXPECT_EQ(app_state.grid, 17.0f);
    EXPECT_FALSE(app_state.show_info);
    EXPECT_EQ(app_state.midi_offset, written.midi_offset);
    EXPECT_EQ(app_state.osc_port, 1);
    EXPECT_EQ(app_state.midi_port, written.midi_port);
    // Nothing unreadable was found, so the save had nothing to set aside.
    EXPECT_FALSE(fs::exists(file() + ".bad"));
}

TEST_F(AppStateFileTest, BrokenFilesGiveDefaultsAndAreKeptAsBad) {
    // Well-formed JSON that is refused for its size alone: the padding by itself is
    // max_app_state_bytes long, so the text around it takes the file over the limit.
    const std::string big = "{\"grid\": 64, \"pad\": \"" + std::string(max_app_state_bytes, 'x') + "\"}";
    // 100000 open brackets would exhaust the stack of a parser that recurses without a depth
    // limit; the load has to give up with the same warning as for other broken text.
    const std::string deep = std::string(100000, '[');
    for (const std::string& text : {std::string("{ not json"), std::string("[1, 2]"), std::string("{\"grid\": 64"),
                                    std::string(""), std::string("\xff\xfe{}"), big, "{\"a\": " + deep}) {
        reset_app_state();
        // The copy from the previous round is removed, so the .bad file read below must come from
        // this one.
        fs::remove(file() + ".bad");
        write_file(file(), text);
        {
            // This capture ends with the block, before the save's own begins, so the count of one
            // warning below is the save's alone.
            velumo_test::LogCapture log;
            load_app_state();
            EXPECT_EQ(app_state.grid, 32.0f);
            EXPECT_TRUE(log.contains("could not read app state from '" + file() + "'. using defaults."));
            EXPECT_TRUE(log.console().empty());
        }
        velumo_test::LogCapture log;
        // Saving after a failed load must not destroy what the user had: the unreadable text ends
        // up under .bad byte for byte, and a fresh file takes its place.
        ASSERT_TRUE(save_app_state());
        EXPECT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains("kept the unreadable app state as '" + file() + ".bad'"));
        EXPECT_EQ(read_file(file() + ".bad"), text);
        reset_app_state();
        load_app_state();
        EXPECT_EQ(app_state.grid, 32.0f); // the new file reads
    }
}

TEST_F(AppStateFileTest, AFolderInPlaceOfTheFileIsNotRead) {
    fs::create_directory(file());
    velumo_test::LogCapture log;
    load_app_state();
    // Checked before the save, whose warning goes into the same log. To the load, a folder under
    // this name is as silent as a missing file.
    EXPECT_TRUE(log.problems().empty());
    EXPECT_FALSE(save_app_state());
    EXPECT_TRUE(log.contains("could not save app state to '" + file() + "'"));
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(AppStateFileTest, AFailedWriteLeavesTheOldFileWhole) {
    const std::string old = R"({"grid": 64})";
    write_file(file(), old);
    ::chmod(file().c_str(), 0644);
    velumo_test::open_folder_to_everyone(dir.path().c_str());
    // Differs from the 64 in the old file, so a write that got through would show in the
    // comparison below.
    global_settings().grid = 8.0f;
    // Root passes permission checks, so the save has to run without it to be refused. The log is
    // captured inside the lambda and both checks are folded into the one bool it returns; an empty
    // result means root could not be dropped, and the test is skipped.
    const auto saved = velumo_test::run_without_root([] {
        velumo_test::LogCapture log;
        return !save_app_state() && log.contains("could not save app state to '");
    });
    if (!saved) GTEST_SKIP() << "cannot drop root here";
    EXPECT_TRUE(*saved); // refused, with the warning
    EXPECT_EQ(read_file(file()), old);
    // The failed save must also clear away any temporary file it made beside the target.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "app-state.json") << "left behind: " << entry.path();
}

// Each step of the save failing in turn: the writer's line names the step,
// and the save's line says the file is written where it is (only the
// folder's sync failed), and that it could not be saved where the old file
// is still there.
TEST_F(AppStateFileTest, AFailedSaveSaysWhatItLeft) {
    const std::string old = R"({"grid": 64})";
    int               written_but_unsynced = 0;
    // Round n makes the n-th step of the save fail. Once n is past the last step nothing fails,
    // failed() is empty, the save must succeed and the loop ends; the limit of 100 stops a save
    // that never gets there.
    for (int step = 1;; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_LT(step, 100);
        // Put back in each round, because a round whose folder sync fails leaves the new file in
        // place.
        write_file(file(), old);
        global_settings().grid = 8.0f;
        velumo_test::LogCapture log;
        bool                    saved = false;
        std::string             failed;
        {
            // Limited to this block, so that the reads, writes and loads of the checks below meet
            // no injected fault.
            velumo_test::WriteFaults faults(step, EIO);
            saved  = save_app_state();
            failed = faults.failed();
        }
        if (failed.empty()) {
            EXPECT_TRUE(saved);
            break;
        }
        EXPECT_FALSE(saved);
        // Turns the failed call into the words its log line must hold. A call not listed gives a
        // text that no line contains, so a new kind of step in the save fails here until it is
        // added.
        const std::string named = failed == "write" || failed == "pwrite" ? "could not write: "
                                  : failed == "fsync"                       ? "could not sync"
                                  : failed == "rename"                      ? "could not rename it into place: "
                                                                            : "(a step this save does not take)";
        const auto problems = log.problems();
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& line) {
            return line.find("Failed to write to file: ") != std::string::npos &&
                   line.find("' :: " + named) != std::string::npos;
        })) << failed << " wants '" << named << "' in " << testing::PrintToString(problems);
        const std::string line = "could not save app state to '" + file() + "'";
        // The file itself decides which message is due: with the old text still there the save was
        // lost, otherwise the new file is already in place and must load whole, with grid 8.
        if (read_file(file()) == old) {
            EXPECT_TRUE(log.contains(line)) << failed;
            EXPECT_FALSE(log.contains("it is written")) << failed;
        } else {
            ++written_but_unsynced;
            reset_app_state();
            load_app_state();
            EXPECT_EQ(app_state.grid, 8.0f) << failed;
            EXPECT_TRUE(log.contains(line + ": it is written, but its folder is not synced, so it may not last a "
                                            "power cut; the previous file is replaced"))
                << failed;
        }
    }
    // Just one step may fail with the new file in place: the folder's sync, which comes after the
    // rename.
    EXPECT_EQ(written_but_unsynced, 1);
}

TEST_F(AppStateFileTest, ResourceFolderFromTheEnvironment) {
    velumo_test::TempDir home;
    const std::string    h = home.path().string();
    fs::create_directories(home.path() / "config");
    // The value holds $HOME unexpanded, as user-dirs files do, so the result h +
    // "/Papers/tarnwick" also shows that it is expanded.
    write_file(home.path() / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    using Text = std::optional<std::string>; // nullopt: unset
    // An empty HOME counts like an unset one: the lookup goes on to USERPROFILE. The config folder
    // "/nonexistent" keeps the user-dirs file of whoever runs the tests from changing the result.
    struct Case {
        const char* name;
        std::string given;
        Text        home, config, userprofile;
        std::string expected;
        bool        warns;
    } cases[] = {
        {"--resource-path wins", "/given", h, std::nullopt, "/up", "/given", false},
        {"documents folder of user-dirs", "", h, h + "/config", std::nullopt, h + "/Papers/tarnwick", false},
        {"HOME without user-dirs", "", h, "/nonexistent", std::nullopt, h + "/Documents/tarnwick", false},
        {"HOME empty, USERPROFILE set", "", "", "/nonexistent", "/profile", "/profile/Documents/tarnwick", false},
        {"neither", "", std::nullopt, "/nonexistent", std::nullopt, velumo::get_base_path(), true},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the real environment is back before the next one saves and
        // changes it.
        ScopedEnvironment env;
        env.set("HOME", c.home ? c.home->c_str() : nullptr);
        env.set("XDG_CONFIG_HOME", c.config ? c.config->c_str() : nullptr);
        env.set("USERPROFILE", c.userprofile ? c.userprofile->c_str() : nullptr);
        // Stands for the command line's choice: a folder already set is kept, and the environment
        // is consulted only when this is empty.
        resource_folder = c.given;
        velumo_test::LogCapture log;
        choose_resource_folder();
        EXPECT_EQ(resource_folder, c.expected) << c.name;
        EXPECT_EQ(log.contains("neither HOME nor USERPROFILE is set. using the sketch folder as resource path."),
                  c.warns)
            << c.name;
    }
}

TEST_F(AppStateFileTest, ARelativeResourceFolderIsTakenFromTheWorkingDirectory) {
    // The ".." is resolved in the text alone, so "some/where/../res" becomes "some/res" under the
    // working directory though none of these folders need exist.
    resource_folder = "some/where/../res";
    make_resource_folder_absolute();
    EXPECT_EQ(resource_folder, (fs::current_path() / "some/res").string());
    resource_folder = "/abs/olute";
    make_resource_folder_absolute();
    EXPECT_EQ(resource_folder, "/abs/olute");
    EXPECT_EQ(resource_path("app-state.json"), "/abs/olute/app-state.json");
    EXPECT_EQ(samples_path(), "/abs/olute/samples");
    EXPECT_EQ(projects_path(), "/abs/olute/projects");
}

TEST_F(AppStateFileTest, ResourceFoldersAreCreatedOnce) {
    // Neither "new" nor "res" exists yet, so the parents have to be made as well. They get no line
    // of their own: the three lines are samples, projects and the resource folder.
    resource_folder = (dir.path() / "new/res").string();
    {
        velumo_test::LogCapture log;
        ensure_resource_folders();
        EXPECT_EQ(log.console().size(), 3u);
        EXPECT_TRUE(any_line_contains(log.console(), "created folder '" + samples_path() + "'"));
        EXPECT_TRUE(any_line_contains(log.console(), "created folder '" + projects_path() + "'"));
        EXPECT_TRUE(any_line_contains(log.console(), "resource folder: " + resource_folder));
        EXPECT_TRUE(log.problems().empty());
    }
    EXPECT_TRUE(fs::is_directory(samples_path()));
    EXPECT_TRUE(fs::is_directory(projects_path()));
    velumo_test::LogCapture again;
    ensure_resource_folders();
    // With both folders there, the line naming the resource folder is the one that remains.
    EXPECT_EQ(again.console().size(), 1u);
}

TEST_F(AppStateFileTest, AFileInTheWayOfAResourceFolderIsAWarning) {
    // A plain file holds the name samples_path() needs. The failure is logged and must not stop
    // the projects folder from being created.
    write_file(dir.path() / "samples", "not a folder");
    velumo_test::LogCapture log;
    ensure_resource_folders();
    EXPECT_TRUE(log.contains("could not create folder '" + samples_path() + "': "));
    EXPECT_TRUE(fs::is_directory(projects_path()));
}
