// Renders into folders that fold names more than by case: two spellings of
// one name (composed and decomposed letters, a trailing dot or blank, an 8.3
// alias) are one output, or the library's sample, wherever the folder takes
// them for one, and are refused on one line with nothing written; where the
// folder tells them apart, each is rendered as a file of its own. Either
// way no file is lost under a "wrote". Each kind of folder the machine can
// make: the test's own, exFAT (case only), the kernel's vfat and a
// casefolded tmpfs, and the tests' own FUSE folder that folds them all
// (FoldingMount.h).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/ExfatMount.h"
#include "support/FoldingMount.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"

namespace fs = std::filesystem;

namespace folding_folders_test {

namespace {

enum class Kind { here, exfat, vfat, casefolded_tmpfs, served };

// a folder of the kind, mounted for as long as this lives; `folder` empty and `reason` set where it cannot be had
struct Place {
    std::unique_ptr<velumo_test::ExfatMount>   exfat;
    std::unique_ptr<velumo_test::FoldingMount> folding;
    fs::path                                   folder;
    std::string                                reason;

    Place(Kind kind, const fs::path& home) {
        const fs::path at = home / "place";
        switch (kind) {
        case Kind::here:
            fs::create_directories(at);
            folder = at;
            return;
        case Kind::exfat:
            exfat = std::make_unique<velumo_test::ExfatMount>(at, home);
            if (exfat->mounted()) folder = at;
            else reason = "no exFAT mount: " + exfat->reason();
            return;
        case Kind::vfat:
        case Kind::casefolded_tmpfs:
        case Kind::served:
            folding = std::make_unique<velumo_test::FoldingMount>(
                kind == Kind::vfat               ? velumo_test::FoldingKind::vfat
                : kind == Kind::casefolded_tmpfs ? velumo_test::FoldingKind::casefolded_tmpfs
                                                 : velumo_test::FoldingKind::served,
                at, home);
            if (folding->mounted()) folder = folding->folder();
            else reason = "no folder that folds: " + folding->reason();
            return;
        }
    }
};

fs::path tone_project() { return velumo_test::source_dir() / "tests" / "data" / "tarnwick-projects" / "tone.tarnwick"; }

struct Finished {
    int         status = -1; // -1: no exit of its own
    std::string lines;       // both streams
};

Finished render(const fs::path& place, const std::string& out, const std::string& report, const fs::path& home) {
    std::vector<std::string> args = {TARNWICK_PROGRAM, "--render-offline", tone_project().string(), "--seconds", "1",
                                     "--sample-rate", "48000", "--resource-path", (place / "res").string(),
                                     "--out", (place / out).string()};
    if (!report.empty()) args.insert(args.end(), {"--report", (place / report).string()});
    velumo_test::ChildSetup setup;
    setup.stdout_file = home / "run.out";
    setup.stderr_file = home / "run.err";
    Finished    ran;
    const pid_t pid    = velumo_test::spawn_child(args, velumo_test::headless_environment(home), setup);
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

const std::string composed   = "caf\xC3\xA9.wav";  // é as one letter
const std::string decomposed = "cafe\xCC\x81.wav"; // e and a combining acute accent

class FoldingFolders : public ::testing::TestWithParam<Kind> {};

} // namespace

TEST_P(FoldingFolders, TwoSpellingsTheFolderTakesForOneAreOneOutput) {
    const Kind kind = GetParam();
    struct Row {
        const char*       what;
        std::string       out;    // below the folder
        std::string       report; // below the folder, "" for none
        std::vector<Kind> one;    // the kinds of folder that take the spellings for one
    };
    const std::vector<Row> rows = {
        {"--out and --report, composed and decomposed", composed, decomposed, {Kind::casefolded_tmpfs, Kind::served}},
        {"--out and --report, decomposed and composed", decomposed, composed, {Kind::casefolded_tmpfs, Kind::served}},
        {"--out onto the library's sample with a trailing dot", "res/samples/lib0.wav.", "", {Kind::vfat, Kind::served}},
        {"--out onto the library's sample with a trailing blank", "res/samples/lib0.wav ", "", {Kind::vfat, Kind::served}},
        {"--out onto the library's sample by its 8.3 alias", "res/samples/LONGNA~1.WAV", "", {Kind::vfat, Kind::served}},
        {"--out and --report, a new name and its 8.3 alias", "longname-take.wav", "LONGNA~1.WAV",
         {Kind::vfat, Kind::served}},
        {"--out and --report of names of their own", "take.wav", "take.json", {}},
    };
    velumo_test::TempDir home;
    const Place          place(kind, home.path());
    if (place.folder.empty()) GTEST_SKIP() << place.reason;
    const fs::path at = place.folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& entry : fs::directory_iterator(at)) fs::remove_all(entry.path());
        velumo_test::write_wav(at / "res" / "samples" / "lib0.wav", std::vector<float>(480, 0.25f));
        velumo_test::write_wav(at / "res" / "samples" / "longname-sample.wav", std::vector<float>(480, -0.25f));
        const std::map<std::string, std::string> before = contents(at);

        const Finished ran = render(at, row.out, row.report, home.path());
        if (std::find(row.one.begin(), row.one.end(), kind) != row.one.end()) {
            EXPECT_EQ(ran.status, 1) << ran.lines;
            EXPECT_NE(ran.lines.find("nothing is rendered."), std::string::npos) << ran.lines;
            EXPECT_EQ(ran.lines.find("wrote"), std::string::npos) << ran.lines;
            EXPECT_EQ(contents(at), before) << "the folder was written on";
            continue;
        }
        // two files of their own, and the library as it was
        EXPECT_EQ(ran.status, 0) << ran.lines;
        EXPECT_EQ(velumo_test::read_file(at / row.out).rfind("RIFF", 0), 0u) << "the render is lost";
        if (!row.report.empty()) {
            EXPECT_NE(velumo_test::read_file(at / row.report).find("\"mode\""), std::string::npos) << "the report is lost";
        }
        std::map<std::string, std::string> now = contents(at);
        for (const auto& [name, held] : before) EXPECT_EQ(now[name], held) << name;
    }
}

std::string kind_name(const ::testing::TestParamInfo<Kind>& info) {
    const char* names[] = {"here", "exFAT", "vfat", "casefoldedTmpfs", "foldingFuse"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EachKind, FoldingFolders,
                         ::testing::Values(Kind::here, Kind::exfat, Kind::vfat, Kind::casefolded_tmpfs, Kind::served),
                         kind_name);

} // namespace folding_folders_test
