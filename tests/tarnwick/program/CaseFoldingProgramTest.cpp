// Renders onto an exFAT file system (ExfatMount.h), as a user's USB stick
// brings one: it takes "o.wav" and "O.WAV" for one name, gives each
// spelling of a file an inode of its own through FUSE, and makes no file
// without a name. Two spellings of one file are one output, or an input,
// and are refused as such; and a render killed there, whose file had to
// stand under a hidden name while it was written, leaves nothing once the
// next render to that folder has run, while a live render's file is kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/ExfatMount.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"

namespace fs = std::filesystem;

namespace case_folding_test {

namespace {

fs::path tone_project() { return velumo_test::source_dir() / "tests" / "data" / "tarnwick-projects" / "tone.tarnwick"; }

// a render of `seconds` of the tone project, the resource folder `resource`
std::vector<std::string> render_of(const fs::path& resource, const std::string& seconds) {
    return {TARNWICK_PROGRAM, "--render-offline", tone_project().string(), "--seconds", seconds,
            "--sample-rate", "48000", "--resource-path", resource.string()};
}

pid_t start(const std::vector<std::string>& args, const fs::path& home, const std::string& log) {
    velumo_test::ChildSetup setup;
    setup.stdout_file = home / (log + ".out");
    setup.stderr_file = home / (log + ".err");
    return velumo_test::spawn_child(args, velumo_test::headless_environment(home), setup);
}

struct Finished {
    int         status = -1; // -1: no exit of its own
    std::string lines;       // both streams
};

Finished run(const std::vector<std::string>& args, const fs::path& home) {
    Finished    ran;
    const pid_t pid    = start(args, home, "run");
    int         status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    ran.lines = velumo_test::read_file(home / "run.out") + velumo_test::read_file(home / "run.err");
    return ran;
}

// every name below `folder` with the size and a hash of what its file holds
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string bytes = entry.is_regular_file() ? velumo_test::read_file(entry.path()) : "";
        all[fs::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? std::to_string(bytes.size()) + " bytes, hash " +
                                          std::to_string(std::hash<std::string>{}(bytes))
                                    : "(folder)";
    }
    return all;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// the hidden file a render with the process id `pid` writes in `folder`, once it holds some sound
fs::path hidden_file_of(pid_t pid, const fs::path& folder) {
    const std::string start = ".wav-write-velumo-" + std::to_string(pid) + "-";
    fs::path found;
    EXPECT_TRUE(velumo_test::wait_for_state(pid, "the render's hidden file holding sound", [&] {
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::error_code ec;
            if (entry.path().filename().string().rfind(start, 0) == 0 && fs::file_size(entry.path(), ec) > 4096)
                found = entry.path();
        }
        return !found.empty();
    }, std::chrono::milliseconds(10)));
    return found;
}

// the id of a process that has ended
pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

// Outputs that are one file by two spellings, or a library sample by another
// spelling, are refused on one line, and nothing on the stick changes; two
// outputs of their own names are rendered as usual.
TEST(CaseFoldingProgramTest, TwoSpellingsOfOneFileAreOneFile) {
    struct Row {
        const char* what;
        const char* out;    // below the stick
        const char* report; // below the stick, "" for none
        bool        refused;
    };
    const Row rows[] = {
        {"--out and --report, not there yet", "o.wav", "O.WAV", true},
        {"--out and --report, the other way round", "O.WAV", "o.wav", true},
        {"--out and --report in one folder spelled twice", "sub/o.wav", "SUB/O.wav", true},
        {"--out onto the library's sample by another spelling", "res/samples/LIB0.WAV", "", true},
        {"--out into the library's folder spelled otherwise", "res/SAMPLES/lib0.wav", "", true},
        {"--out and --report of names of their own", "o.wav", "p.json", false},
    };
    velumo_test::TempDir       home;
    const fs::path             stick = home.path() / "stick";
    velumo_test::ExfatMount    mount(stick, home.path());
    if (!mount.mounted()) GTEST_SKIP() << "no exFAT mount: " << mount.reason();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& entry : fs::directory_iterator(stick)) fs::remove_all(entry.path());
        fs::create_directories(stick / "sub");
        velumo_test::write_wav(stick / "res" / "samples" / "lib0.wav", std::vector<float>(480, 0.25f));
        const std::map<std::string, std::string> before = contents(stick);

        std::vector<std::string> args = render_of(stick / "res", "1");
        args.insert(args.end(), {"--out", (stick / row.out).string()});
        if (*row.report != '\0') args.insert(args.end(), {"--report", (stick / row.report).string()});
        const Finished ran = run(args, home.path());
        if (row.refused) {
            EXPECT_EQ(ran.status, 1) << ran.lines;
            EXPECT_NE(ran.lines.find("nothing is rendered."), std::string::npos) << ran.lines;
            EXPECT_EQ(ran.lines.find("wrote"), std::string::npos) << ran.lines;
            EXPECT_EQ(contents(stick), before) << "the stick was written on";
        } else {
            EXPECT_EQ(ran.status, 0) << ran.lines;
            EXPECT_GT(fs::file_size(stick / row.out), 44u);
            EXPECT_NE(velumo_test::read_file(stick / row.report).find("\"mode\""), std::string::npos);
        }
    }
}

// A render killed on the stick leaves its hidden file; the next render into
// that folder takes it away, with one a dead process left, but not the file
// of a render still running nor one another process holds locked.
TEST(CaseFoldingProgramTest, AKilledRendersHiddenFileGoesWithTheNextRender) {
    velumo_test::TempDir    home;
    const fs::path          stick = home.path() / "stick";
    velumo_test::ExfatMount mount(stick, home.path(), 1024);
    if (!mount.mounted()) GTEST_SKIP() << "no exFAT mount: " << mount.reason();
    const fs::path out = stick / "o.wav";

    // a long render, running: its hidden file stands beside the output
    std::vector<std::string> long_render = render_of(home.path() / "res", "900");
    long_render.insert(long_render.end(), {"--out", (stick / "long.wav").string()});
    const pid_t    running = start(long_render, home.path(), "long");
    ASSERT_GT(running, 0);
    const fs::path running_file = hidden_file_of(running, stick);
    ASSERT_FALSE(running_file.empty()) << velumo_test::read_file(home.path() / "long.err");
    // one of an ended process, locked by another that is alive (this test)
    const fs::path locked_file = stick / (".wav-write-velumo-" + std::to_string(ended_process()) + "-Ab12Cd");
    velumo_test::write_file(locked_file, "half");
    const int lock = ::open(locked_file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    std::vector<std::string> short_render = render_of(home.path() / "res", "1");
    short_render.insert(short_render.end(), {"--out", out.string()});
    Finished ran = run(short_render, home.path());
    EXPECT_EQ(ran.status, 0) << ran.lines;
    EXPECT_TRUE(fs::exists(running_file)) << "a running render's file was taken";
    EXPECT_TRUE(fs::exists(locked_file)) << "a locked file was taken";

    ::kill(running, SIGKILL);
    ASSERT_EQ(::waitpid(running, nullptr, 0), running);
    ::close(lock);
    ASSERT_TRUE(fs::exists(running_file)) << "the killed render left nothing to take";
    ran = run(short_render, home.path());
    EXPECT_EQ(ran.status, 0) << ran.lines;
    EXPECT_EQ(names_in(stick), std::vector<std::string>{"o.wav"});
    EXPECT_GT(fs::file_size(out), 44u);
}

} // namespace case_folding_test
