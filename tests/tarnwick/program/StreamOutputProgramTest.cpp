// An output named as the program's standard output (`--out /dev/stdout |
// player`) carries only its data: the console's lines go to standard error,
// and the report is not printed into the stream. Each run reads the pipe
// whole while the program writes it, as a player would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "StreamWav.h"

namespace {

struct PipedRun {
    int         status = -1; // -1: it did not exit (a signal ended it, or it never started)
    std::string out;         // every byte read from the pipe that was its standard output
    std::string err;
};

std::filesystem::path tone_folder() {
    return velumo_test::source_dir() / "tests" / "data" / "tarnwick-projects" / "tone.tarnwick";
}

// Runs the program with `args` (`{stdout}` in one of them stands for the
// path of its standard output, a FIFO in `home`) and reads that pipe to its
// end while it runs.
PipedRun run_piped(std::vector<std::string> args, const std::filesystem::path& home) {
    PipedRun   run;
    const auto fifo = home / "stdout";
    if (::mkfifo(fifo.c_str(), 0600) != 0) return run;
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return run;
    for (std::string& a : args) {
        const size_t at = a.find("{stdout}");
        if (at != std::string::npos) a.replace(at, 8, fifo.string());
    }
    std::vector<std::string> argv{TARNWICK_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    velumo_test::ChildSetup setup;
    setup.stdout_file = fifo;
    setup.stderr_file = home / "stderr.txt";
    const pid_t pid   = velumo_test::spawn_child(argv, velumo_test::headless_environment(home), setup);
    if (pid > 0) {
        const auto until = std::chrono::steady_clock::now() + velumo_test::last_resort_wait;
        while (std::chrono::steady_clock::now() < until) {
            pollfd ready{reader, POLLIN, 0};
            ::poll(&ready, 1, 100);
            char          buffer[65536];
            const ssize_t got = ::read(reader, buffer, sizeof buffer);
            if (got > 0) run.out.append(buffer, static_cast<size_t>(got));
            // the end: no writer left (the child's descriptor closed at its exit)
            if (got == 0) break;
        }
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    ::close(reader);
    run.err = velumo_test::read_file(home / "stderr.txt");
    return run;
}

using stream_wav::as_stream;

size_t count_in(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// a one-second render of the tone project
std::vector<std::string> tone_render() {
    return {"--render-offline", tone_folder().string(), "--seconds", "1", "--sample-rate", "48000"};
}

} // namespace

// Whatever names standard output for `--out` (the device path, the process's
// descriptor in /proc, or the pipe's own path), the pipe holds the same WAV
// as a render into a file, byte for byte, and nothing else; every console
// line, the report printout included, goes to standard error.
TEST(StreamOutputProgramTest, ARenderIntoStandardOutputWritesOnlyTheWave) {
    velumo_test::TempDir reference_home;
    const auto           file = reference_home.path() / "a.wav";
    std::vector<std::string> to_file = tone_render();
    to_file.insert(to_file.end(), {"--out", file.string(), "--resource-path", reference_home.path().string()});
    const PipedRun reference = run_piped(to_file, reference_home.path());
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string expected = as_stream(velumo_test::read_file(file));
    ASSERT_GT(expected.size(), 44u + 47u * 1024 * 2 * 4 - 1) << "47 blocks of 1,024 stereo float frames";

    for (const char* out : {"/dev/stdout", "/proc/self/fd/1", "{stdout}"}) {
        SCOPED_TRACE(out);
        velumo_test::TempDir home;
        const auto           report = home.path() / "r.json";
        std::vector<std::string> args = tone_render();
        // --swap-stereo logs while the options are read, before the program knows where its console goes
        args.insert(args.end(), {"--swap-stereo", "--out", out, "--report", report.string(), "--resource-path",
                                 home.path().string()});
        const PipedRun run = run_piped(args, home.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.size(), expected.size()) << run.out.substr(0, 400);
        EXPECT_TRUE(run.out == expected) << "the stream differs from the file's WAV\n" << run.out.substr(0, 400);
        EXPECT_NE(run.err.find("offline render set-up: all 10 seams connected\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(" s ( "), std::string::npos) << "the rendered line\n" << run.err;
        EXPECT_NE(run.err.find("\"mode\": \"offline\""), std::string::npos) << "the report's printout\n" << run.err;
        EXPECT_NE(velumo_test::read_file(report).find("\"mode\": \"offline\""), std::string::npos);
    }
}

// A report into standard output is the only thing in it; a report and a
// WAV both into standard output would mix two files in one stream, so the
// run is refused on one line before it renders.
TEST(StreamOutputProgramTest, AReportIntoStandardOutputIsAllItHolds) {
    {
        SCOPED_TRACE("--report /dev/stdout");
        velumo_test::TempDir home;
        std::vector<std::string> args = tone_render();
        args.insert(args.end(), {"--out", (home.path() / "a.wav").string(), "--report", "/dev/stdout",
                                 "--resource-path", home.path().string()});
        const PipedRun run = run_piped(args, home.path());
        EXPECT_EQ(run.status, 0) << run.err;
        ASSERT_FALSE(run.out.empty()) << run.err;
        EXPECT_EQ(run.out.front(), '{') << run.out;
        EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n") << run.out;
        EXPECT_EQ(count_in(run.out, "\"mode\": \"offline\""), 1u) << run.out;
        EXPECT_EQ(run.out.find("VELUMO."), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("offline render set-up: all 10 seams connected\n"), std::string::npos) << run.err;
    }
    {
        SCOPED_TRACE("--out and --report both standard output");
        velumo_test::TempDir home;
        std::vector<std::string> args = tone_render();
        args.insert(args.end(),
                    {"--out", "/dev/stdout", "--report", "{stdout}", "--resource-path", home.path().string()});
        const PipedRun run = run_piped(args, home.path());
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out.substr(0, 400);
        EXPECT_EQ(count_in(run.err, "VELUMO.ERROR"), 1u) << run.err;
        EXPECT_NE(run.err.find("both name standard output, which carries one file. nothing is rendered.\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("offline render set-up"), std::string::npos) << "nothing rendered\n" << run.err;
    }
}
