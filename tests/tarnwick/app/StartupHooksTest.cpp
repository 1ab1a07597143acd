// The arguments and shutdown hooks: help and the two early exits, the
// precedence option > app-state.json > default, the benchmark that reads and
// writes nothing, the order of the shutdown steps, and a start-up and
// shutdown that leave no thread or file handle behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/editor/WindowSizes.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/AudioDeviceSettings.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/engine/MasterEffect.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/AppStateFile.h"
#include "tarnwick/project/ResourceFolder.h"
#include "tarnwick/project/ShippedProjects.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/TestGenerator.h"

using namespace tarnwick;
namespace fs = std::filesystem;
using velumo_test::read_file;
using velumo_test::write_file;

namespace {

using Args = std::vector<std::string>;

// The hooks work on process-wide globals, so each test starts and ends with them restored, and has
// a temporary folder of its own as resource folder. A test that loops over rows calls restore()
// itself before each row, but the folder and the files in it stay from row to row.
class StartupHooksTest : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    // Putting the default seams back matters after a test too: the stubs capture locals of the
    // test body by reference, and those are gone once the body returns. It is static because it
    // touches globals only, not the folder.
    static void restore() {
        reset_startup_globals();
        lifecycle_seams   = default_lifecycle_seams();
        global_settings() = TarnwickGlobalSettings{};
        show_info         = true;
        show_ops          = true;
    }
    // The folder goes at the end, so an option left without its value at the end of args would
    // meet '--resource-path' next. Tests of a missing value build their argument list themselves.
    Args with_folder(Args args) const {
        args.push_back("--resource-path");
        args.push_back(dir.path().string());
        return args;
    }
    std::string state_file() const { return (dir.path() / "app-state.json").string(); }

    velumo_test::TempDir dir;
};

// Counts its own destruction in an int the test owns, so a test can tell that shutdown freed the
// effect exactly once. The int has to outlive the effect, since the destructor writes through the
// reference.
class CountedEffect : public MasterEffect {
public:
    explicit CountedEffect(int& deleted) : deleted_(deleted) {}
    ~CountedEffect() override { ++deleted_; }
    void set_targets(float, float, float) override {}
    void process(float&, float&) override {}

private:
    int& deleted_;
};

// For /proc/self/fd the count includes the handle that the iteration itself holds open. Two counts
// taken the same way both include it, so comparing them still works; a single count means little.
size_t entries_in(const char* folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
    return n;
}

// a project the options take (they refuse one that is not there)
std::string a_test_project() {
    return (velumo_test::source_dir() / "tests" / "data" / "tarnwick-projects" / "tone.tarnwick").string();
}

// The default resource folder under `home` (no user-dirs), the environment
// as it was again afterwards: a refused folder leaves the run there.
class DefaultFolderUnder {
public:
    // Both variables are saved before either is changed. The value is copied into a string because
    // the pointer from getenv may no longer hold after setenv, and an optional tells a variable
    // that was not set from one set to an empty text.
    explicit DefaultFolderUnder(const fs::path& home) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            kept_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    }
    // A variable that was not set before is removed again instead of being left empty, as a
    // program can treat the two differently.
    ~DefaultFolderUnder() {
        for (const auto& [name, value] : kept_) value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    // A copy would put the environment back twice, the second time perhaps over a later change.
    DefaultFolderUnder(const DefaultFolderUnder&)            = delete;
    DefaultFolderUnder& operator=(const DefaultFolderUnder&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> kept_;
};

// A set makes two listings comparable whatever order the directory is read in. It holds paths
// only, so it shows entries added or removed but not changed contents, and links to folders are
// listed without being entered.
std::set<std::string> everything_below(const fs::path& folder) {
    std::set<std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) all.insert(entry.path().string());
    return all;
}

// A state file whose values can be told from the defaults: OSC is off and its port 7000 by
// default, while here it is on at 9000. A test that finds app_state.osc still false therefore
// knows that the file was not taken over.
const char* const remembered = R"({"osc": true, "osc_port": 9000, "osc_host": "127.0.0.2", "midi_clock_out": true,
                                   "midi_port": "Synth", "midi_offset": 5, "fullscreen": true, "grid": 16})";

} // namespace

