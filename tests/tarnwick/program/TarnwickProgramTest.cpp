// The tarnwick program as a user starts it, without a display: --help prints
// exactly the usage text and exits 0, --list-midi-ports and the bad-option
// paths end or go on as they should, and a short headless run reads and
// writes its state file and ends cleanly (no sanitizer report, no leak).
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/FullFifo.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "velumo/core/StopSignals.h"



TEST(TarnwickProgramTest, HelpPrintsTheUsageTextAndExitsZero) {
    velumo_test::TempDir home;
    const std::string    golden = slurp(velumo_test::source_dir() / "tests/data/tarnwick/help.txt");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 std::vector<std::string>{"--window-size=0x0", "--theme", "-h"}}) {
        const ProgramRun run = run_program(args, home.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, golden);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_FALSE(std::filesystem::exists(home.path() / "Documents"));
}

// The help's example, run as printed from the source folder (two frames
// headless), opens the project it names.
TEST(TarnwickProgramTest, TheHelpsExampleOpensItsProject) {
    velumo_test::TempDir home;
    const std::string    help    = slurp(velumo_test::source_dir() / "tests/data/tarnwick/help.txt");
    const size_t         example = help.find("\n  scripts/run ");
    ASSERT_NE(example, std::string::npos) << help;
    std::istringstream       words(help.substr(example + 15, help.find('\n', example + 1) - example - 15));
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    const auto project = std::find(args.begin(), args.end(), "--project");
    ASSERT_TRUE(project != args.end() && project + 1 != args.end()) << help;
    const std::string opened = "opened project '" + (velumo_test::source_dir() / *(project + 1)).string() + "'";
    args.insert(args.end(), {"--quit-after-frames", "2", "--resource-path", (home.path() / "res").string()});

    const ProgramRun run = run_program(args, home.path(), velumo_test::source_dir());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_no_sanitizer_report(run);
    EXPECT_NE(run.out.find(opened), std::string::npos) << run.out << run.err;
}

