// The display lost, or the main window destroyed by another program, while
// the main thread is deep in long work that makes no call to the X server (a
// reload of a library of long samples): the loss is a stop when it happens,
// not at the next call to the server, so the reload ends at its next look at
// the stop, and the run ends as any such stop does: one line, the unsaved
// edit in a recovery copy, app-state.json written, SIGHUP's status. Judged
// by what the program read after the loss (below what the reload reads
// whole), never by the time it took.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "support/WindowedSession.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A field of /proc/<pid>/io ("rchar: "), 0 when it cannot be read.
std::uintmax_t io_bytes(pid_t pid, const std::string& field) {
    std::ifstream     in("/proc/" + std::to_string(pid) + "/io");
    const std::string io((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t      at = io.find(field);
    return at == std::string::npos ? 0 : std::strtoull(io.c_str() + at + field.size(), nullptr, 10);
}

enum class Loss { display, main_window };

void lose_during_a_long_reload(Loss loss) {
    velumo_test::TempDir home;
    const fs::path       resources = home / "res";
    const fs::path       project   = home / "song.tarnwick";
    fs::create_directories(resources / "samples");
    fs::create_directories(project);
    velumo_test::write_file(resources / "app-state.json", R"({"show_info": false, "show_ops": false})");
    velumo_test::write_file(project / "project.json",
                            R"({"version": 4, "id_counter": 1, "comments": [], "listeners": [],
                                "manipulators": [], "transporters": [], "generators": [],
                                "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})");
    // a library a reload reads whole unless it sees the stop: a minute of
    // stereo
    const fs::path sample = resources / "samples" / "long.wav";
    velumo_test::write_wav(sample, std::vector<float>(2 * 48000 * 60, 0.25f), velumo_test::WavSamples::Pcm16, 2);

    velumo_test::WindowedSession session(home.path());
    ASSERT_TRUE(session.start_display()) << session.display_log();
    ASSERT_TRUE(session.launch({TARNWICK_PROGRAM, "--resource-path", resources.string(), "--window-size=640x360",
                                "--fps", "20", "--project", project.string()},
                               {"SDL_AUDIODRIVER=dummy"}));
    ASSERT_TRUE(session.take_window("640x360", 300, 200)) << session.log();
    EXPECT_TRUE(session.press("g"));
    EXPECT_TRUE(session.press("1"));
    ASSERT_TRUE(session.wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[")) << session.log();

    // the reload takes seconds: the same long sample under eight names
    for (int i = 2; i <= 8; ++i)
        fs::create_symlink(sample, resources / "samples" / ("long" + std::to_string(i) + ".wav"));
    const pid_t pid = session.program();
    ASSERT_TRUE(session.press("ctrl+r"));
    // set-up loaded it once: the second time is the reload
    ASSERT_TRUE(session.wait_for("the reload's first 'loading sample: ' line",
                                 [&] { return occurrences(session.log(), "loading sample: ") > 1; }, 5ms))
        << session.log();
    const std::uintmax_t read_before_loss = io_bytes(pid, "rchar: ");
    if (loss == Loss::display) {
        session.end_display();
    } else {
        // as `xdotool windowclose` does: XDestroyWindow, the display lives on
        ASSERT_TRUE(session.xdotool({"windowclose", session.window()}).has_value()) << session.log();
    }

    ASSERT_TRUE(velumo_test::wait_for_end(pid, "the loss")) << session.log();
    const std::uintmax_t read = io_bytes(pid, "rchar: ") - read_before_loss;
    // the sample being read at the loss, at most, of the eight
    EXPECT_LT(read, fs::file_size(sample) * 2) << "the reload read the library after the display was lost";

    const std::optional<velumo_test::Ending> ending = session.wait_end();
    ASSERT_TRUE(ending.has_value()) << session.log();
    const std::string all = session.log();
    EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << "\n" << all;
    EXPECT_EQ(ending->status, 128 + SIGHUP) << all;
    for (const char* crash : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "XIO:",
                              "X connection", "X Error"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
    EXPECT_EQ(occurrences(all, "stopped ("), 1u) << "one line tells of the stop\n" << all;
    const std::string stop_name =
        loss == Loss::display ? "the display was lost" : "a window was destroyed by another program";
    EXPECT_EQ(occurrences(all, "stopped ( " + stop_name + " ): the unsaved edits are kept in '"), 1u) << all;
    EXPECT_EQ(occurrences(all, "RELOAD SAMPLES"), 0u) << "a reload cut short took samples away\n" << all;
    EXPECT_TRUE(fs::exists(resources / "recovered")) << all;
    const auto state = velumo::loadJSONObject((resources / "app-state.json").string());
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->hasKey("grid")) << "app-state.json was not written";
}

} // namespace

TEST(EveryRoadOut, TheDisplayLostDuringALongReloadEndsTheReload) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    lose_during_a_long_reload(Loss::display);
}

TEST(EveryRoadOut, TheMainWindowDestroyedDuringALongReloadEndsTheReload) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    lose_during_a_long_reload(Loss::main_window);
}
