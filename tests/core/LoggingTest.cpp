#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/FullFifo.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/core/Logging.h"

using namespace velumo;

namespace {

// Runs `body` with the given stream redirected into a file and returns what
// was written there.
template <typename F>
std::string capture_stream(FILE* stream, F body) {
    velumo_test::TempDir dir;
    const auto           file = dir / "out.txt";
    std::fflush(stream);
    const int saved = dup(fileno(stream));
    FILE*     sink  = std::fopen(file.c_str(), "w");
    dup2(fileno(sink), fileno(stream));
    body();
    std::fflush(stream);
    dup2(saved, fileno(stream));
    close(saved);
    std::fclose(sink);
    return velumo_test::read_file(file);
}

std::string run_command(const std::string& command) {
    std::string result;
    FILE*       pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.append(buffer, n);
    pclose(pipe);
    return result;
}

const std::string kStamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";

} // namespace

TEST(Logging, ArgumentsJoinWithoutSeparator) {
    velumo_test::LogCapture log;
    error("pixel buffer size (", 1024, ") does not match the surface size (", 2048, "). skipping.");
    ASSERT_EQ(log.errors().size(), 1u);
    const std::string line = log.errors()[0];
    const std::string message = "pixel buffer size (1024) does not match the surface size (2048). skipping.";
    ASSERT_GE(line.size(), message.size());
    EXPECT_EQ(line.substr(line.size() - message.size()), message);
}