TEST(TarnwickProgramTest, AHeadlessRunReadsAndWritesItsStateAndEndsCleanly) {
    velumo_test::TempDir home;
    const auto           resources = home.path() / "res";
    std::filesystem::create_directories(resources);
    velumo_test::write_file(resources / "app-state.json", R"({"grid": 5000, "osc_port": 9000})");
    const ProgramRun run = run_program({"--quit-after-frames", "3", "--resource-path", resources.string(), "--buffer", "x",
                                 "--osc-host", "0.0.0.0"},
                                home.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_no_sanitizer_report(run);
    EXPECT_NE(run.err.find("'--buffer' expects a number of frames, got 'x'. using the device's default."),
              std::string::npos);
    EXPECT_EQ(run.err.find("ignoring unknown argument 'x'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("is not a loopback address"), std::string::npos);
    EXPECT_NE(run.out.find("loaded app state from '" + (resources / "app-state.json").string() + "'"),
              std::string::npos);
    EXPECT_NE(run.out.find("rendered 3 frames, quitting ( `--quit-after-frames` )"), std::string::npos);
    const std::string state = slurp(resources / "app-state.json");
    EXPECT_NE(state.find("\"osc_port\": 9000"), std::string::npos) << state;
    EXPECT_NE(state.find("\"osc_host\": \"127.0.0.1\""), std::string::npos) << state;
}

// Without a display and without a driver named, SDL would fall back to a
// video driver that shows nothing and the program would run unseen until
// killed: it says on one line that no window can be opened, and how to get
// one, and exits 1. A driver the user names that cannot make an OpenGL
// window ends the run the same way, with SDL's reason. Each row is a video
// that shows no window.
TEST(TarnwickProgramTest, ARunThatCanOpenNoWindowSaysSoAndExitsOne) {
    // a display number no X server answers on
    int unused = 999;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
    struct Case {
        std::vector<std::string> environment; // added to one without a display nor a driver
        std::string              reason;      // in the line
        std::string              not_said;    // advice that would mislead, or empty
    };
    // the test's own display, when it has one: a live one beside a driver that cannot use it
    const char*       display = std::getenv("DISPLAY");
    const std::string live    = display != nullptr && display[0] != '\0' ? std::string("DISPLAY=") + display : "";
    const Case cases[] = {
        {{}, "set DISPLAY to a running X server", ""},
        {{"DISPLAY=:" + std::to_string(unused)}, "set DISPLAY to a running X server", ""},
        {{"SDL_VIDEODRIVER=dummy"}, "(dummy)", ""},
        {{"SDL_VIDEODRIVER=no-such-driver"}, "SDL_VIDEODRIVER='no-such-driver' chose the driver", "set DISPLAY"},
        {{live, "SDL_VIDEODRIVER=no-such-driver"}, "SDL_VIDEODRIVER='no-such-driver' chose the driver", "set DISPLAY"},
    };
    // each row judged whole, whatever an earlier one found
    const auto run_row = [&](const Case& c) {
        std::string trace;
        for (const std::string& entry : c.environment) trace += entry + " ";
        SCOPED_TRACE(trace.empty() ? "no DISPLAY" : trace);
        velumo_test::TempDir     home;
        std::vector<std::string> env;
        for (const std::string& entry : program_environment(home.path()))
            if (entry.rfind("SDL_VIDEODRIVER=", 0) != 0) env.push_back(entry);
        for (const std::string& entry : c.environment)
            if (!entry.empty()) env.push_back(entry);
        velumo_test::ChildSetup setup;
        setup.stdout_file = home.path() / "stdout.txt";
        setup.stderr_file = home.path() / "stderr.txt";
        const pid_t pid   = velumo_test::spawn_child(
            {TARNWICK_PROGRAM, "--resource-path", (home.path() / "res").string()}, env, setup);
        ASSERT_GT(pid, 0);
        // a limit that only catches a run that goes on unseen
        const ProgramRun run = finish_within(pid, home.path());
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        expect_no_sanitizer_report(run);
        const size_t line = run.err.find("VELUMO.ERROR   : no window can be opened ( OpenGL 3.3 core ): ");
        ASSERT_NE(line, std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason, line), std::string::npos) << run.err;
        if (!c.not_said.empty()) {
            EXPECT_EQ(run.err.find(c.not_said), std::string::npos) << run.err;
        }
        // that line alone: nothing that follows from the missing window
        EXPECT_EQ(run.err.find("VELUMO.ERROR"), run.err.rfind("VELUMO.ERROR")) << run.err;
    };
    for (const Case& c : cases) run_row(c);
}

TEST(TarnwickProgramTest, ABenchmarkRunLeavesTheStateFileAlone) {
    velumo_test::TempDir home;
    const auto           resources = home.path() / "res";
    std::filesystem::create_directories(resources);
    const ProgramRun run = run_program(
        {"--benchmark", tone_project().string(), "--seconds", benchmark_seconds, "--window-size=320x180",
         "--resource-path", resources.string()},
        home.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_no_sanitizer_report(run);
    EXPECT_FALSE(std::filesystem::exists(resources / "app-state.json"));
    // a benchmark starts up as the program does, seams checked
    EXPECT_NE(run.out.find("set-up: all 24 seams connected"), std::string::npos) << run.out << run.err;
}

TEST(TarnwickProgramTest, ListingMidiPortsEndsTheRunWithStatusZero) {
    velumo_test::TempDir home;
    const ProgramRun run = run_program({"--window-size=1x", "--list-midi-ports", "--nonsense"}, home.path());
    EXPECT_EQ(run.status, 0);
    expect_no_sanitizer_report(run);
    EXPECT_NE(run.err.find("'--window-size' expects 'WIDTHxHEIGHT', got '1x'. using 1920x1080."), std::string::npos);
    EXPECT_EQ(run.err.find("--nonsense"), std::string::npos);
    // no MIDI device here: the two headers and the separator only
    EXPECT_NE(run.out.find("+++ MIDI input ports\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("+++ \n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("+++ MIDI output ports\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("+++\t"), std::string::npos) << run.out;
}

// A refused or out-of-range value, as the program prints it: one line, never
// a second one that calls the value an unknown argument. --list-midi-ports
// ends the run right after reading the options before it.
TEST(TarnwickProgramTest, EachBadOptionValueIsReportedOnce) {
    struct Case {
        std::vector<std::string> args;
        std::string              line; // empty: taken without a word
    };
    const Case cases[] = {
        {{"--osc", "-1"}, "'--osc' expects a port ( 1 … 65535 ) or `off`, got '-1'. using the remembered setting."},
        {{"--buffer", "x"}, "'--buffer' expects a number of frames, got 'x'. using the device's default."},
        {{"--fps", "inf"}, "'--fps' expects frames per second, got 'inf'. using the display refresh rate."},
        {{"--sample-rate", "1000000000"},
         "'--sample-rate' 1000000000 is out of range ( 11025 … 192000 ). using 192000."},
        {{"--sample-rate", "1"}, "'--sample-rate' 1 is out of range ( 11025 … 192000 ). using 11025."},
        {{"--seconds", "0.1"}, ""},
        {{"--midi-offset", "1e10"}, "'--midi-offset' 1e10 is out of range ( -100 … 100 ). using 100."},
    };
    std::vector<std::string> args;
    size_t                   lines = 0;
    for (const Case& c : cases) {
        args.insert(args.end(), c.args.begin(), c.args.end());
        lines += c.line.empty() ? 0 : 1;
    }
    args.push_back("--list-midi-ports");
    velumo_test::TempDir home;
    const ProgramRun     run = run_program(args, home.path());
    EXPECT_EQ(run.status, 0);
    expect_no_sanitizer_report(run);
    EXPECT_EQ(run.err.find("unknown argument"), std::string::npos) << run.err;
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = run.err.find(text); at != std::string::npos; at = run.err.find(text, at + 1)) ++n;
        return n;
    };
    for (const Case& c : cases) {
        if (!c.line.empty()) {
            EXPECT_EQ(count(c.line + "\n"), 1u) << c.line << "\n" << run.err;
        }
    }
    EXPECT_EQ(count("VELUMO.WARNING"), lines) << run.err;
}

// An option where a value should be is read as the option, and an empty
// value is no value: each is refused on one line naming what is used, which
// is then what the run does. The project named first opens when a later one
// is not there; the empty MIDI port and OSC address leave the remembered
// settings as they were; nothing is made under an option's name.
TEST(TarnwickProgramTest, AValueMissingOrEmptyIsRefusedAndTheRunDoesWhatItsLineSays) {
    velumo_test::TempDir home;
    const auto           resources = home.path() / "res";
    const auto           folder    = home.path() / "work";
    std::filesystem::create_directories(folder);
    const std::string tone    = tone_project().string();
    const std::string missing = (home.path() / "missing.tarnwick").string();
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> lines;  // the warnings, each once
        std::string              output; // a line of the standard output
    };
    const Case cases[] = {
        {{"--project", "--quit-after-frames", "3"},
         {"'--project' expects a project folder, got the option '--quit-after-frames'. starting untitled."},
         "rendered 3 frames, quitting ( `--quit-after-frames` )"},
        {{"--project", tone, "--project", missing, "--quit-after-frames", "2"},
         {"'--project' expects a project folder, got '" + missing + "'. opening '" + tone + "'."},
         "opened project '" + tone + "'"},
        {{"--resource-path", "--swap-stereo", "--midi-clock-out", "", "--osc-host", "", "--theme", "",
          "--window-size", "320x180", "--quit-after-frames", "1"},
         {"'--resource-path' expects a folder, got the option '--swap-stereo'. using '" + resources.string() + "'.",
          "'--midi-clock-out' expects a port or `off`, got ''. using the remembered setting.",
          "'--osc-host' expects an address, got ''. using the remembered one.",
          "'--theme' expects a name, got ''. using the built-in theme."},
         "swapping left and right output channels"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += "'" + a + "' ";
        SCOPED_TRACE(joined);
        std::vector<std::string> args{"--resource-path", resources.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = finish_within(start_program(args, home.path(), folder), home.path());
        EXPECT_EQ(run.status, 0) << "-2: still running\n" << run.out << run.err;
        expect_no_sanitizer_report(run);
        size_t option_lines = 0; // (a run without a display warns of its own)
        for (size_t at = run.err.find("VELUMO.WARNING : '--"); at != std::string::npos;
             at = run.err.find("VELUMO.WARNING : '--", at + 1))
            ++option_lines;
        EXPECT_EQ(option_lines, c.lines.size()) << run.err;
        for (const std::string& line : c.lines) EXPECT_NE(run.err.find(" : " + line + "\n"), std::string::npos) << line;
        EXPECT_NE(run.out.find(c.output), std::string::npos) << run.out;
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "made in the working folder";
    }
    const std::string state = slurp(resources / "app-state.json");
    EXPECT_NE(state.find("\"midi_clock_out\": false"), std::string::npos) << state;
    EXPECT_NE(state.find("\"osc_host\": \"127.0.0.1\""), std::string::npos) << state;
}

// The OSC receiver is IPv4 only: an IPv6 address is refused for that reason,
// not as one that "does not resolve", and OSC stays on the remembered address.
TEST(TarnwickProgramTest, AnIPv6OSCHostIsRefusedAsIPv6) {
    velumo_test::TempDir home;
    const ProgramRun     run = run_program({"--osc-host", "::1", "--quit-after-frames", "1", "--resource-path",
                                            (home.path() / "res").string()},
                                           home.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_no_sanitizer_report(run);
    EXPECT_NE(run.err.find("'--osc-host' '::1' cannot be listened on ( cannot listen on ::1:0: IPv6 is not supported, "
                           "only IPv4 addresses ): the address is not used or remembered. OSC listens on '127.0.0.1'."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("does not resolve"), std::string::npos) << run.err;
}

TEST(TarnwickProgramTest, OSCAndMIDIClockOutOpenAtSetUpAndFailCleanlyWithoutADevice) {
    velumo_test::TempDir home;
    const auto           resources = home.path() / "res";
    const std::string    port      = std::to_string(free_udp_port());
    const ProgramRun     run       = run_program({"--osc", port, "--midi-clock-out", "--quit-after-frames", "2",
                                                  "--resource-path", resources.string()},
                                                 home.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_no_sanitizer_report(run);
    EXPECT_NE(run.out.find("OSC listening on 127.0.0.1:" + port + "\n"), std::string::npos) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find("+++ MIDI error creating virtual output 'Tarnwick': "), std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;

    // a benchmark opens neither, whatever the command line asks
    // (one that measures its first frame alone, at one frame a second, and ends at once)
    const ProgramRun bench = run_program({"--benchmark", tone_project().string(), "--osc", port, "--midi-clock-out",
                                          "--seconds", "0.001", "--fps", "1", "--resource-path", resources.string()},
                                         home.path());
    EXPECT_EQ(bench.status, 0) << bench.out << bench.err;
    EXPECT_NE(bench.out.find("\"mode\": \"benchmark\""), std::string::npos) << bench.out << bench.err;
    EXPECT_EQ((bench.out + bench.err).find("OSC"), std::string::npos) << bench.out << bench.err;
    EXPECT_EQ((bench.out + bench.err).find("MIDI"), std::string::npos) << bench.out << bench.err;
}

// Every way a benchmark or an offline render can do no work ends the run
// with a line that says so and status 1, never with an empty scene measured
// or a render that writes nothing taken for a finished run: a project that is
// not there, that cannot be read (its project.json a folder) or parsed, an
// option swallowed as the project's name, a project without an audio
// device, an empty --out or --report, or one named `-`. (A report that cannot be written is
// AReportThatCannotBeWrittenEndsTheRunWithStatusOne; a run cut short,
// StoppedProgramTest.)
TEST(TarnwickProgramTest, ABenchmarkOrRenderThatDoesNoWorkSaysSoAndFails) {
    velumo_test::TempDir home;
    const auto           unreadable = home.path() / "unreadable.tarnwick";
    std::filesystem::create_directories(unreadable / "project.json");
    const auto unparsable = home.path() / "unparsable.tarnwick";
    std::filesystem::create_directories(unparsable);
    velumo_test::write_file(unparsable / "project.json", "{\"version\": 4, \"generators\": [");
    const std::string missing = (home.path() / "missing.tarnwick").string();
    const std::string tone    = tone_project().string();
    // said once, by the line that ends the run
    const std::string no_project = "it is not a project ( a `.tarnwick` folder holding `project.json` )";

    struct Case {
        std::vector<std::string> args;
        std::string              line;                 // the one error line
        std::string              audio_driver = "dummy"; // SDL's
    };
    const Case cases[] = {
        // no audio device: the measuring window, which opens after the first audio block, never would
        {{"--benchmark", tone, "--seconds", "1"},
         "the benchmark got no audio block in 10 s: the audio device does not run. nothing is measured.",
         "no-such-driver"},
        {{"--benchmark", "--seconds", "1"},
         "'--benchmark' expects a project folder, got the option '--seconds'. nothing is measured."},
        {{"--seconds", "1", "--benchmark"}, "'--benchmark' expects a project folder. nothing is measured."},
        {{"--benchmark", "", "--seconds", "1"}, "'--benchmark' expects a project folder, got ''. nothing is measured."},
        {{"--benchmark", missing, "--seconds", "1"},
         "the benchmark cannot open '" + missing + "': " + no_project + ". nothing is measured."},
        {{"--benchmark", unreadable.string(), "--seconds", "1"},
         "the benchmark cannot open '" + unreadable.string() + "': " + no_project + ". nothing is measured."},
        {{"--benchmark", unparsable.string(), "--seconds", "1"},
         "the benchmark cannot open '" + unparsable.string() + "': nothing is measured."},
        {{"--benchmark", tone, "--seconds", benchmark_seconds, "--report", ""},
         "'--report' expects a file, got ''. nothing is measured."},
        {{"--render-offline", "--out", "a.wav"},
         "'--render-offline' expects a project folder, got the option '--out'. nothing is rendered."},
        {{"--render-offline", missing, "--out", "a.wav"},
         "cannot open '" + missing + "' for the offline render: " + no_project},
        {{"--render-offline", unreadable.string(), "--out", "a.wav"},
         "cannot open '" + unreadable.string() + "' for the offline render: " + no_project},
        {{"--render-offline", unparsable.string(), "--out", "a.wav"},
         "cannot open '" + unparsable.string() + "' for the offline render"},
        {{"--render-offline", tone, "--seconds", "1", "--out", ""}, "'--out' expects a file, got ''. nothing is rendered."},
        {{"--render-offline", tone, "--seconds", "1", "--out"}, "'--out' expects a file. nothing is rendered."},
        {{"--render-offline", tone, "--seconds", "1", "--report", ""},
         "'--report' expects a file, got ''. nothing is rendered."},
        // an option where the file should be is the option, not a file of its name
        {{"--render-offline", tone, "--out", "--seconds", "1"},
         "'--out' expects a file, got the option '--seconds'. nothing is rendered."},
        {{"--benchmark", tone, "--report", "--seconds", "1"},
         "'--report' expects a file, got the option '--seconds'. nothing is measured."},
        {{"--render-offline", tone, "--out=", "--seconds", "1"}, "'--out' expects a file, got ''. nothing is rendered."},
        // `-` would be a file of that name in the current folder, not standard output
        {{"--render-offline", tone, "--seconds", "1", "--out", "-"},
         "'--out' '-' is no name for standard output here ( `/dev/stdout` is; `./-` names a file called `-` ). "
         "nothing is rendered."},
        {{"--benchmark", tone, "--seconds", benchmark_seconds, "--report", "-"},
         "'--report' '-' is no name for standard output here ( `/dev/stdout` is; `./-` names a file called `-` ). "
         "nothing is measured."},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += "'" + a + "' ";
        SCOPED_TRACE(joined);
        const auto folder = home.path() / "out";
        std::filesystem::create_directories(folder);
        std::vector<std::string> args{"--resource-path", (home.path() / "res").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = run_program(args, folder, folder, RLIM_INFINITY, c.audio_driver);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        expect_no_sanitizer_report(run);
        EXPECT_NE(run.err.find("VELUMO.ERROR   : " + c.line + "\n"), std::string::npos) << run.err;
        size_t errors = 0;
        for (size_t at = run.err.find("VELUMO.ERROR"); at != std::string::npos; at = run.err.find("VELUMO.ERROR", at + 1))
            ++errors;
        // (a missing audio device has errors of its own before)
        if (c.audio_driver == "dummy") {
            EXPECT_EQ(errors, 1u) << run.err;
        }
        EXPECT_EQ(run.err.find("nothing changes"), std::string::npos) << "a line that is not so\n" << run.err;
        EXPECT_EQ(run.out.find("\"mode\""), std::string::npos) << "a report was printed\n" << run.out;
        EXPECT_FALSE(std::filesystem::exists(folder / "a.wav"));
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "stdout.txt" || name == "stderr.txt") << "made: " << name;
        }
    }
}

TEST(TarnwickProgramTest, AnOfflineRenderThatCannotOpenItsProjectExitsOne) {
    velumo_test::TempDir home;
    const auto           out = home.path() / "o.wav";
    const ProgramRun     run = run_program({"--render-offline", (home.path() / "missing.tarnwick").string(), "--out",
                                            out.string(), "--seconds", "1", "--resource-path", home.path().string()},
                                           home.path());
    EXPECT_EQ(run.status, 1);
    expect_no_sanitizer_report(run);
    EXPECT_NE(run.err.find("for the offline render"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(home.path() / "app-state.json"));
}

// The byte count of a RIFF file's "data" chunk, or -1.
static long wav_data_bytes(const std::string& wav) {
    if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return -1;
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t size = 0;
        std::memcpy(&size, wav.data() + at + 4, 4);
        if (wav.compare(at, 4, "data") == 0) return static_cast<long>(size);
        at += 8 + size + (size & 1u);
    }
    return -1;
}

TEST(TarnwickProgramTest, AnOfflineRenderOfAProjectWritesItsWaveAndReport) {
    velumo_test::TempDir home;
    const auto project = velumo_test::source_dir() / "tests" / "data" / "tarnwick-projects" / "tone.tarnwick";
    const auto out     = home.path() / "a.wav";
    const auto report  = home.path() / "r.json";
    const ProgramRun run =
        run_program({"--render-offline", project.string(), "--seconds", "1", "--sample-rate", "48000", "--out",
                     out.string(), "--report", report.string(), "--resource-path", home.path().string()},
                    home.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_no_sanitizer_report(run);
    EXPECT_NE(run.out.find("offline render set-up: all 10 seams connected"), std::string::npos) << run.out;
    // 47 blocks of 1,024 frames cover the second; two channels of 32-bit floats
    EXPECT_EQ(wav_data_bytes(slurp(out)), 47L * 1024 * 2 * 4);
    const std::string text = slurp(report);
    EXPECT_NE(text.find("\"mode\": \"offline\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"allocations\": {\"audio_thread\": 0}"), std::string::npos) << text;
}

TEST(TarnwickProgramTest, AnOfflineRenderFindsItsSamplesInTheLibraryFolder) {
    velumo_test::TempDir home;
    std::filesystem::create_directories(home.path() / "samples");
    const std::string sox = "sox -n -r 48000 -c 1 '" + (home.path() / "samples" / "tone.wav").string() +
                            "' synth 0.5 sine 440 2>/dev/null";
    ASSERT_EQ(std::system(sox.c_str()), 0) << "sox makes the sample";
    const auto project = home.path() / "p.tarnwick";
    std::filesystem::create_directories(project);
    velumo_test::write_file(project / "project.json",
                            R"({"version": 4, "id_counter": 3, "generators": [{"type": "generator_sampler", "id": 1,)"
                            R"( "sample_name": "tone"}], "listeners": [{"type": "listener_stereo", "id": 2}]})");
    const ProgramRun run = run_program({"--render-offline", project.string(), "--seconds", "1", "--out",
                                        (home.path() / "a.wav").string(), "--resource-path", home.path().string()},
                                       home.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_no_sanitizer_report(run);
    EXPECT_EQ(run.err.find("not found"), std::string::npos) << run.err;
}

// A project named by a path relative to the working folder finds the
// samples in its own folder, for the editor and for the offline render.
TEST(TarnwickProgramTest, AProjectOpenedByARelativePathFindsItsOwnSamples) {
    velumo_test::TempDir home;
    const auto           project = home.path() / "work" / "p.tarnwick";
    std::filesystem::create_directories(project / "samples");
    std::filesystem::create_directories(home.path() / "res");
    const std::string sox = "sox -n -r 48000 -c 1 '" + (project / "samples" / "own.wav").string() +
                            "' synth 0.5 sine 440 2>/dev/null";
    ASSERT_EQ(std::system(sox.c_str()), 0) << "sox makes the sample";
    velumo_test::write_file(project / "project.json",
                            R"({"version": 4, "id_counter": 3, "generators": [{"type": "generator_sampler", "id": 1,)"
                            R"( "sample_name": "own"}], "listeners": [{"type": "listener_stereo", "id": 2}]})");
    const std::vector<std::vector<std::string>> runs{
        {"--render-offline", "work/p.tarnwick", "--seconds", "1", "--out", "a.wav"},
        {"--project", "work/p.tarnwick/", "--quit-after-frames", "2"}};
    for (std::vector<std::string> args : runs) {
        args.insert(args.end(), {"--resource-path", (home.path() / "res").string()});
        const ProgramRun run = run_program(args, home.path(), home.path());
        EXPECT_EQ(run.status, 0) << args[0] << run.out << run.err;
        expect_no_sanitizer_report(run);
        EXPECT_EQ(run.err.find("failed to load sample"), std::string::npos) << args[0] << run.err;
        EXPECT_EQ(run.err.find("not found"), std::string::npos) << args[0] << run.err;
        EXPECT_NE(run.out.find("loading sample: " + (project / "samples" / "own.wav").string()), std::string::npos)
            << args[0] << run.out;
    }
}

TEST(TarnwickProgramTest, ARunInTheDefaultResourceFolderRemembersItsState) {
    velumo_test::TempDir home;
    const ProgramRun     run = run_program({"--quit-after-frames", "2"}, home.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_no_sanitizer_report(run);
    // the default resource folder: Documents/tarnwick below HOME
    EXPECT_TRUE(std::filesystem::exists(home.path() / "Documents/tarnwick/app-state.json"));
}

// Under a file-size limit (`ulimit -f`) a render that outgrows it fails as on
// a full disk: status 1, the reason on a line, neither the file nor a
// temporary one left. The kernel's signal for the write does not end it.
TEST(TarnwickProgramTest, AnOfflineRenderPastTheFileSizeLimitFailsCleanly) {
    velumo_test::TempDir home;
    const auto           folder = home.path() / "out";
    std::filesystem::create_directories(folder);
    const auto       out = folder / "a.wav";
    const ProgramRun run = run_program({"--render-offline", tone_project().string(), "--seconds", "2", "--sample-rate",
                                        "48000", "--out", out.string(), "--resource-path", home.path().string()},
                                       home.path(), {}, 256 * 1024); // 2 s of float stereo is 768 KB
    EXPECT_EQ(run.status, 1) << "-1: ended by a signal\n" << run.out << run.err;
    expect_no_sanitizer_report(run);
    EXPECT_NE(run.err.find("cannot write '" + out.string() + "': "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A report that cannot be written ends the run with status 1, a benchmark's
// as an offline render's.
TEST(TarnwickProgramTest, AReportThatCannotBeWrittenEndsTheRunWithStatusOne) {
    for (const char* mode : {"--render-offline", "--benchmark"}) {
        SCOPED_TRACE(mode);
        velumo_test::TempDir home;
        const auto           report = home.path() / "missing" / "r.json";
        const ProgramRun     run    = run_program({mode, tone_project().string(), "--seconds", benchmark_seconds,
                                                   "--window-size=320x180", "--report", report.string(),
                                                   "--resource-path", home.path().string()},
                                                  home.path());
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        expect_no_sanitizer_report(run);
        EXPECT_NE(run.err.find("Failed to write to file: " + report.string() + " ('write_report' :: "), std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(report));
    }
}

// A FIFO named as the output or the report waits for its reader, however
// late it comes, as shell tools do, and says so on one line; the reader then
// gets the whole stream.
TEST(TarnwickProgramTest, AnOutputOrReportNamedByAFifoWaitsForItsReader) {
    struct Case {
        const char*              what;
        std::vector<std::string> args; // the FIFO follows
        std::string              starts;
    };
    const std::string tone  = tone_project().string();
    const Case        cases[] = {
        {"render out", {"--render-offline", tone, "--seconds", "1", "--out"}, "RIFF"},
        {"render report", {"--render-offline", tone, "--seconds", "1", "--report"}, "{"},
        {"benchmark report", {"--benchmark", tone, "--seconds", benchmark_seconds, "--window-size=320x180", "--report"},
         "{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velumo_test::TempDir home;
        const auto           fifo = home.path() / "pipe";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {fifo.string(), "--resource-path", home.path().string()});
        const pid_t pid = start_program(args, home.path());
        ASSERT_GT(pid, 0);

        const std::string waiting = "waiting for a reader of '" + fifo.string() + "'";
        const auto        log     = [&] { return slurp(home.path() / "stdout.txt") + slurp(home.path() / "stderr.txt"); };
        const auto        until   = std::chrono::steady_clock::now() + velumo_test::last_resort_wait;
        while (log().find(waiting) == std::string::npos && std::chrono::steady_clock::now() < until &&
               log().find("no one reads") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const bool said = log().find(waiting) != std::string::npos;
        if (said) std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the reader comes late

        // Opened without waiting, so that a writer that gave up cannot hang
        // the test; nothing read before the first byte counts as the end.
        std::string received;
        const int   fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        while (said && std::chrono::steady_clock::now() < until) {
            char          buffer[65536];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                received.append(buffer, static_cast<size_t>(got));
            } else if (got == 0 && !received.empty()) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        ::close(fd);
        const ProgramRun run = finish_program(pid, home.path());
        EXPECT_TRUE(said) << run.out << run.err;
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        expect_no_sanitizer_report(run);
        EXPECT_EQ(received.substr(0, c.starts.size()), c.starts);
        const std::string all = run.out + run.err;
        EXPECT_EQ(all.find(waiting), all.rfind(waiting)) << "said more than once\n" << all;
    }
}

// A reader that goes away (a console piped into `head`, a player that quit)
// ends nothing but the stream it read: a render whose console has no reader
// renders whole, and a render whose output or report has none fails on one
// line and leaves nothing behind, instead of the process dying mid-work.
TEST(TarnwickProgramTest, AReaderThatGoesAwayEndsOnlyItsOwnStream) {
    struct Case {
        const char* what;
        bool        console;  // the FIFO is the console, else what the option names
        const char* option;   // the option the FIFO follows
        const char* seconds;  // of the render
        int         status;
    };
    const Case cases[] = {
        {"console", true, nullptr, "2", 0},
        {"render out", false, "--out", "600", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velumo_test::TempDir home;
        const auto           fifo = home.path() / "pipe";
        const auto           out  = home.path() / "a.wav";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // not the child's
        ASSERT_GE(reader, 0);
        std::vector<std::string> argv{TARNWICK_PROGRAM, "--render-offline", tone_project().string(), "--seconds",
                                      c.seconds, "--sample-rate", "48000", "--resource-path", home.path().string()};
        argv.insert(argv.end(), {c.console ? "--out" : c.option, c.console ? out.string() : fifo.string()});
        velumo_test::ChildSetup setup;
        setup.stdout_file = c.console ? fifo : home.path() / "stdout.txt";
        setup.stderr_file = c.console ? fifo : home.path() / "stderr.txt";
        const pid_t pid   = velumo_test::spawn_child(argv, program_environment(home.path()), setup);
        ASSERT_GT(pid, 0);
        // the first bytes, then the reader goes
        const auto until = std::chrono::steady_clock::now() + velumo_test::last_resort_wait;
        char       buffer[4096];
        while (::read(reader, buffer, sizeof buffer) <= 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::close(reader);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        if (c.console) {
            EXPECT_EQ(wav_data_bytes(slurp(out)), 94L * 1024 * 2 * 4) << "94 blocks of 1,024 frames cover the 2 s";
        } else {
            const std::string err = slurp(home.path() / "stderr.txt");
            EXPECT_NE(err.find("Broken pipe"), std::string::npos) << err;
        }
        for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_NE(name[0], '.') << "a hidden file was left: " << name;
        }
    }
}

TEST(TarnwickProgramTest, TheDeviceRunsAtTheRateAndBufferTheLineNames) {
    struct Case {
        std::string rate, buffer;
        int         used_rate, used_buffer;
        bool        rate_cut, buffer_cut; // a line names the value used
    };
    const Case cases[] = {
        {"1000000000", "-5", 192000, 32, true, true},
        {"8000", "99999999999999999999", 11025, 8192, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate + " " + c.buffer);
        velumo_test::TempDir home;
        const ProgramRun     run = run_program({"--sample-rate", c.rate, "--buffer", c.buffer, "--quit-after-frames", "1",
                                                "--resource-path", (home.path() / "res").string()},
                                               home.path());
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const std::string rate_line = "'--sample-rate' " + c.rate + " is out of range ( 11025 … 192000 ). using " +
                                      std::to_string(c.used_rate) + ".\n";
        const std::string buffer_line = "'--buffer' " + c.buffer + " is out of range ( 32 … 8192 ). using " +
                                        std::to_string(c.used_buffer) + ".\n";
        EXPECT_EQ(run.err.find(rate_line) != std::string::npos, c.rate_cut) << run.err;
        EXPECT_EQ(run.err.find(buffer_line) != std::string::npos, c.buffer_cut) << run.err;
        const auto device = [&](const std::string& label) {
            const size_t at = run.out.find(label);
            if (at == std::string::npos) return -1;
            const size_t colon = run.out.find(':', at);
            return std::atoi(run.out.c_str() + colon + 1);
        };
        EXPECT_EQ(device("sanitized sample rate for input/output"), c.used_rate) << run.out;
        EXPECT_EQ(device("sanitized buffer size for input/output"), c.used_buffer) << run.out;
    }
}
