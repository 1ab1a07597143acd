// What the tests of whole tarnwick runs share: a run of the program as a
// child process with its output caught, and the checks every run makes.
#pragma once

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
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "velumo/core/StopSignals.h"


namespace {

struct ProgramRun {
    int         status = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path& path) { return velumo_test::read_file(path); }

// Starts the program with `args` and an environment without a display,
// HOME set to `home`; its output goes to files in `home`.
// Starts in `working_folder` when one is given. `file_size_limit` (bytes)
// becomes the child's RLIMIT_FSIZE, with SIGXFSZ at its default action
// whatever this process does with it. 0 when it could not start.
// This process's environment without a display nor XDG_CONFIG_HOME, HOME set to `home`, SDL's
// audio driver `audio_driver`.
inline std::vector<std::string> program_environment(const std::filesystem::path& home,
                                             const std::string&           audio_driver = "dummy") {
    return velumo_test::headless_environment(home, audio_driver, {"XDG_CONFIG_HOME"});
}

inline pid_t start_program(const std::vector<std::string>& args, const std::filesystem::path& home,
                    const std::filesystem::path& working_folder = {}, rlim_t file_size_limit = RLIM_INFINITY,
                    const std::string& audio_driver = "dummy") {
    std::vector<std::string> env = program_environment(home, audio_driver);

    std::vector<std::string> argv{TARNWICK_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    velumo_test::ChildSetup setup;
    setup.stdout_file     = home / "stdout.txt";
    setup.stderr_file     = home / "stderr.txt";
    setup.working_folder  = working_folder;
    setup.file_size_limit = file_size_limit;
    return velumo_test::spawn_child(std::move(argv), std::move(env), setup);
}

// Waits for the program `start_program` started; status -1 when it did not
// start or did not exit (a signal ended it).
inline ProgramRun finish_program(pid_t pid, const std::filesystem::path& home) {
    ProgramRun run;
    if (pid > 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    run.out = slurp(home / "stdout.txt");
    run.err = slurp(home / "stderr.txt");
    return run;
}

inline ProgramRun run_program(const std::vector<std::string>& args, const std::filesystem::path& home,
                       const std::filesystem::path& working_folder = {}, rlim_t file_size_limit = RLIM_INFINITY,
                       const std::string& audio_driver = "dummy") {
    return finish_program(start_program(args, home, working_folder, file_size_limit, audio_driver), home);
}

constexpr int still_running = -2;

// Waits for the program until `limit` has passed (a limit that only catches
// a hang, not a timing: support/StateWait.h); a program still running then
// is killed and the status is `still_running`. -1 when a signal ended it.
// `with_stdout` false leaves the standard output alone (a FIFO no one writes
// any more would never answer a read).
inline ProgramRun finish_within(pid_t pid, const std::filesystem::path& home,
                                std::chrono::steady_clock::duration limit = velumo_test::last_resort_wait,
                                bool with_stdout = true) {
    ProgramRun run;
    const auto until  = std::chrono::steady_clock::now() + limit;
    int        status = 0;
    pid_t      ended  = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        run.status = still_running;
    } else if (ended == pid && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    if (with_stdout) run.out = slurp(home / "stdout.txt");
    run.err = slurp(home / "stderr.txt");
    return run;
}

// a UDP port nobody uses right now (bound and released at once)
inline int free_udp_port() {
    const int   fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family      = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The seconds a benchmark of these tests measures, from its first frame
// (which on a loaded machine the sanitizer build has taken 10 s to show).
const char* const benchmark_seconds = "20";

inline std::filesystem::path tone_project() {
    return velumo_test::source_dir() / "tests" / "data" / "tarnwick-projects" / "tone.tarnwick";
}

inline void expect_no_sanitizer_report(const ProgramRun& run) {
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
        EXPECT_EQ(run.out.find(report), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find(report), std::string::npos) << run.err;
    }
}

} // namespace