TEST(Logging, ArgumentFormats) {
    struct Case {
        std::string expected;
        std::string actual;
    };
    const std::vector<Case> cases = {
        {"0.1", log_detail::join(0.1f)},
        {"100", log_detail::join(100.0)},
        {"1.23457e+06", log_detail::join(1234567.0)},
        {"1e-05", log_detail::join(0.00001)},
        {"48000", log_detail::join(48000.0f)},
        {"0.5", log_detail::join(0.5)},
        {"-3", log_detail::join(-3)},
        {"64", log_detail::join(size_t{64})},
        {"x", log_detail::join('x')},
        {"abc", log_detail::join(std::string("abc"))},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Logging, NullTextEndsTheMessageButTheLineIsWritten) {
    velumo_test::LogCapture log;
    const char* nothing = nullptr;
    warning("before ", nothing, "after");
    ASSERT_EQ(log.warnings().size(), 1u);
    const std::string line = log.warnings()[0];
    EXPECT_NE(line.find("before "), std::string::npos);
    EXPECT_EQ(line.find("after"), std::string::npos);
}

TEST(Logging, LineShapeOnStreams) {
    // tests run with stdout redirected, so no escapes are expected
    ASSERT_FALSE(terminal_colors_enabled());
    const std::string out = capture_stream(stdout, [] { console("hello ", 42); });
    EXPECT_TRUE(std::regex_match(out, std::regex(kStamp + " VELUMO\\.CONSOLE : hello 42\n"))) << out;

    const std::string err = capture_stream(stderr, [] {
        warning("careful");
        error("broken");
    });
    EXPECT_TRUE(std::regex_match(err, std::regex(kStamp + " VELUMO\\.WARNING : careful\n" + kStamp +
                                                 " VELUMO\\.ERROR   : broken\n")))
        << err;
}

// The lines of a start-up whose console waits to learn where it goes come
// out in the order they were logged, on one stream as on a terminal
// (`2>&1`): a warning logged while the console is held does not jump ahead
// of the console lines before it.
TEST(Logging, HeldLinesKeepTheirOrder) {
    velumo_test::TempDir dir;
    const auto           file = dir / "both.txt";
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(STDOUT_FILENO);
    const int saved_err = dup(STDERR_FILENO);
    const int both      = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    ASSERT_GE(both, 0);
    dup2(both, STDOUT_FILENO);
    dup2(both, STDERR_FILENO);
    hold_console_lines();
    console("first");
    warning("second");
    console("third");
    error("fourth");
    release_console_lines();
    console("fifth");
    dup2(saved_out, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    close(saved_out);
    close(saved_err);
    close(both);
    const std::string written = velumo_test::read_file(file);
    size_t            last    = 0;
    for (const char* word : {"first", "second", "third", "fourth", "fifth"}) {
        const size_t at = written.find(std::string(" : ") + word + "\n");
        ASSERT_NE(at, std::string::npos) << word << " is missing:\n" << written;
        EXPECT_GE(at, last) << word << " came out of order:\n" << written;
        last = at;
    }
}

TEST(Logging, HeaderSwitchOffLeavesTheMessageAlone) {
    warning_header_enabled = false;
    const std::string err = capture_stream(stderr, [] { warning("plain"); });
    warning_header_enabled = true;
    EXPECT_EQ(err, "plain\n");
}

// A file name or OSC address with an escape sequence must not reach the
// terminal as one, nor one with a line feed split its line (and forge the
// next): control bytes are written visibly, other text unchanged.
TEST(Logging, ControlBytesInAMessageAreShownNotSent) {
    struct Case {
        std::string message;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"name\x1b[2J\x1b]0;title\x07", "name\\x1B[2J\\x1B]0;title\\x07"},
        {"cr\roverwrite", "cr\\x0Doverwrite"},
        {"del\x7f and nul-free", "del\\x7F and nul-free"},
        {"c1 \xc2\x9b" "31m", "c1 \\xC2\\x9B31m"},
        {"two\nlines\tand a tab", "two\\x0Alines\tand a tab"},
        {"a name\r\n2026-01-01 VELUMO.ERROR : forged", "a name\\x0D\\x0A2026-01-01 VELUMO.ERROR : forged"},
        {"Synth \xc3\xa9 \xe2\x82\xac \xc2\xa0", "Synth \xc3\xa9 \xe2\x82\xac \xc2\xa0"},
        {"ends with \xc2", "ends with \\xC2"},
        // no part of well-formed UTF-8: a lone 0x9B is a control sequence's start to a Latin-1 terminal
        {"lone \x9b" "31m", "lone \\x9B31m"},
        {"bad \xff\xfe\xc3 end", "bad \\xFF\\xFE\\xC3 end"},
        {"overlong \xc0\xaf and surrogate \xed\xa0\x80", "overlong \\xC0\\xAF and surrogate \\xED\\xA0\\x80"},
        {"cut \xe2\x82 short", "cut \\xE2\\x82 short"},
        {"astral \xf0\x9f\x8e\xb5", "astral \xf0\x9f\x8e\xb5"},
    };
    warning_header_enabled = false;
    for (const Case& c : cases) {
        const std::string err = capture_stream(stderr, [&] { warning(c.message); });
        EXPECT_EQ(err, c.written + "\n") << c.written;
    }
    warning_header_enabled = true;
}

TEST(Logging, EmptyMessageStillGivesALine) {
    const std::string out = capture_stream(stdout, [] { console(""); });
    EXPECT_TRUE(std::regex_match(out, std::regex(kStamp + " VELUMO\\.CONSOLE : \n"))) << out;
}

TEST(Logging, SinkReceivesLinesWithoutLineFeedAndOnlyItsLevel) {
    std::vector<std::string> seen;
    set_warning_sink([&](const std::string& line) { seen.push_back(line); });
    std::string err, out;
    err = capture_stream(stderr, [&] {
        out = capture_stream(stdout, [] {
            warning("to the sink");
            console("to stdout");
        });
        error("to stderr");
    });
    set_warning_sink({});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(std::regex_match(seen[0], std::regex(kStamp + " VELUMO\\.WARNING : to the sink")));
    EXPECT_NE(out.find("to stdout"), std::string::npos);
    EXPECT_NE(err.find("to stderr"), std::string::npos);
    EXPECT_EQ(err.find("to the sink"), std::string::npos);

    // an empty sink returns the level to its stream
    const std::string back = capture_stream(stderr, [] { warning("back"); });
    EXPECT_NE(back.find("back"), std::string::npos);
}

TEST(Logging, ConsolePiecesBuildOneLine) {
    const std::string out = capture_stream(stdout, [] {
        console_begin("label: ");
        console_append("first", ", ");
        console_append("second", "");
        console_append("\n");
    });
    EXPECT_TRUE(std::regex_match(out, std::regex(kStamp + " VELUMO\\.CONSOLE : label: first, second\n"))) << out;
}

TEST(Logging, TimestampShape) {
    const std::string stamp = timestamp();
    EXPECT_EQ(stamp.size(), 23u);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(kStamp)));
}

