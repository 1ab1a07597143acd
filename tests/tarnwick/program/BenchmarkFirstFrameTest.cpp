// A benchmark measures from its first frame, whenever that comes: on a
// loaded machine the first frame may come seconds after set-up, past the
// whole `--seconds`. A first frame held that long (the process stopped just
// as it draws it) and a window shorter than one frame each give a report
// that counts the frames from the first, which has no interval of its own,
// and the audio blocks played while the measured frames were drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "support/TestPaths.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Success once the program's standard output holds `text`; a failure
// saying so when it ended first (support/StateWait.h).
testing::AssertionResult wait_for_output(pid_t pid, const fs::path& home, const std::string& text) {
    return velumo_test::wait_for_state(pid, "the line '" + text + "'",
                                       [&] { return slurp(home / "stdout.txt").find(text) != std::string::npos; });
}

struct Case {
    const char*              name;
    std::vector<std::string> options;
    double                   hold_seconds; // the first frame held this long; 0: not held
};

// One run; a failed step ends its row alone.
void measure(const Case& c) {
    velumo_test::TempDir     home;
    const fs::path           report = home / "report.json";
    std::vector<std::string> args{"--benchmark", tone_project().string(), "--window-size=320x180", "--report",
                                  report.string(), "--resource-path", (home / "res").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const pid_t pid = start_program(args, home.path());
    ASSERT_GT(pid, 0);
    if (c.hold_seconds > 0.0) {
        // the line comes while the first frame is drawn, after its start
        EXPECT_TRUE(wait_for_output(pid, home.path(), "VELUMO.CONSOLE : scene canvas: "))
            << slurp(home / "stdout.txt") << slurp(home / "stderr.txt");
        ::kill(pid, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::duration<double>(c.hold_seconds));
        ::kill(pid, SIGCONT);
    }
    const ProgramRun run = finish_within(pid, home.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_no_sanitizer_report(run);
    EXPECT_NE(run.out.find("benchmark report written to '" + report.string() + "'"), std::string::npos)
        << run.out << run.err;
    const auto json = velumo::loadJSONObject(report.string());
    ASSERT_NE(json, nullptr) << run.out << run.err;
    const auto* frames = json->getJSONObject("frames");
    ASSERT_NE(frames, nullptr);
    const int drawn = frames->getJSONObject("draw")->getInt("count");
    EXPECT_GE(drawn, 1);
    EXPECT_EQ(frames->getJSONObject("interval")->getInt("count"), drawn - 1) << "the first frame is not counted";
    // the held frame is the one measured: it took the whole hold
    if (c.hold_seconds > 0.0) {
        EXPECT_GT(frames->getJSONObject("draw")->getFloat("max"), 1000.0f);
    }
    // and so is the sound played while it was drawn, past the window too
    const auto* audio = json->getJSONObject("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_GE(audio->getJSONObject("compute")->getInt("count"), 1) << velumo_test::read_file(report);
}

} // namespace

TEST(BenchmarkFirstFrame, ABenchmarkMeasuresFromItsFirstFrameHoweverLateItComes) {
    const Case cases[] = {
        {"the first frame held past the whole --seconds", {"--seconds", "1"}, 3.0},
        {"a window shorter than one frame", {"--seconds", "0.001", "--fps", "1"}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        measure(c);
    }
}