TEST_F(StartupHooksTest, HelpAnywhereEndsWithStatusZeroAndOnlyTheHelp) {
    // The second row has a bad window size before the help, the third has the help where a theme's
    // name is expected. In both the help still wins, and the bad size must not leave a warning in
    // the log.
    for (const Args& args : {Args{"--help"}, Args{"--window-size=bad", "-h"}, Args{"--theme", "--help"}}) {
        velumo_test::LogCapture log;
        testing::internal::CaptureStdout();
        const auto status = arguments_hook(args);
        const std::string out = testing::internal::GetCapturedStdout();
        // An assertion rather than an expectation, since the next line dereferences the optional,
        // which is undefined when it is empty.
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(out, help_text());
        EXPECT_TRUE(log.problems().empty());
        EXPECT_TRUE(log.console().empty());
    }
}

TEST_F(StartupHooksTest, ListingMidiPortsEndsTheRunAfterTheWarningsBeforeIt) {
    std::vector<std::string> calls;
    lifecycle_seams.list_midi_ports = [&] { calls.push_back("list"); };
    velumo_test::LogCapture log;
    // The bad size before the listing gives the one warning, while '--fullscreen' after it must
    // have no effect: the run ends before the options reach the globals.
    const auto status = arguments_hook(with_folder({"--window-size=5", "--list-midi-ports", "--fullscreen"}));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(calls, std::vector<std::string>{"list"});
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_FALSE(fullscreen_request);
}

TEST_F(StartupHooksTest, OfflineRenderEndsTheRunWithItsStatusAndReadsNoState) {
    write_file(state_file(), remembered);
    bool seen_folder = false;
    // The stub runs inside arguments_hook, so it sees the globals as the real render would. It
    // returns 7 only when the output name and the offline flag have already been set, so the
    // status 7 below shows both that and that the hook hands the render's status on unchanged.
    lifecycle_seams.render_offline = [&] {
        seen_folder = resource_folder == dir.path().string();
        return benchmark.out == "o.wav" && benchmark.offline ? 7 : 0;
    };
    {
        velumo_test::LogCapture quiet;
        const auto status = arguments_hook(with_folder({"--render-offline", "p.tarnwick", "--out", "o.wav"}));
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 7);
        EXPECT_TRUE(seen_folder);
        EXPECT_FALSE(app_state.osc);
        EXPECT_TRUE(quiet.problems().empty());
    }
    // the real render, with no way to open a project yet
    restore();
    velumo_test::LogCapture log;
    // The restore above removed the stub, so the default render runs here. With no way to open the
    // project it fails with status 1, where the stub gave 7.
    const auto without = arguments_hook(with_folder({"--render-offline", "p.tarnwick"}));
    EXPECT_EQ(without, std::optional<int>(1));
    EXPECT_TRUE(log.contains("cannot open 'p.tarnwick' for the offline render"));
    const std::vector<std::string> said = log.console(); // the seams are checked before it renders
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& line) {
        return line.ends_with(" : offline render set-up: all 10 seams connected");
    }));
    EXPECT_FALSE(app_state.osc);
}