TEST(Logging, ManyThreadsLogWholeLines) {
    velumo_test::LogCapture log;
    // sinks are called on the logging thread; the capture serialises them
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) warning("thread ", t, " line ", i);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(log.warnings().size(), 8u * 200u);
}

// The colour decision is made once per process, so each case runs the probe
// as a child; `script` gives it a pseudo-terminal as stdout, and keeps its
// record of the session in a file of the test's own.
TEST(Logging, ColourRule) {
    struct Case {
        const char* env;
        bool        terminal;
        bool        coloured;
    };
    const std::vector<Case> cases = {
        {"env -u NO_COLOR TERM=xterm", true, true},
        {"env NO_COLOR= TERM=xterm", true, false},
        {"env NO_COLOR=1 TERM=xterm", true, false},
        {"env -u NO_COLOR TERM=dumb", true, false},
        {"env -u NO_COLOR TERM=unknown", true, false},
        {"env -u NO_COLOR -u TERM", true, false},
        {"env -u NO_COLOR TERM=", true, true},
        {"env -u NO_COLOR TERM=xterm", false, false},
    };
    velumo_test::TempDir dir;
    const std::string    typescript = (dir / "typescript").string();
    for (const auto& c : cases) {
        const std::string probe = std::string(c.env) + " " + VELUMO_LOG_PROBE + " msg";
        const std::string command =
            c.terminal ? "script -qec '" + probe + "' " + typescript + " 2>&1" : probe + " 2>&1";
        const std::string output = run_command(command);
        ASSERT_NE(output.find("msg"), std::string::npos) << command;
        const bool has_escape = output.find("\x1b[32m") != std::string::npos;
        EXPECT_EQ(has_escape, c.coloured) << command << "\n" << output;
        if (c.coloured) {
            // the header alone is coloured: escape, stamp and tag, reset, message
            EXPECT_TRUE(std::regex_search(
                output, std::regex("\x1b\\[32m" + kStamp + " VELUMO\\.CONSOLE : \x1b\\[0mmsg")))
                << output;
            EXPECT_NE(output.find("\x1b[33m"), std::string::npos);
            EXPECT_NE(output.find("\x1b[31m"), std::string::npos);
        }
    }
}

