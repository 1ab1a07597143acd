// Renders onto an exFAT file system (ExfatMount.h), as a user's USB stick
// brings one: it takes "o.wav" and "O.WAV" for one name, gives each
// spelling of a file an inode of its own through FUSE, and makes no file
// without a name. Two spellings of one file are one output, or an input,
// and are refused as such.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/ExfatMount.h"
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

} // namespace case_folding_test
