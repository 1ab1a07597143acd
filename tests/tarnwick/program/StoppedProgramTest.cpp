// Stops of whole tarnwick runs without a window: each stop signal ends each
// long or blocking operation with the shells' status and one line, however
// many stops come and whenever, and leaves nothing hidden behind.
#include "ChildWatch.h"
#include "ProgramRun.h"
#include "StopVerdicts.h"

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
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/FullFifo.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "support/WindowedSession.h"
#include "velumo/core/StopSignals.h"


namespace {


std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// Runs `each(signal)` for every stop signal side by side, each on a thread
// of its own: every run is a child process with a folder of its own.
void for_each_stop_signal_at_once(const std::function<void(int)>& each) {
    std::vector<std::thread> runs;
    for (const int signal : velumo::stop_signals) runs.emplace_back([&each, signal] { each(signal); });
    for (std::thread& run : runs) run.join();
}

// Reads what `fd` (non-blocking) holds now into `into`.
void read_available(int fd, std::string& into) {
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) into.append(buffer, static_cast<size_t>(got));
}

// Bytes waiting in a pipe or FIFO whose read end is `fd`.
int bytes_waiting(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

} // namespace

// Closing the terminal (SIGHUP), CTRL+C (SIGINT), CTRL+\ (SIGQUIT) and SIGTERM end each long
// operation of a run without a window alike: the program exits with the
// signal's status as shells give it, one line says what the stop left, and
// nothing hidden stays behind (a render drops its temporary file; a render
// into a FIFO leaves the FIFO and what its reader read; a benchmark writes
// no report). The runs with a window (recording, saves) are in
// StoppedSessionTest.cpp.
TEST(StoppedProgramTest, EveryStopSignalEndsEveryLongOperationWithOneLine) {
    const std::string tone = tone_project().string();
    for_each_stop_signal_at_once([&](int signal) {
        const std::string name = signal_name(signal);
        {
            SCOPED_TRACE(name + ", a render into a file");
            velumo_test::TempDir home;
            const auto           folder = home.path() / "out";
            std::filesystem::create_directories(folder);
            const pid_t pid = start_program({"--render-offline", tone, "--seconds", "86400", "--out",
                                             (folder / "a.wav").string(), "--resource-path", home.path().string()},
                                            home.path());
            ASSERT_GT(pid, 0);
            // under way once megabytes went out
            EXPECT_TRUE(wait_for_state(pid, "4 MB of the render written", [&] { return bytes_written_by(pid) > (4u << 20); }));
            ::kill(pid, signal);
            const ProgramRun run = finish_within(pid, home.path());
            expect_stopped(run, signal, "the render was stopped ( " + name + " ): nothing was written");
            EXPECT_EQ(names_in(folder), std::vector<std::string>{}) << run.err;
        }
        {
            SCOPED_TRACE(name + ", a render into a FIFO that is read");
            velumo_test::TempDir home;
            const auto           folder = home.path() / "out";
            std::filesystem::create_directories(folder);
            const auto fifo = folder / "pipe";
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            const pid_t pid = start_program({"--render-offline", tone, "--seconds", "86400", "--out", fifo.string(),
                                             "--resource-path", home.path().string()},
                                            home.path());
            ASSERT_GT(pid, 0);
            std::string received;
            // under way once a megabyte came through; read on so that the render never waits
            EXPECT_TRUE(wait_for_state(pid, "a megabyte of the render through the FIFO", [&] {
                read_available(reader, received);
                return received.size() > (1u << 20);
            }));
            ::kill(pid, signal);
            std::thread drain([&] {
                while (!has_ended(pid)) { // finish_within ends it at the latest
                    read_available(reader, received);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
            const ProgramRun run = finish_within(pid, home.path());
            drain.join();
            ::close(reader);
            expect_stopped(run, signal,
                           "the render was stopped ( " + name + " ): what went to '" + fifo.string() + "' is cut short");
            EXPECT_EQ(received.substr(0, 4), "RIFF");
            EXPECT_EQ(names_in(folder), std::vector<std::string>{"pipe"}) << run.err;
        }
        {
            SCOPED_TRACE(name + ", a benchmark");
            velumo_test::TempDir home;
            const auto           report = home.path() / "r.json";
            const pid_t pid = start_program({"--benchmark", tone, "--seconds", "100", "--report", report.string(),
                                             "--resource-path", home.path().string()},
                                            home.path());
            ASSERT_GT(pid, 0);
            // measuring once it draws
            EXPECT_TRUE(wait_for_state(pid, "the line 'scene canvas: '", [&] {
                return slurp(home.path() / "stdout.txt").find("scene canvas: ") != std::string::npos;
            }));
            ::kill(pid, signal);
            const ProgramRun run = finish_within(pid, home.path());
            expect_stopped(run, signal, "the benchmark was stopped ( " + name + " ): no report");
            EXPECT_FALSE(std::filesystem::exists(report));
            EXPECT_EQ(run.out.find("\"mode\""), std::string::npos) << "a report was printed\n" << run.out;
        }
    });
}

namespace {

constexpr int sample_count = 120;

// `count` stops of `signal`, `apart_ms` apart
struct Stops {
    int signal   = SIGINT;
    int count    = 1;
    int apart_ms = 0;
};

void send_stops(pid_t pid, const Stops& stops) {
    for (int i = 0; i < stops.count; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(stops.apart_ms));
        ::kill(pid, stops.signal); // a program that ended already is a zombie until waited for
    }
}

// The first of `stops` comes while the child `pid` is held, once it has read
// the long 16-bit sample `path` whole and closed it: it decodes it in memory
// from then on, for seconds, into floats that fill twice the file's bytes.
// A decoding that goes on to its end touches all their pages; one that sees
// the stop touches next to none, and the program's leaving (its frees, its
// window's and display's teardown) fewer than three quarters of them.
void expect_stops_end_the_decoding(pid_t pid, const std::filesystem::path& path, const Stops& stops) {
    const std::uintmax_t size = std::filesystem::file_size(path);
    // what it reads before the sample (its set-up's few files) is far less than the sample
    EXPECT_TRUE(wait_for_state(pid, "the sample read whole and closed",
                               [&] { return io_bytes(pid, "rchar: ") >= size && !holds_open(pid, path); }));
    EXPECT_TRUE(hold(pid));
    ::kill(pid, stops.signal);
    const std::uintmax_t at_stop = pages_touched_by(pid);
    ::kill(pid, SIGCONT);
    for (int more = 1; more < stops.count; ++more) {
        std::this_thread::sleep_for(std::chrono::milliseconds(stops.apart_ms));
        ::kill(pid, stops.signal);
    }
    // counted before it is reaped
    EXPECT_TRUE(wait_for_end(pid, "the stop"));
    const std::uintmax_t decoded_pages = size * 2 / static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_LT(pages_touched_by(pid) - at_stop, decoded_pages * 3 / 4) << "the decoding went on after the stop";
}

// {count, ms apart}: a test each, below
constexpr std::pair<int, int> stop_patterns[] = {{1, 0}, {2, 0}, {2, 50}, {3, 20}, {3, 100}};

// Every call of the program that can wait for someone else, or for long,
// ends promptly on a stop and leaves what the render leaves: a write into a
// FIFO or pipe whose reader stopped reading (a paused player, `--out
// /dev/stdout | less`), a log line into a standard output no one reads, the
// stop's own line into a standard error no one reads (`2>&1 | less`), the
// loading of many samples (a project's for the render, the library's at a
// windowed run's set-up) and the decoding of one long sample, a benchmark's
// start-up (its window and GL context, then its set-up's steps: each ends
// start-up before the next) and its first frame, and a backlog of input that
// a windowed run works through (no event is handed over after the stop).
// The waits for a FIFO's reader are
// AWaitForAFifosReaderEndsOnAStop; the windowed run's joins, sleeps, the
// recorder's writer and the saves' copies are in StoppedSessionTest.cpp.
// Any number of stops at any moment ends them alike: every row meets one,
// two or three stops of one signal, 0 to 100 ms apart (a user pressing
// CTRL+C again, a second stop landing inside the wait that the first left);
// the signal changes from pattern to pattern, so each row meets each stop
// signal. The rows of one pattern run side by side.
void every_blocking_call_ends_on(const size_t pattern) {
    const std::string tone = tone_project().string();
    velumo_test::TempDir library_home;
    std::filesystem::create_directories(library_home.path() / "samples");
    std::vector<float> ramp(48000); // a quiet one
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 256) / 32767.0f;
    for (int i = 0; i < sample_count; ++i)
        velumo_test::write_wav(library_home.path() / "samples" / (std::string("s") + std::to_string(1000 + i) + ".wav"),
                               ramp);
    const auto many = library_home.path() / "many.tarnwick";
    std::filesystem::create_directories(many);
    velumo_test::write_file(many / "project.json",
                            R"({"version": 4, "id_counter": 2, "generators": [{"type": "generator_sampler", "id": 1,)"
                            R"( "sample_name": "s1000"}]})");
    // a project with one long sample: ten minutes of stereo, decoded in one
    // piece (its floats' pages outnumber those of a program's leaving)
    const auto long_one = library_home.path() / "long.tarnwick";
    velumo_test::write_wav(long_one / "samples" / "long.wav", std::vector<float>(2 * 48000 * 600, 0.25f),
                           velumo_test::WavSamples::Pcm16, 2);
    velumo_test::write_file(long_one / "project.json",
                            R"({"version": 4, "id_counter": 2, "generators": [{"type": "generator_sampler", "id": 1,)"
                            R"( "sample_name": "long"}]})");
    // a library of two samples a reload reads whole unless it sees the stop:
    // a minute of stereo each, the same file under two names
    const auto two_long = library_home.path() / "two-long";
    velumo_test::write_wav(two_long / "long.wav", std::vector<float>(2 * 48000 * 60, 0.25f),
                           velumo_test::WavSamples::Pcm16, 2);
    std::filesystem::create_symlink(two_long / "long.wav", two_long / "long2.wav");
    struct Row {
        const char*                       what;
        std::function<void(const Stops&)> run;
    };
    // a render whose --out is a FIFO (or standard output made a FIFO) that
    // holds a full pipe no one reads
    const auto stalled_stream = [&](const Stops& stops, bool through_stdout) {
        const int signal = stops.signal;
        velumo_test::TempDir home;
        const auto           fifo = through_stdout ? home.path() / "stdout.txt" : home.path() / "pipe";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // never reads
        ASSERT_GE(reader, 0);
        const std::string out   = through_stdout ? "/dev/stdout" : fifo.string();
        const pid_t       pid   = start_program({"--render-offline", tone, "--seconds", "86400", "--out", out,
                                                 "--resource-path", home.path().string()},
                                                home.path());
        ASSERT_GT(pid, 0);
        // nearly full: the render waits for the reader from here on
        EXPECT_TRUE(wait_for_state(pid, "the pipe filled", [&] { return bytes_waiting(reader) >= 49152; }));
        send_stops(pid, stops);
        const ProgramRun run = finish_within(pid, home.path(), velumo_test::last_resort_wait, !through_stdout);
        ::close(reader);
        expect_stopped(run, signal,
                       std::string("the render was stopped ( ") + signal_name(signal) + " ): what went to '" + out +
                           "' is cut short");
    };
    // a render whose console (standard output and error, `2>&1 | less`) is a
    // pipe no one reads: full of its WAV when that goes to standard output
    // too, else filled beforehand. The stop's line is dropped when the pipe
    // does not take it; the program ends all the same.
    const auto stalled_console = [&](const Stops& stops, bool wav_to_stdout) {
        velumo_test::TempDir home;
        const auto           fifo = home.path() / "console";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // reads only at the end
        ASSERT_GE(reader, 0);
        if (!wav_to_stdout) {
            ASSERT_TRUE(velumo_test::fill_fifo(fifo));
        }
        const std::string out = wav_to_stdout ? "/dev/stdout" : (home.path() / "a.wav").string();
        std::vector<std::string> argv{TARNWICK_PROGRAM, "--render-offline", tone, "--seconds", "86400", "--out", out,
                                      "--resource-path", home.path().string()};
        velumo_test::ChildSetup setup;
        setup.stdout_file = fifo;
        setup.stderr_file = fifo;
        const pid_t pid   = velumo_test::spawn_child(argv, program_environment(home.path()), setup);
        ASSERT_GT(pid, 0);
        if (wav_to_stdout) {
            EXPECT_TRUE(wait_for_state(pid, "the pipe filled", [&] { return bytes_waiting(reader) >= 49152; }));
        } else {
            EXPECT_TRUE(wait_for_state(pid, "a wait for the reader", [&] { return waiting_to_write(pid); }));
        }
        send_stops(pid, stops);
        const ProgramRun run = finish_within(pid, home.path(), velumo_test::last_resort_wait, false);
        std::string      console;
        read_available(reader, console);
        ::close(reader);
        const std::string lines = console.substr(console.find("VELUMO") == std::string::npos ? console.size()
                                                                                              : console.find("VELUMO"));
        EXPECT_EQ(run.status, 128 + stops.signal) << "-1: ended by the signal, -2: still running\n" << lines;
        EXPECT_EQ(lines.find("ERROR: AddressSanitizer"), std::string::npos) << lines;
        EXPECT_LE(occurrences(console, signal_name(stops.signal)), 1u) << lines;
    };
    // a benchmark of `project` stopped once its log reached `step`: it ends
    // before its set-up gets as far as `not_reached`, which it would reach
    // unstopped; with `quiet_after_step`, the step itself says nothing of it.
    // With `decoded`, the stop comes while it decodes that sample.
    const auto stopped_benchmark_start_up = [&](const Stops& stops, const std::string& step,
                                                const std::string& not_reached, const std::string& project,
                                                bool quiet_after_step = false, const std::filesystem::path& decoded = {}) {
        const int            signal = stops.signal;
        velumo_test::TempDir home;
        const pid_t pid = start_program({"--benchmark", project, "--seconds", "100", "--window-size=320x180",
                                         "--resource-path", home.path().string()},
                                        home.path());
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(wait_for_state(pid, "the line '" + step + "'",
                                   [&] { return slurp(home.path() / "stdout.txt").find(step) != std::string::npos; }));
        if (decoded.empty()) {
            send_stops(pid, stops);
        } else {
            expect_stops_end_the_decoding(pid, decoded, stops);
        }
        const ProgramRun run = finish_within(pid, home.path());
        expect_stopped(run, signal, std::string("the benchmark was stopped ( ") + signal_name(signal) + " ): no report");
        if (quiet_after_step) expect_only_the_stop_after(run, step, "the benchmark was stopped (");
        EXPECT_EQ(run.out.find(not_reached), std::string::npos) << "start-up went on after the stop\n" << run.out;
    };
    // A benchmark held once its log reached "registered subsystems", its set-up
    // about to begin or under way, and stopped while held: what it printed
    // by then shows how far set-up had come, and however far that was (a
    // loaded machine lets it run on before the test reads its log), no step
    // begins after the hold that had not begun before it. Each pair is the
    // last line before one of set-up's stop checks and the first line that
    // only a run past that check prints.
    const auto held_benchmark_set_up = [&](const Stops& stops) {
        velumo_test::TempDir home;
        const pid_t pid = start_program({"--benchmark", tone, "--seconds", "100", "--window-size=320x180",
                                         "--resource-path", home.path().string()},
                                        home.path());
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(wait_for_state(pid, "the line 'registered subsystems'", [&] {
            return slurp(home.path() / "stdout.txt").find("registered subsystems") != std::string::npos;
        }));
        EXPECT_TRUE(hold(pid));
        const std::string before_hold = slurp(home.path() / "stdout.txt");
        ::kill(pid, stops.signal);
        ::kill(pid, SIGCONT);
        for (int more = 1; more < stops.count; ++more) {
            std::this_thread::sleep_for(std::chrono::milliseconds(stops.apart_ms));
            ::kill(pid, stops.signal);
        }
        const ProgramRun run = finish_within(pid, home.path());
        expect_stopped(run, stops.signal, std::string("the benchmark was stopped ( ") + signal_name(stops.signal) + " ): no report");
        const std::pair<const char*, const char*> checked_steps[] = {
            {"icon atlas: ", "cursor: "},              // after the fonts, the theme, the icons
            {"resource folder: ", "opened project '"}, // after the cursor, the commands, the folders
            {"opened project '", "set-up: "},          // after the project
        };
        for (const auto& [last_before_check, past_check] : checked_steps) {
            if (before_hold.find(last_before_check) != std::string::npos) continue;
            EXPECT_EQ(run.out.find(past_check), std::string::npos)
                << "set-up went on after the stop: held before '" << last_before_check << "'\n" << run.out;
        }
    };
    // A windowed run handed a backlog of input, keys typed while the program
    // could not read them (held with SIGSTOP, as a busy or loaded machine
    // holds it), then stopped. Each 's' (SOLO) answers with a line; 'w'
    // does nothing, and keeps two presses of 's' from looking like a held
    // key's repeats. Inside the backlog: the stop comes while its first
    // key, CTRL+r, reloads the library, and no later key is handled, nor
    // does the reload it cut short take samples away. During set-up: the
    // program is held while set-up decodes the library's first, long sample,
    // and the keys and the stop come while it is held, so the stop finds
    // set-up at work however slow the machine; no key is handled at all
    // (typed before the stop, but the set-up it cut short is never handed input).
    // (typed_during_reload: the keys are typed while a CTRL+r decodes one
    // long sample, the program busy and its X connection holding them.
    // reload_at_stop, save_and_reload_at_stop: a CTRL+r, or a CTRL+s and a
    // CTRL+r, typed just before the first stop, on a library of two long
    // samples: the keys are handed over with the stop held back, the save
    // runs whole and the reload ends at once, having read next to nothing,
    // where it read the library whole before)
    enum class Backlog { queued, during_setup, typed_during_reload, reload_at_stop, save_and_reload_at_stop };
    const auto stopped_backlog = [&](const Stops& stops, Backlog backlog) {
        const bool during_setup = backlog == Backlog::during_setup;
        const bool at_stop = backlog == Backlog::reload_at_stop || backlog == Backlog::save_and_reload_at_stop;
        const bool saves   = backlog == Backlog::save_and_reload_at_stop;
        if (!velumo_test::WindowedSession::missing_tool().empty()) return; // StoppedSessionTest says what is missing
        velumo_test::TempDir home;
        const auto           resources = home.path() / "res";
        std::filesystem::create_directories(resources);
        velumo_test::write_file(resources / "app-state.json", R"({"show_info": false, "show_ops": false})");
        if (backlog == Backlog::typed_during_reload) {
            std::filesystem::create_directories(resources / "samples");
            std::filesystem::create_symlink(long_one / "samples" / "long.wav", resources / "samples" / "long.wav");
        } else if (at_stop) {
            std::filesystem::create_symlink(two_long, resources / "samples");
        } else if (during_setup) { // the long one sorts first
            std::filesystem::create_directories(resources / "samples");
            std::filesystem::create_symlink(long_one / "samples" / "long.wav", resources / "samples" / "0long.wav");
            for (const auto& entry : std::filesystem::directory_iterator(library_home.path() / "samples"))
                std::filesystem::create_symlink(entry.path(), resources / "samples" / entry.path().filename());
        } else {
            std::filesystem::create_symlink(library_home.path() / "samples", resources / "samples");
        }
        velumo_test::WindowedSession session(home.path());
        ASSERT_TRUE(session.start_display()) << session.display_log();
        ASSERT_TRUE(session.launch({TARNWICK_PROGRAM, "--resource-path", resources.string(), "--window-size=640x360"},
                                   {"SDL_AUDIODRIVER=dummy"}));
        if (during_setup) {
            ASSERT_TRUE(session.wait_for_log("loading sample: ")) << session.log();
            ::kill(session.program(), SIGSTOP);
            ASSERT_TRUE(hold(session.program())) << session.log();
            ASSERT_EQ(occurrences(session.log(), "loading sample: "), 1u) << "set-up went past the long sample\n"
                                                                            << session.log();
            std::optional<std::string> window;
            ASSERT_TRUE(session.wait_for("a visible window named 'Tarnwick'", [&] {
                window = session.xdotool({"search", "--onlyvisible", "--name", "Tarnwick"});
                return window && !window->empty();
            })) << session.log();
            ASSERT_TRUE(session.xdotool({"mousemove", "--window", window->substr(0, window->find('\n')), "300", "200"}));
        } else {
            ASSERT_TRUE(session.take_window("640x360", 300, 200)) << session.log();
        }
        const pid_t              pid = session.program();
        std::uintmax_t           read_before_stop = 0;
        std::vector<std::string> keys{"key", "--delay", "10"};
        if (backlog == Backlog::queued) keys.push_back("ctrl+r");
        for (int i = 0; i < 20; ++i) keys.insert(keys.end(), {"s", "w"});
        if (backlog == Backlog::typed_during_reload) {
            // the reload takes seconds: the same long sample under eight names
            for (int i = 2; i <= 8; ++i)
                std::filesystem::create_symlink(long_one / "samples" / "long.wav",
                                                resources / "samples" / ("long" + std::to_string(i) + ".wav"));
            ASSERT_TRUE(session.xdotool({"key", "ctrl+r"}));
            // set-up loaded it once: the second time is the reload
            ASSERT_TRUE(session.wait_for("the reload's first 'loading sample: ' line",
                                         [&] { return occurrences(session.log(), "loading sample: ") > 1; }))
                << session.log();
            ASSERT_TRUE(session.xdotool(keys));
        } else if (at_stop) {
            ::kill(pid, SIGSTOP); // what is typed now waits in the program's X connection
            const bool typed = session.xdotool(saves ? std::vector<std::string>{"key", "--delay", "10", "ctrl+s", "ctrl+r"}
                                                     : std::vector<std::string>{"key", "ctrl+r"})
                                   .has_value();
            ::kill(pid, stops.signal); // right behind the keys
            read_before_stop = io_bytes(pid, "rchar: ");
            ::kill(pid, SIGCONT);
            ASSERT_TRUE(typed);
        } else if (during_setup) { // held since its first sample: the keys wait, the stops stay pending
            const bool typed = session.xdotool(keys).has_value();
            send_stops(pid, stops);
            ::kill(pid, SIGCONT);
            ASSERT_TRUE(typed);
        } else {
            ::kill(pid, SIGSTOP); // what is typed now waits in the program's X connection
            const bool typed = session.xdotool(keys).has_value();
            ::kill(pid, SIGCONT);
            ASSERT_TRUE(typed);
        }
        if (backlog == Backlog::queued) {
            // the reload under way
            EXPECT_TRUE(session.wait_for("the reload's first 'loading sample: ' line",
                                         [&] { return occurrences(session.log(), "loading sample: ") > sample_count; },
                                         std::chrono::milliseconds(2)))
                << session.log();
        }
        if (at_stop) {
            for (int more = 1; more < stops.count; ++more) {
                std::this_thread::sleep_for(std::chrono::milliseconds(stops.apart_ms));
                ::kill(pid, stops.signal);
            }
            // what it read after the stop, taken before it is reaped
            EXPECT_TRUE(wait_for_end(pid, "the stop")) << session.log();
            const std::uintmax_t read = io_bytes(pid, "rchar: ") - read_before_stop;
            EXPECT_LT(read, std::filesystem::file_size(two_long / "long.wav") * 3 / 2)
                << "the reload read the library after the stop";
        } else if (!during_setup) {
            send_stops(pid, stops);
        }
        const std::optional<velumo_test::Ending> ending = session.wait_end();
        ASSERT_TRUE(ending.has_value()) << "still running after the stop\n" << session.log();
        const std::string all = session.log();
        EXPECT_TRUE(ending->exited) << all;
        EXPECT_EQ(ending->status, 128 + stops.signal) << all;
        for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
            EXPECT_EQ(all.find(report), std::string::npos) << all;
        EXPECT_EQ(occurrences(all, std::string("stopped ( ") + signal_name(stops.signal) + " ): nothing was unsaved\n"),
                  1u)
            << all;
        EXPECT_EQ(occurrences(all, signal_name(stops.signal)), 1u) << "one line tells of the stop\n" << all;
        EXPECT_EQ(occurrences(all, "SOLO o"), 0u) << "keys were handled after the stop\n" << all;
        EXPECT_EQ(occurrences(all, "RELOAD SAMPLES"), 0u) << "a reload cut short took samples away\n" << all;
        // a key held down while the program was busy may reach it as CTRL+s (SAVE); a CTRL+s
        // just before one stop saves, and a second stop may come before it is handed over
        if (saves && stops.count == 1) {
            EXPECT_EQ(occurrences(all, "SAVED"), 1u) << "the CTRL+s just before the stop did not save\n" << all;
        } else {
            EXPECT_LE(occurrences(all, "SAVED"), saves ? 1u : 0u) << "keys were handled after the stop\n" << all;
        }
        // set-up's two, and at most the one a reload began before it saw the stop
        if (at_stop) {
            EXPECT_LT(occurrences(all, "loading sample: "), 4u) << "the reload went on after the stop\n" << all;
        }
    };
    const Row rows[] = {
        {"opening the window and its GL context at a benchmark's start",
         [&](const Stops& stops) { stopped_benchmark_start_up(stops, "init subsystems", "registered subsystems", tone); }},
        {"the set-up steps of a benchmark (fonts, icons, folders, its project)",
         [&](const Stops& stops) { held_benchmark_set_up(stops); }},
        {"the loading of a benchmark's project, whose one long sample is decoded in one piece",
         [&](const Stops& stops) {
             stopped_benchmark_start_up(stops, "loading sample: ", "opened project", long_one.string(), true,
                                        long_one / "samples" / "long.wav");
         }},
        {"the first frame of a benchmark (its canvas, the scene's shaders) that outlasts its seconds",
         [&](const Stops& stops) {
             velumo_test::TempDir home;
             const pid_t pid = start_program({"--benchmark", tone, "--seconds", "0.001", "--window-size=320x180",
                                              "--resource-path", home.path().string()},
                                             home.path());
             ASSERT_GT(pid, 0);
             // the first frame has made its canvas
             EXPECT_TRUE(wait_for_state(pid, "the line 'scene canvas: '", [&] {
                 return slurp(home.path() / "stdout.txt").find("scene canvas: ") != std::string::npos;
             }));
             send_stops(pid, stops);
             const ProgramRun run = finish_within(pid, home.path());
             expect_stopped(run, stops.signal,
                            std::string("the benchmark was stopped ( ") + signal_name(stops.signal) + " ): no report");
             EXPECT_EQ((run.out + run.err).find("the benchmark measured no frame"), std::string::npos)
                 << "a stopped benchmark judged its frames\n" << run.err;
         }},
        {"a write into a FIFO whose reader stopped reading", [&](const Stops& stops) { stalled_stream(stops, false); }},
        {"a write into --out /dev/stdout, a pipe whose reader stopped reading",
         [&](const Stops& stops) { stalled_stream(stops, true); }},
        {"a log line into a standard output no one reads",
         [&](const Stops& stops) {
             const int            signal = stops.signal;
             velumo_test::TempDir home;
             const auto           fifo = home.path() / "stdout.txt";
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // never reads
             ASSERT_GE(reader, 0);
             ASSERT_TRUE(velumo_test::fill_fifo(fifo)); // the pipe stays full: its reader holds it
             const auto  out = home.path() / "a.wav";
             const pid_t pid = start_program({"--render-offline", tone, "--seconds", "86400", "--out", out.string(),
                                              "--resource-path", home.path().string()},
                                             home.path());
             ASSERT_GT(pid, 0);
             // waiting for its reader, at its first log line
             EXPECT_TRUE(wait_for_state(pid, "a wait for the reader", [&] { return waiting_to_write(pid); }));
             send_stops(pid, stops);
             const ProgramRun run = finish_within(pid, home.path(), velumo_test::last_resort_wait, false);
             ::close(reader);
             EXPECT_EQ(run.status, 128 + signal) << "-1: ended by the signal, -2: still running\n" << run.err;
             expect_no_sanitizer_report(run);
             EXPECT_NE(run.err.find(std::string("the render was stopped ( ") + signal_name(signal) + " )"),
                       std::string::npos)
                 << run.err;
             std::vector<std::string> left = names_in(home.path());
             std::sort(left.begin(), left.end());
             EXPECT_EQ(left, (std::vector<std::string>{"stderr.txt", "stdout.txt"})) << run.err;
         }},
        {"a write into --out /dev/stdout and the stop's line into the same pipe, whose reader stopped reading",
         [&](const Stops& stops) { stalled_console(stops, true); }},
        {"log lines into a standard output and error no one reads",
         [&](const Stops& stops) { stalled_console(stops, false); }},
        {"loading the samples of a project to render",
         [&](const Stops& stops) {
             const int            signal = stops.signal;
             velumo_test::TempDir home;
             std::filesystem::create_symlink(library_home.path() / "samples", home.path() / "samples");
             const auto  out = home.path() / "a.wav";
             const pid_t pid = start_program({"--render-offline", many.string(), "--seconds", "1", "--out",
                                              out.string(), "--resource-path", home.path().string()},
                                             home.path());
             ASSERT_GT(pid, 0);
             EXPECT_TRUE(wait_for_state(pid, "the line 'loading sample: '", [&] {
                 return slurp(home.path() / "stdout.txt").find("loading sample: ") != std::string::npos;
             }));
             send_stops(pid, stops);
             const ProgramRun run = finish_within(pid, home.path());
             expect_stopped(run, signal, std::string("the render was stopped ( ") + signal_name(signal) +
                                             " ): nothing was written");
             EXPECT_LT(occurrences(run.out, "loading sample: "), static_cast<size_t>(sample_count)) << "all were loaded";
             EXPECT_FALSE(std::filesystem::exists(out));
         }},
        {"a backlog of input that a run with a window works through",
         [&](const Stops& stops) { stopped_backlog(stops, Backlog::queued); }},
        {"input typed while a command of a run with a window decodes one long sample",
         [&](const Stops& stops) { stopped_backlog(stops, Backlog::typed_during_reload); }},
        {"input typed while the set-up of a run with a window loads the library",
         [&](const Stops& stops) { stopped_backlog(stops, Backlog::during_setup); }},
        {"a CTRL+r typed just before the stop, on a library of two long samples",
         [&](const Stops& stops) { stopped_backlog(stops, Backlog::reload_at_stop); }},
        {"a CTRL+s and a CTRL+r typed just before the stop, on a library of two long samples",
         [&](const Stops& stops) { stopped_backlog(stops, Backlog::save_and_reload_at_stop); }},
        {"decoding one long sample of a project to render",
         [&](const Stops& stops) {
             velumo_test::TempDir home;
             const auto           out = home.path() / "a.wav";
             const pid_t pid = start_program({"--render-offline", long_one.string(), "--seconds", "1", "--out",
                                              out.string(), "--resource-path", home.path().string()},
                                             home.path());
             ASSERT_GT(pid, 0);
             expect_stops_end_the_decoding(pid, long_one / "samples" / "long.wav", stops);
             const ProgramRun run = finish_within(pid, home.path());
             expect_stopped(run, stops.signal, std::string("the render was stopped ( ") + signal_name(stops.signal) +
                                                   " ): nothing was written");
             expect_only_the_stop_after(run, "loading sample: ", "the render was stopped (");
             // what loadSample says once a stereo file is decoded whole
             EXPECT_EQ(run.err.find("only mono samples are supported"), std::string::npos)
                 << "the decoding went on after the stop\n" << run.err;
             EXPECT_EQ(run.err.find("failed"), std::string::npos) << "a cut-short decoding is no failure\n" << run.err;
             EXPECT_FALSE(std::filesystem::exists(out));
         }},
        {"loading the project of a run with a window, whose one long sample is decoded in one piece",
         [&](const Stops& stops) {
             velumo_test::TempDir home;
             const pid_t pid = start_program({"--project", long_one.string(), "--resource-path", home.path().string()},
                                             home.path());
             ASSERT_GT(pid, 0);
             expect_stops_end_the_decoding(pid, long_one / "samples" / "long.wav", stops);
             const ProgramRun run = finish_within(pid, home.path());
             expect_stopped(run, stops.signal,
                            std::string("stopped ( ") + signal_name(stops.signal) + " ): nothing was unsaved");
             expect_only_the_stop_after(run, "loading sample: ", "stopped (");
         }},
        {"loading the library's samples at the set-up of a run with a window",
         [&](const Stops& stops) {
             const int            signal = stops.signal;
             velumo_test::TempDir home;
             std::filesystem::create_symlink(library_home.path() / "samples", home.path() / "samples");
             const pid_t pid = start_program({"--resource-path", home.path().string()}, home.path());
             ASSERT_GT(pid, 0);
             EXPECT_TRUE(wait_for_state(pid, "the line 'loading sample: '", [&] {
                 return slurp(home.path() / "stdout.txt").find("loading sample: ") != std::string::npos;
             }));
             send_stops(pid, stops);
             const ProgramRun run = finish_within(pid, home.path());
             expect_stopped(run, signal, std::string("stopped ( ") + signal_name(signal) + " ): nothing was unsaved");
             EXPECT_LT(occurrences(run.out, "loading sample: "), static_cast<size_t>(sample_count)) << "all were loaded";
         }},
    };
    const auto [count, apart] = stop_patterns[pattern];
    std::vector<std::thread> runs;
    for (size_t row_at = 0; row_at < std::size(rows); ++row_at) {
        const Row&  row = rows[row_at];
        const Stops stops{velumo::stop_signals[(row_at + pattern) % std::size(velumo::stop_signals)], count, apart};
        runs.emplace_back([&row, stops] {
            SCOPED_TRACE(std::string(row.what) + ", " + std::to_string(stops.count) + " x " +
                         signal_name(stops.signal) + " " + std::to_string(stops.apart_ms) + " ms apart");
            row.run(stops);
        });
    }
    for (std::thread& run : runs) run.join();
}

} // namespace

// One pattern of stops a test: together they take longer on a loaded
// machine than one test may.
TEST(StoppedProgramTest, EveryBlockingCallEndsOnOneStop) { every_blocking_call_ends_on(0); }
TEST(StoppedProgramTest, EveryBlockingCallEndsOnTwoStopsAtOnce) { every_blocking_call_ends_on(1); }
TEST(StoppedProgramTest, EveryBlockingCallEndsOnTwoStops50msApart) { every_blocking_call_ends_on(2); }
TEST(StoppedProgramTest, EveryBlockingCallEndsOnThreeStops20msApart) { every_blocking_call_ends_on(3); }
TEST(StoppedProgramTest, EveryBlockingCallEndsOnThreeStops100msApart) { every_blocking_call_ends_on(4); }

// A program started with a stop signal ignored (`nohup` ignores SIGHUP, a
// shell starts its background jobs with SIGINT ignored) keeps ignoring it:
// the render goes on past it, and another stop still ends it.
TEST(StoppedProgramTest, ASignalIgnoredAtStartStaysIgnored) {
    struct Case {
        int         ignored;
        const char* trap;
        int         stop; // sent once the render went on past the ignored one
    };
    const Case cases[] = {
        {SIGHUP, "HUP", SIGTERM}, {SIGINT, "INT", SIGTERM}, {SIGQUIT, "QUIT", SIGINT}, {SIGTERM, "TERM", SIGQUIT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(signal_name(c.ignored));
        velumo_test::TempDir home;
        const auto           folder = home.path() / "out";
        std::filesystem::create_directories(folder);
        // the shell's `trap "" SIG` is what nohup and a background job do: the program starts with it ignored
        const std::vector<std::string> args{"-c", std::string("trap '' ") + c.trap + "; exec \"$0\" \"$@\"",
                                            TARNWICK_PROGRAM, "--render-offline", tone_project().string(),
                                            "--seconds", "86400", "--out", (folder / "a.wav").string(),
                                            "--resource-path", home.path().string()};
        velumo_test::ChildSetup setup;
        setup.stdout_file = home.path() / "stdout.txt";
        setup.stderr_file = home.path() / "stderr.txt";
        std::vector<std::string> argv{"/bin/sh"};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = velumo_test::spawn_child(argv, program_environment(home.path()), setup);
        ASSERT_GT(pid, 0);
        // how far the render got
        const auto written = [&] { return bytes_written_by(pid); };
        EXPECT_TRUE(wait_for_state(pid, "4 MB of the render written", [&] { return written() > (4u << 20); }));
        ::kill(pid, c.ignored);
        const std::uintmax_t at_signal = written();
        // a handled stop would end it at its next block; ignored, it renders on
        EXPECT_TRUE(wait_for_state(pid, "4 MB more written after the ignored signal",
                                   [&] { return written() > at_signal + (4u << 20); }));
        ::kill(pid, c.stop);
        const ProgramRun run = finish_within(pid, home.path());
        expect_stopped(run, c.stop, std::string("the render was stopped ( ") + signal_name(c.stop) + " ): nothing was written");
        EXPECT_EQ(names_in(folder), std::vector<std::string>{}) << run.err;
    }
}

// A wait for a FIFO's reader ends promptly on a stop, in a render and in a
// benchmark alike, leaves nothing beside the FIFO and says so on one line.
TEST(StoppedProgramTest, AWaitForAFifosReaderEndsOnAStop) {
    struct Case {
        const char*              what;
        std::vector<std::string> args; // the FIFO follows
        int                      signal;
        std::string              line;
    };
    const std::string tone    = tone_project().string();
    const Case        cases[] = {
        {"render out, SIGHUP", {"--render-offline", tone, "--seconds", "1", "--out"}, SIGHUP,
         "the render was stopped ( SIGHUP ): nothing was written"},
        {"render out, SIGINT", {"--render-offline", tone, "--seconds", "1", "--out"}, SIGINT,
         "the render was stopped ( SIGINT ): nothing was written"},
        {"render out, SIGTERM", {"--render-offline", tone, "--seconds", "1", "--out"}, SIGTERM,
         "the render was stopped ( SIGTERM ): nothing was written"},
        {"render out, SIGQUIT", {"--render-offline", tone, "--seconds", "1", "--out"}, SIGQUIT,
         "the render was stopped ( SIGQUIT ): nothing was written"},
        {"render report, SIGINT", {"--render-offline", tone, "--seconds", "1", "--report"}, SIGINT,
         "the render was stopped ( SIGINT ): the report was not written"},
        {"benchmark report, SIGTERM",
         {"--benchmark", tone, "--seconds", benchmark_seconds, "--window-size=320x180", "--report"},
         SIGTERM,
         "the benchmark was stopped ( SIGTERM ): no report"},
        {"benchmark report, SIGHUP",
         {"--benchmark", tone, "--seconds", benchmark_seconds, "--window-size=320x180", "--report"},
         SIGHUP,
         "the benchmark was stopped ( SIGHUP ): no report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velumo_test::TempDir home;
        const auto           folder = home.path() / "out";
        std::filesystem::create_directories(folder);
        const auto fifo = folder / "pipe";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {fifo.string(), "--resource-path", home.path().string()});
        const pid_t pid = start_program(args, home.path());
        ASSERT_GT(pid, 0);

        const std::string waiting = "waiting for a reader of '" + fifo.string() + "'";
        EXPECT_TRUE(wait_for_state(pid, "the line '" + waiting + "'",
                                   [&] { return slurp(home.path() / "stdout.txt").find(waiting) != std::string::npos; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // well inside the wait
        ::kill(pid, c.signal);
        const ProgramRun run = finish_within(pid, home.path());
        expect_stopped(run, c.signal, c.line);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"pipe"}) << run.err;
    }
}

// --quit-after-frames during a benchmark cuts it short: it says so, writes no
// report and fails, so that no script takes it for a finished run.
TEST(StoppedProgramTest, ABenchmarkCutShortSaysSoAndFails) {
    velumo_test::TempDir home;
    const auto           report = home.path() / "r.json";
    const ProgramRun     run    = run_program({"--benchmark", tone_project().string(), "--seconds", "100",
                                               "--quit-after-frames", "2", "--report", report.string(),
                                               "--resource-path", home.path().string()},
                                              home.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    expect_no_sanitizer_report(run);
    EXPECT_NE(run.err.find("the benchmark did not finish: `--quit-after-frames` ended it before its 100 s. no report."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("\"mode\""), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(report));
}