TEST(Logging, StderrOnTerminalButStdoutRedirectedCarriesNoEscapes) {
    // stdout to a file, stderr to the pseudo-terminal that `script` records
    velumo_test::TempDir dir;
    const std::string    out_file = (dir / "stdout.txt").string();
    const std::string    probe = std::string("env -u NO_COLOR TERM=xterm ") + VELUMO_LOG_PROBE + " msg > " + out_file;
    const std::string    typescript = (dir / "typescript").string();
    const std::string    output     = run_command("script -qec '" + probe + "' " + typescript + " 2>&1");
    EXPECT_NE(output.find("VELUMO.WARNING : msg"), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
}

namespace {

enum class Full { both, output, error };

// Runs the log probe with `args`, its standard output and error (`full`
// names which) one full pipe whose reader never reads, the other stream a
// file whose text ends in `other`; its exit status, or -1 when it was still
// waiting for the reader 20 s later (or died by a signal).
int run_into_a_full_pipe(const std::vector<std::string>& args, Full full = Full::both, std::string* other = nullptr) {
    velumo_test::TempDir dir;
    const auto           fifo = dir / "console";
    if (::mkfifo(fifo.c_str(), 0600) != 0) return -1;
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // never reads
    if (reader < 0 || !velumo_test::fill_fifo(fifo)) return -1; // full, and it stays so: its reader holds it open
    velumo_test::ChildSetup setup;
    setup.stdout_file = full == Full::error ? dir / "other" : fifo;
    setup.stderr_file = full == Full::output ? dir / "other" : fifo;
    const pid_t pid   = velumo_test::spawn_child(args, {}, setup);
    if (pid <= 0) return -1;
    // the limit only catches a hang
    const auto until  = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int        status = 0;
    pid_t      ended  = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(reader);
    if (other != nullptr && full != Full::both) *other = velumo_test::read_file(dir / "other");
    return ended != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Once a stop has arrived, a line waits for a stream that does not take it
// (a pipe into a paused pager, `2>&1 | less`) 50 ms at most, whatever number
// of further stops arrives and whenever: one that lands inside that wait
// shortens it, it never turns the line into a write that waits for the
// reader. Each row is a program whose standard output and error are one
// full pipe; it must end. It runs once with descriptors of its own for its
// streams, once without any left to open (as where /proc is missing), where
// the logger waits on the shared ones and an interrupted wait must not pass
// for a stream that is ready.
TEST(Logging, NoStopTurnsALineIntoAWaitForTheReader) {
    const std::pair<int, int> stops[] = {{1, 0}, {2, 0}, {2, 20}, {2, 50}, {3, 10}, {3, 60}}; // {stops, ms apart}
    std::vector<std::tuple<int, int, bool>> rows;
    for (const bool own : {true, false})
        for (const auto& [count, apart] : stops) rows.emplace_back(count, apart, own);
    for (const auto& [count, apart, own] : rows) {
        SCOPED_TRACE(std::to_string(count) + " stops " + std::to_string(apart) + " ms apart" +
                     (own ? "" : ", no descriptor left"));
        std::vector<std::string> args{VELUMO_LOG_PROBE, "--stopped", std::to_string(count), std::to_string(apart)};
        if (!own) args.push_back("no-descriptor");
        // six lines of at most 50 ms each
        EXPECT_EQ(run_into_a_full_pipe(args), 0) << "-1: still waiting for the reader 20 s later";
    }
}

// A stop ends a line that already waits for its reader wherever the stop
// landed: a stop without a signal (the display lost, a window destroyed,
// the program's connection killed: the watch records it on its own thread)
// as a signal's stop does; one whose wake signal was spent before the
// line's write began its wait (here held blocked, so that the moment is
// certain); one that no signal brings to the line's thread (a line of
// another thread's, with the stop recorded or signalled).
TEST(Logging, AStopEndsALineThatWaitsForTheReaderWhereverItLanded) {
    const std::vector<std::vector<std::string>> rows = {
        {VELUMO_LOG_PROBE, "--watched-stop", "main"},
        {VELUMO_LOG_PROBE, "--watched-stop", "wake-spent"},
        {VELUMO_LOG_PROBE, "--watched-stop", "worker"},
        {VELUMO_LOG_PROBE, "--signalled-stop"},
    };
    for (const std::vector<std::string>& row : rows) {
        SCOPED_TRACE(row[1] + (row.size() > 2 ? " " + row[2] : ""));
        EXPECT_EQ(run_into_a_full_pipe(row), 0) << "-1: still waiting for the reader 20 s later";
    }
}

// A stream that did not take a line within its wait after a stop has lost
// its reader for the rest of the run: its later lines are dropped without a
// wait, where a wait of each would add up past what a stopped program may
// take. The other stream, which is read, keeps every line of its own, and
// the run's last line, there, says how many the stalled one dropped.
TEST(Logging, AStalledStreamDropsItsLaterLinesAndTheOtherSaysHowMany) {
    struct Row {
        Full        full;
        const char* kept;    // the lines of the stream that is read
        const char* dropped; // the last line, on that stream
    };
    const Row rows[] = {
        {Full::output, "VELUMO.WARNING : a warning after the stop ",
         "VELUMO.WARNING : 3 log lines were dropped after the stop: standard output took no more"},
        {Full::error, "VELUMO.CONSOLE : a line after the stop ",
         "VELUMO.WARNING : 3 log lines were dropped after the stop: standard error took no more"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.full == Full::output ? "standard output full" : "standard error full");
        std::string other;
        EXPECT_EQ(run_into_a_full_pipe({VELUMO_LOG_PROBE, "--stopped", "1", "0"}, row.full, &other), 0)
            << "-1: still waiting for the reader 20 s later";
        for (int line = 0; line < 3; ++line)
            EXPECT_NE(other.find(row.kept + std::to_string(line) + "\n"), std::string::npos) << other;
        EXPECT_EQ(other.find(row.dropped), other.rfind(row.dropped)) << "said twice:\n" << other;
        const size_t before_last = other.size() < 2 ? std::string::npos : other.rfind('\n', other.size() - 2);
        const std::string last = before_last == std::string::npos ? other : other.substr(before_last + 1);
        EXPECT_NE(last.find(row.dropped), std::string::npos) << "not the last line:\n" << other;
    }
}