// A benchmark or render the options refused (no project, an empty --out or
// --report) ends in the hook with its one error line and status 1: nothing
// renders, no state file is read, no resource folder is made, and the run
// does not go on as a plain start.
TEST_F(StartupHooksTest, ARefusedBenchmarkOrRenderEndsWithItsOneLine) {
    struct Case {
        Args        args;
        std::string line;
    };
    // The first two rows differ in what follows the option: another option is named as such and
    // not taken for a folder, while an empty text is quoted as the value it is. The closing words
    // depend on whether a measurement or a render was asked for.
    const Case cases[] = {
        {{"--benchmark", "--seconds", "5"},
         "'--benchmark' expects a project folder, got the option '--seconds'. nothing is measured."},
        {{"--benchmark", ""}, "'--benchmark' expects a project folder, got ''. nothing is measured."},
        {{"--benchmark", "p.tarnwick", "--report", ""}, "'--report' expects a file, got ''. nothing is measured."},
        {{"--render-offline"}, "'--render-offline' expects a project folder. nothing is rendered."},
        {{"--render-offline", "p.tarnwick", "--out", ""}, "'--out' expects a file, got ''. nothing is rendered."},
        {{"--render-offline", "p.tarnwick", "--report", ""}, "'--report' expects a file, got ''. nothing is rendered."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        restore();
        // Only named, not created: if it exists after the hook, the refused run has made its
        // resource folder.
        const fs::path folder = dir.path() / "never";
        write_file(state_file(), remembered);
        bool rendered                  = false;
        lifecycle_seams.render_offline = [&] {
            rendered = true;
            return 0;
        };
        velumo_test::LogCapture log;
        // The folder comes first here, unlike in with_folder: '--render-offline' alone has to be
        // the very last argument. With the folder behind it the message would speak of getting the
        // option '--resource-path' instead of getting nothing.
        Args                    args{"--resource-path", folder.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(arguments_hook(args), std::optional<int>(1));
        EXPECT_FALSE(rendered);
        EXPECT_EQ(log.problems().size(), 1u);
        ASSERT_EQ(log.errors().size(), 1u);
        // Only the end is compared, from the separator on, because the text before it is the log's
        // own prefix.
        EXPECT_TRUE(log.errors()[0].ends_with(" : " + c.line)) << log.errors()[0];
        EXPECT_FALSE(benchmark.enabled);
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_FALSE(app_state.osc); // the state file was not read
    }
}

// An output over what the run reads is refused with the word of the run that
// was asked for: a benchmark measures, a render renders.
TEST_F(StartupHooksTest, AnOutputOverTheProjectIsRefusedInTheWordsOfItsRun) {
    const fs::path project = dir.path() / "mine.tarnwick";
    // A private copy, as the report is aimed inside the project and a refusal that failed to work
    // would write there.
    fs::copy(a_test_project(), project, fs::copy_options::recursive);
    const std::string report = (project / "r.json").string();
    struct Case {
        const char* option;
        const char* ending;
    } cases[] = {{"--benchmark", ". nothing is measured."}, {"--render-offline", ". nothing is rendered."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        restore();
        bool rendered                  = false;
        lifecycle_seams.render_offline = [&] {
            rendered = true;
            return 0;
        };
        velumo_test::LogCapture log;
        EXPECT_EQ(arguments_hook(with_folder({c.option, project.string(), "--report", report})), std::optional<int>(1));
        EXPECT_FALSE(rendered);
        ASSERT_EQ(log.errors().size(), 1u);
        EXPECT_TRUE(log.errors()[0].ends_with("'--report' '" + report + "' lies inside the project '" +
                                              project.string() + "' (in '" + project.string() +
                                              "'), which the run reads" + c.ending))
            << log.errors()[0];
        // The refusal comes before anything opens the output, so not even an empty report may be
        // left in the project.
        EXPECT_FALSE(fs::exists(report));
    }
}

TEST_F(StartupHooksTest, OptionsRankAboveTheFileAboveTheDefaults) {
    struct Case {
        const char* name;
        bool        with_file;
        Args        args;
        AppState    expected;
        bool        fullscreen;
    };
    // Each expected state is built from another one by changing only what its row's options should
    // change, so a field not named there has to keep the value of the file or the default.
    AppState defaults;
    AppState from_file      = defaults;
    from_file.osc            = true;
    from_file.osc_port       = 9000;
    from_file.osc_host       = "127.0.0.2";
    from_file.midi_clock_out = true;
    from_file.midi_port      = "Synth";
    from_file.midi_offset    = 5.0f;
    from_file.fullscreen     = true;
    from_file.grid           = 16.0f;
    // The offset of 250 typed in this row is held to the limit of 100. Switching the clock output
    // off also drops the remembered port 'Synth', while the OSC port and host stay as the file has
    // them.
    AppState switched_off       = from_file;
    switched_off.osc            = false;
    switched_off.midi_clock_out = false;
    switched_off.midi_port      = "";
    switched_off.midi_offset    = 100.0f;
    // A bare '--midi-clock-out' asks for the virtual output, so the remembered port name gives way
    // to an empty one although the clock was already on.
    AppState new_port         = from_file;
    new_port.osc_port         = 7100;
    new_port.osc_host         = "localhost";
    new_port.midi_port        = "";
    new_port.midi_offset      = -12.5f;
    // With no file, a bare '--osc' switches OSC on and leaves port and host at their defaults. The
    // offset of -300 is held to -100, the lower limit.
    AppState options_alone    = defaults;
    options_alone.osc         = true;
    options_alone.midi_clock_out = true;
    options_alone.midi_offset = -100.0f;
    options_alone.fullscreen  = true;

    // The port 70000 lies above 65535, the highest port there is, so that row expects the file's
    // state unchanged, with 9000 still in place. Fullscreen is asked for in the rows with a file
    // as well, since the remembered state alone is enough for it.
    const Case cases[] = {
        {"nothing", false, {}, defaults, false},
        {"the file", true, {}, from_file, true},
        {"switched off", true, {"--osc", "off", "--midi-clock-out", "off", "--midi-offset", "250"}, switched_off, true},
        {"a bad port keeps the remembered one", true, {"--osc", "70000"}, from_file, true},
        {"new port, loopback host, virtual output", true,
         {"--osc", "7100", "--osc-host", "localhost", "--midi-clock-out", "--midi-offset", "-12.5"}, new_port, true},
        {"options without a file", false, {"--osc", "--midi-clock-out", "--midi-offset", "-300", "--fullscreen"},
         options_alone, true},
    };
    for (const Case& c : cases) {
        restore();
        // The rows share one folder, and the last one expects no file after several rows that
        // wrote one. Removing a file that is not there is no error, so the first row passes here
        // too.
        fs::remove(state_file());
        if (c.with_file) write_file(state_file(), remembered);
        velumo_test::LogCapture log;
        // An empty result means the start-up goes on; a status would end the run before the state
        // below is of interest.
        EXPECT_FALSE(arguments_hook(with_folder(c.args)).has_value()) << c.name;
        const AppState& s = app_state;
        const AppState& e = c.expected;
        EXPECT_EQ(s.osc, e.osc) << c.name;
        EXPECT_EQ(s.osc_port, e.osc_port) << c.name;
        EXPECT_EQ(s.osc_host, e.osc_host) << c.name;
        EXPECT_EQ(s.midi_clock_out, e.midi_clock_out) << c.name;
        EXPECT_EQ(s.midi_port, e.midi_port) << c.name;
        EXPECT_EQ(s.midi_offset, e.midi_offset) << c.name;
        EXPECT_EQ(s.fullscreen, e.fullscreen) << c.name;
        EXPECT_EQ(s.grid, e.grid) << c.name;
        EXPECT_EQ(fullscreen_request, c.fullscreen) << c.name;
    }
}

TEST_F(StartupHooksTest, AHostTheReceiverCannotBindIsNeitherUsedNorRemembered) {
    write_file(state_file(), remembered);
    velumo_test::LogCapture log;
    ASSERT_FALSE(arguments_hook(with_folder({"--osc-host", "::1"})).has_value());
    EXPECT_EQ(osc_listen_host(), "127.0.0.2");
    EXPECT_TRUE(log.contains("'--osc-host' '::1' cannot be listened on"));
    shutdown_hook();
    // The shutdown has written the state, so the one in memory is thrown away before loading. What
    // is checked next then comes from the file and shows that the refused host did not get into
    // it.
    reset_app_state();
    load_app_state();
    EXPECT_EQ(app_state.osc_host, "127.0.0.2");
}

// A host beyond loopback is warned of as open to the network only while OSC
// listens (the state file here has it on).
TEST_F(StartupHooksTest, AHostOpenToTheNetworkIsForThisRunOnly) {
    const std::string open_line = "'--osc-host' '0.0.0.0' is not a loopback address: OSC play and mute are open to the "
                                  "network for this run. the address is not remembered.";
    const std::string off_line  = "'--osc-host' '0.0.0.0' is not a loopback address, but OSC is off: nothing listens "
                                  "on it. the address is not remembered.";
    // Whether OSC listens is judged after the whole list: 'off' before or after the host gives the
    // same line. The last mention counts, so '--osc=off' followed by a bare '--osc' is on again
    // and gets the warning about the open network.
    const struct {
        Args        args;
        std::string line;
    } rows[] = {
        {{"--osc-host", "0.0.0.0"}, open_line},
        {{"--osc-host=0.0.0.0", "--osc=off"}, off_line},
        {{"--osc", "off", "--osc-host", "0.0.0.0"}, off_line},
        {{"--osc=off", "--osc", "--osc-host", "0.0.0.0"}, open_line},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.front() + " " + row.args.back());
        restore();
        write_file(state_file(), remembered);
        velumo_test::LogCapture log;
        ASSERT_FALSE(arguments_hook(with_folder(row.args)).has_value());
        EXPECT_EQ(osc_listen_host(), "0.0.0.0");
        EXPECT_EQ(app_state.osc_host, "127.0.0.2");
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.warnings().front().ends_with(" : " + row.line)) << log.warnings().front();
        shutdown_hook();
        reset_app_state();
        load_app_state();
        EXPECT_EQ(app_state.osc_host, "127.0.0.2");
    }
}

TEST_F(StartupHooksTest, StartupGlobalsComeFromTheOptions) {
    velumo_test::LogCapture log;
    ASSERT_FALSE(arguments_hook(with_folder({"--window-size=800x600", "--background-color=#102030", "--buffer", "256",
                                             "--sample-rate", "48000", "--second-window-fullscreen", "2",
                                             "--theme", "night", "--project", a_test_project(), "--quit-after-frames",
                                             "5", "--fps", "30", "--scene-density", "2", "--swap-stereo",
                                             "--profile-frames"}))
                     .has_value());
    EXPECT_EQ(window_width, 800);
    EXPECT_EQ(window_height, 600);
    // The colour '#102030' is read as the bytes 0x10, 0x20 and 0x30, with full opacity added as no
    // alpha is typed.
    EXPECT_EQ(current_background, velumo::color_pack_bytes(0x10, 0x20, 0x30, 255));
    EXPECT_TRUE(background_from_option);
    EXPECT_EQ(current_foreground, default_foreground());
    // Only the background was given. The flags keep a colour chosen by option apart from one that
    // merely has its default value.
    EXPECT_FALSE(foreground_from_option);
    EXPECT_EQ(audio_buffer_size, 256);
    EXPECT_EQ(audio_sample_rate, 48000);
    // No option here switches the second window on by itself; asking for it in fullscreen on
    // display 2 does so.
    EXPECT_TRUE(second_window_enabled);
    EXPECT_EQ(second_window_display, 2);
    EXPECT_EQ(theme_name, "night");
    EXPECT_EQ(startup_project, a_test_project());
    EXPECT_EQ(quit_after_frames, 5);
    EXPECT_EQ(frame_rate_cap, 30);
    EXPECT_EQ(scene_density, 2);
    EXPECT_TRUE(swap_stereo);
    EXPECT_TRUE(profile_frames);
    EXPECT_EQ(resource_folder, dir.path().string());
}

TEST_F(StartupHooksTest, ARelativeResourcePathIsAbsoluteAfterStartup) {
    velumo_test::LogCapture log;
    ASSERT_FALSE(arguments_hook({"--resource-path", "rel/folder"}).has_value());
    // The relative path is joined to the working directory at start-up, so a later change of that
    // directory cannot move the resource folder.
    EXPECT_EQ(resource_folder, (fs::current_path() / "rel/folder").string());
}

// What ships is no resource folder by any spelling: the options refuse it on
// one line and the run goes on with the default folder, so neither the
// set-up's folders nor the state written at shutdown land in it. The data
// folder is a private copy, marked as the program's is.
TEST_F(StartupHooksTest, AResourcePathIntoWhatShipsIsRefusedAndNothingIsWrittenThere) {
    const fs::path install = dir.path() / "install";
    const fs::path data    = install / "data";
    const fs::path demo    = data / "demo.tarnwick";
    fs::create_directories(demo);
    fs::create_directories(data / "themes");
    fs::create_directories(install / "user");
    // The marker makes this folder and all below it count as shipped. Without it the copy would be
    // a plain folder, and none of the rows would be refused.
    write_file(data / shipped_marker_name, "");
    write_file(demo / "project.json", "{}");
    fs::create_directory_symlink(data, dir.path() / "data-link");
    fs::create_directory_symlink(demo, dir.path() / "demo-link");
    const fs::path     home = dir.path() / "home";
    // It has to stay alive for the whole loop: the refused rows fall back to the default folder
    // and create folders and a state file there, which would otherwise be in the home of whoever
    // runs the tests.
    DefaultFolderUnder env(home);
    const std::string  default_folder = (home / "Documents" / "tarnwick").string();

    // The row with a folder not there yet cannot be resolved as a whole; the part that exists
    // leads through the link into the demo, and that is enough to refuse it. The last row is the
    // counter-check: a neighbour of the data folder is accepted.
    const struct {
        const char* name;
        fs::path    typed;
        bool        refused;
    } rows[] = {
        {"the data folder", data, true},
        {"the demo inside it", demo, true},
        {"a link to the data folder", dir.path() / "data-link", true},
        {"a link to the demo", dir.path() / "demo-link", true},
        {"a folder below the data", data / "themes", true},
        {"a folder not there yet, below the demo through its link", dir.path() / "demo-link" / "mine", true},
        {"a folder beside the data", install / "user", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        restore();
        // Taken anew for each row, so a row that writes into the data folder fails alone and does
        // not make the rows after it fail too.
        const std::set<std::string> shipped = everything_below(data);
        velumo_test::LogCapture     log;
        ASSERT_FALSE(arguments_hook({"--resource-path", row.typed.string()}).has_value());
        // The two steps that write into the resource folder are both run, as a refusal at the
        // options is of use only if neither of them reaches the typed folder.
        ensure_resource_folders();
        shutdown_hook();
        EXPECT_EQ(everything_below(data), shipped);
        if (row.refused) {
            EXPECT_EQ(resource_folder, default_folder);
            ASSERT_EQ(log.problems().size(), 1u);
            EXPECT_TRUE(log.problems()[0].ends_with(" : '--resource-path' '" + row.typed.string() +
                                                    "' leads into a folder that ships with the program, which "
                                                    "nothing writes into. using the default folder."))
                << log.problems()[0];
        } else {
            EXPECT_EQ(resource_folder, row.typed.string());
            EXPECT_TRUE(log.problems().empty());
            // Shows that the accepted folder was really used, so the unchanged data folder is not
            // just the result of nothing having been written at all.
            EXPECT_TRUE(fs::is_directory(row.typed / "projects"));
        }
    }
}

TEST_F(StartupHooksTest, ABenchmarkReadsAndWritesNoState) {
    write_file(state_file(), remembered);
    const std::string       before = read_file(state_file());
    velumo_test::LogCapture log;
    ASSERT_FALSE(arguments_hook(with_folder({"--benchmark", "p.tarnwick", "--osc", "9100", "--fullscreen"})).has_value());
    // The '--osc 9100' typed here changes neither the switch nor the port, which stays 7000,
    // though '--fullscreen' on the same command line does take effect.
    EXPECT_FALSE(app_state.osc);
    EXPECT_EQ(app_state.osc_port, 7000);
    EXPECT_EQ(startup_project, "p.tarnwick");
    EXPECT_TRUE(fullscreen_request);
    EXPECT_TRUE(benchmark.enabled);
    EXPECT_FALSE(benchmark.offline);
    // A changed setting, so that a shutdown that did write the state would alter the file and fail
    // the comparison below.
    global_settings().grid = 99.0f;
    shutdown_hook();
    EXPECT_EQ(read_file(state_file()), before);
}

TEST_F(StartupHooksTest, ShutdownStopsTheThreadsBeforeWritingAndFreeing) {
    ASSERT_FALSE(arguments_hook(with_folder({})).has_value());
    std::vector<std::string> steps;
    int                      effects_deleted = 0;
    lifecycle_seams.stop_recording       = [&] { steps.push_back("recording"); };
    lifecycle_seams.close_midi_clock_out = [&] { steps.push_back("midi"); };
    // The stub records what it finds at the moment it is called. No state file exists in this test
    // before the shutdown writes one, so a file already there would mean the write came first; the
    // generator in the scene shows in the same way whether freeing came first.
    lifecycle_seams.close_osc            = [&] {
        steps.push_back(fs::exists(state_file()) ? "osc after the write" : "osc");
        steps.push_back(root_scene.generators.empty() ? "scene already cleared" : "scene still there");
    };
    root_scene.generators.push_back(std::make_unique<tarnwick_test::TestGenerator>());
    // The shutdown has to delete this effect and set the pointer to null. A count of 1 below rules
    // out both a leak and a second deletion.
    audio_loop_state().master_reverb = new CountedEffect(effects_deleted);
    // This and show_info are changed after start-up, so finding them in the reloaded state shows
    // that shutdown collects the current settings and does not write back what it once read.
    global_settings().grid           = 24.0f;
    show_info                        = false;

    velumo_test::LogCapture log;
    shutdown_hook();
    EXPECT_EQ(steps, (std::vector<std::string>{"recording", "midi", "osc", "scene still there"}));
    EXPECT_EQ(effects_deleted, 1);
    EXPECT_EQ(audio_loop_state().master_reverb, nullptr);
    EXPECT_TRUE(root_scene.generators.empty());
    reset_app_state();
    load_app_state();
    EXPECT_EQ(app_state.grid, 24.0f);
    EXPECT_FALSE(app_state.show_info);
}

TEST_F(StartupHooksTest, AFailedStateWriteStillFreesEverything) {
    ASSERT_FALSE(arguments_hook(with_folder({})).has_value());
    // A folder in the file's place makes the write fail whatever rights the tests run with, where
    // a read-only file would not stop root. It is made after the arguments hook, so reading the
    // state at start-up is not affected.
    fs::create_directory(state_file());
    root_scene.generators.push_back(std::make_unique<tarnwick_test::TestGenerator>());
    velumo_test::LogCapture log;
    shutdown_hook();
    EXPECT_TRUE(log.contains("could not save app state to '" + state_file() + "'"));
    // The error is logged and the shutdown goes on: freeing the scene must not depend on the write
    // having worked.
    EXPECT_TRUE(root_scene.generators.empty());
}

TEST_F(StartupHooksTest, StartupAndShutdownLeaveNoThreadOrFileHandle) {
    // Text that is not valid JSON sends the start-up down its longer way, where the file is set
    // aside under the name ending in '.bad'; handles opened on that way must be closed as well.
    write_file(state_file(), "{ broken");
    const size_t threads = entries_in("/proc/self/task");
    const size_t files   = entries_in("/proc/self/fd");
    {
        // The capture lives in the inner block, so it is gone before the second count, just as it
        // did not exist yet at the first.
        velumo_test::LogCapture log;
        ASSERT_FALSE(arguments_hook(with_folder({"--osc", "--midi-clock-out", "--theme", "x"})).has_value());
        shutdown_hook();
    }
    // Linux lists one entry here for each thread of the process, so a thread still running after
    // the shutdown makes the count larger.
    EXPECT_EQ(entries_in("/proc/self/task"), threads);
    EXPECT_EQ(entries_in("/proc/self/fd"), files);
    EXPECT_TRUE(fs::exists(state_file() + ".bad"));
}
