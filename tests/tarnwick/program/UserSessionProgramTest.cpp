// Whole sessions of the tarnwick program driven as a user would: xdotool
// moves the pointer and presses keys, the test reads the log, the saved
// project and the recording. Each test is a session of its own, on its own X
// server (support/WindowedSession.h), and every step waits for the program's
// own log line with a generous limit instead of a fixed delay.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ConfirmLeaving.h"
#include "support/PrivateNodes.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

namespace fs = std::filesystem;
using Clock  = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

using velumo_test::on_path;

struct WavInfo {
    bool     valid = false;
    std::string problem;
    uint32_t rate = 0;
    uint64_t frames = 0;
};

uint32_t le32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
uint16_t le16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// A RIFF WAVE of 32-bit float stereo frames, every chunk inside the file and
// every sample finite.
WavInfo read_float_stereo_wav(const std::string& bytes) {
    WavInfo info;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        info.problem = "not a RIFF WAVE file";
        return info;
    }
    if (le32(bytes, 4) + 8ull != bytes.size()) {
        info.problem = "RIFF size " + std::to_string(le32(bytes, 4)) + " for a file of " + std::to_string(bytes.size());
        return info;
    }
    bool   format_seen = false;
    size_t at          = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id   = bytes.substr(at, 4);
        const uint64_t    size = le32(bytes, at + 4);
        if (at + 8 + size > bytes.size()) {
            info.problem = "chunk '" + id + "' runs past the end";
            return info;
        }
        if (id == "fmt ") {
            // float, either plain (tag 3) or extensible (0xFFFE) with the float sub-format
            const uint16_t tag   = size >= 16 ? le16(bytes, at + 8) : 0;
            const bool     float_format = tag == 3 || (tag == 0xFFFE && size >= 40 && le16(bytes, at + 8 + 24) == 3);
            if (!float_format || le16(bytes, at + 10) != 2 || le16(bytes, at + 20) != 8 ||
                le16(bytes, at + 22) != 32 || le32(bytes, at + 16) != le32(bytes, at + 12) * 8) {
                info.problem = "fmt is not 32-bit float stereo";
                return info;
            }
            info.rate   = le32(bytes, at + 12);
            format_seen = true;
        } else if (id == "data") {
            if (!format_seen || size % 8 != 0) {
                info.problem = "data before fmt or not whole frames";
                return info;
            }
            for (uint64_t i = 0; i < size; i += 4) {
                float sample = 0.0f;
                std::memcpy(&sample, bytes.data() + at + 8 + i, 4);
                if (!std::isfinite(sample)) {
                    info.problem = "a sample is not finite";
                    return info;
                }
            }
            info.frames = size / 8;
            info.valid  = info.rate > 0;
            return info;
        }
        at += 8 + size + (size & 1);
    }
    info.problem = "no data chunk";
    return info;
}

// Every entry below `folder` with its bytes (files), target (links) or
// "folder": equal before and after shows that nothing was written into it.
std::map<std::string, std::string> folder_contents(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "folder";
        } else {
            entries[name] = velumo_test::read_file(entry.path());
        }
    }
    return entries;
}

class UserSession : public ::testing::Test {
protected:
    velumo_test::TempDir         home;
    velumo_test::WindowedSession session{home.path()};
    fs::path                     resources;
    fs::path                     audio_file; // where SDL's disk driver writes what it plays

    void SetUp() override {
        if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
            GTEST_SKIP() << missing;
        resources  = home / "res";
        audio_file = home / "audio.raw";
        fs::create_directories(resources);
        velumo_test::write_file(resources / "app-state.json", R"({"show_info": false, "show_ops": false})");
        ASSERT_TRUE(session.start_display()) << "Xvfb gave no display\n" << session.display_log();
    }

    void launch(const fs::path& project, rlim_t file_size_limit = RLIM_INFINITY) {
        ASSERT_TRUE(session.launch({TARNWICK_PROGRAM, "--resource-path", resources.string(), "--window-size=640x360",
                                    "--project", project.string()},
                                   {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio_file.string()},
                                   file_size_limit));
    }

    std::string log() const { return session.log(); }

    // success once the log holds `text` `times` times; a failure saying so once the program ended (or at the last resort)
    testing::AssertionResult wait_for_log(const std::string& text, size_t times = 1) {
        return session.wait_for_log(text, times);
    }

    // Waits for the set-up to end and the window to show, then gives it the
    // keyboard and puts the pointer at (x, y) inside it, seen by a frame.
    void take_window(int x, int y) { ASSERT_TRUE(session.take_window("640x360", x, y)) << log(); }

    // the window's _NET_WM_NAME as xprop prints it, e.g. `_NET_WM_NAME(UTF8_STRING) = "x"`
    std::string net_wm_name() {
        const std::optional<std::string> out = session.run_client({"xprop", "-id", session.window(), "_NET_WM_NAME"});
        if (!out) return "xprop failed: " + velumo_test::read_file(home / "xprop.err");
        std::string text = *out;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    // success once the window manager's name of the window reads `title`
    testing::AssertionResult wait_for_title(const std::string& title) {
        const std::string wanted = "_NET_WM_NAME(UTF8_STRING) = \"" + title + "\"";
        return session.wait_for("the title '" + title + "'", [&] { return net_wm_name() == wanted; }, 200ms);
    }

    void press(const std::string& keys) { EXPECT_TRUE(session.press(keys)) << keys; }

    // CTRL+Q (again once its warning is read, when `warned`), then the exit status the program ends with
    void quit_and_expect_clean_exit(bool warned = false) {
        const std::optional<velumo_test::Ending> ending =
            warned ? confirm_until_it_ends(session, [&] { session.press("ctrl+q"); }) : (press("ctrl+q"), session.wait_end());
        ASSERT_TRUE(ending.has_value()) << "still running after CTRL+Q\n" << log();
        EXPECT_TRUE(ending->exited) << "ended by signal " << ending->status << "\n" << log();
        EXPECT_EQ(ending->status, 0) << log();
        const std::string all = log();
        for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
            EXPECT_EQ(all.find(report), std::string::npos) << all;
        }
    }

    // a project folder with no entities, SNAP on and a 50 unit grid, seen unpanned at zoom 1
    fs::path empty_project() {
        const fs::path folder = home / "session.tarnwick";
        fs::create_directories(folder);
        velumo_test::write_file(folder / "project.json",
                                R"({"version": 4, "id_counter": 1, "comments": [], "listeners": [],
                                    "manipulators": [], "transporters": [], "generators": [],
                                    "global": {"snap": true, "grid": 50},
                                    "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})");
        return folder;
    }
};

TEST_F(UserSession, CreateAGeneratorAtTheSnappedPointerUndoRedoSaveAndQuit) {
    const fs::path project = empty_project();
    launch(project);
    // 640x360 window: (450, 100) is scene point (130, -80), on the 50 grid (150, -100)
    take_window(450, 100);
    if (HasFatalFailure()) return;

    press("g");
    press("1");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[001]")) << log();
    press("ctrl+z");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : UNDO CREATE Generator Oscillator[001]")) << log();
    press("ctrl+z");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : REDO CREATE Generator Oscillator[001]")) << log();
    press("ctrl+s");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : saved project '" + project.string() + "'")) << log();
    quit_and_expect_clean_exit();

    const std::string all = log();
    EXPECT_LT(all.find("UNDO CREATE"), all.find("REDO CREATE"));
    const auto saved = velumo::loadJSONObject((project / "project.json").string());
    ASSERT_NE(saved, nullptr);
    const velumo::JSONArray* generators = saved->getJSONArray("generators");
    ASSERT_NE(generators, nullptr);
    ASSERT_EQ(generators->size(), 1);
    const velumo::JSONObject* generator = generators->getJSONObject(0);
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->getString("type"), "generator_oscillator");
    const velumo::JSONObject* position = generator->getJSONObject("position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->getFloat("x"), 150.0f);
    EXPECT_EQ(position->getFloat("y"), -100.0f);
}

// Window managers show _NET_WM_NAME, not the legacy WM_NAME: the project's
// name and the unsaved mark must reach it, under the C locale too.
TEST_F(UserSession, TheTitleBarShowsTheProjectAndItsUnsavedMark) {
    if (!on_path("xprop")) GTEST_SKIP() << "xprop is not installed: nothing to read the window's name with";
    const fs::path project = empty_project();
    launch(project);
    take_window(320, 180);
    if (HasFatalFailure()) return;

    EXPECT_TRUE(wait_for_title("tarnwick - session")) << net_wm_name();
    press("g");
    press("1");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[001]")) << log();
    EXPECT_TRUE(wait_for_title("tarnwick - session *")) << net_wm_name();
    press("ctrl+s");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : saved project '" + project.string() + "'")) << log();
    EXPECT_TRUE(wait_for_title("tarnwick - session")) << net_wm_name();
    quit_and_expect_clean_exit();
}

// The take is as long as the program says it recorded, and no longer than
// the time between the two keys: a loaded machine (or a program held, as
// SIGSTOP holds it) records less than the wall clock passed, never more.
TEST_F(UserSession, RecordingStartedAndStoppedGivesAWavAsLongAsTheProgramSays) {
    const fs::path project = empty_project();
    launch(project);
    take_window(320, 180);
    if (HasFatalFailure()) return;

    const Clock::time_point before_on = Clock::now();
    press("ctrl+shift+r");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : RECORD ON")) << log();
    std::this_thread::sleep_for(4s);
    press("ctrl+shift+r");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : RECORD OFF")) << log();
    const double at_most = std::chrono::duration<double>(Clock::now() - before_on).count();
    quit_and_expect_clean_exit();

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(project / "recordings")) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.wav)"))) << name;
    EXPECT_NE(log().find("RECORD on: '" + files[0].string() + "'"), std::string::npos) << log();
    // "RECORD off: '<file>' ( HH:MM:SS )": the whole seconds it recorded
    std::smatch said;
    const std::string all = log();
    ASSERT_TRUE(std::regex_search(all, said,
                                  std::regex(R"(RECORD off: '[^']*' \( (\d\d):(\d\d):(\d\d) \))")))
        << all;
    const int stated = std::stoi(said[1]) * 3600 + std::stoi(said[2]) * 60 + std::stoi(said[3]);

    const WavInfo wav = read_float_stereo_wav(velumo_test::read_file(files[0]));
    ASSERT_TRUE(wav.valid) << wav.problem;
    const double recorded = static_cast<double>(wav.frames) / wav.rate;
    EXPECT_GT(wav.frames, 0u);
    EXPECT_EQ(static_cast<int>(recorded), stated) << wav.frames << " frames at " << wav.rate << " Hz";
    EXPECT_LE(recorded, at_most) << wav.frames << " frames at " << wav.rate << " Hz";
}

// The size limit of the two tests below (`ulimit -f`): far less than a
// second of float stereo, far more than the log of a session.
constexpr rlim_t kFileSizeLimit = 256 * 1024;

// Under a file-size limit a recording that outgrows it stops with what
// reached the disk kept, and the session goes on: its unsaved edit is saved
// afterwards and the program ends cleanly. SDL's disk driver plays into a
// private null device, which no limit touches.
TEST_F(UserSession, ARecordingPastTheFileSizeLimitKeepsWhatItWroteAndTheSessionGoesOn) {
    audio_file = home / "null";
    if (!velumo_test::make_char_device(audio_file, 1, velumo_test::kNullMinor)) GTEST_SKIP() << "cannot make a null device here";
    const fs::path project = empty_project();
    launch(project, kFileSizeLimit);
    take_window(450, 100);
    if (HasFatalFailure()) return;

    press("g");
    press("1");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[001]")) << log();
    press("ctrl+shift+r");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : RECORD ON")) << log();
    ASSERT_TRUE(wait_for_log("' stopped: the disk refused a write; kept ")) << log();
    press("ctrl+s");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : saved project '" + project.string() + "'")) << log();
    quit_and_expect_clean_exit();

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(project / "recordings")) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string bytes = velumo_test::read_file(files[0]);
    EXPECT_LE(bytes.size(), kFileSizeLimit);
    const WavInfo wav = read_float_stereo_wav(bytes);
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_GT(wav.frames, 0u);
    const auto saved = velumo::loadJSONObject((project / "project.json").string());
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->getJSONArray("generators"), nullptr);
    EXPECT_EQ(saved->getJSONArray("generators")->size(), 1);
}

// Under a file-size limit a project save that outgrows it fails as on a full
// disk: the project on disk stays whole, no temporary or cut-short file is
// left anywhere, and the session goes on to a clean end.
TEST_F(UserSession, AProjectSavePastTheFileSizeLimitFailsAndKeepsTheProjectWhole) {
    audio_file = home / "null";
    if (!velumo_test::make_char_device(audio_file, 1, velumo_test::kNullMinor)) GTEST_SKIP() << "cannot make a null device here";
    // eight comments of 60,000 characters far off screen: about twice the limit
    const fs::path folder = home / "large.tarnwick";
    fs::create_directories(folder);
    std::string comments;
    for (int i = 0; i < 8; ++i) {
        comments += std::string(i == 0 ? "" : ",") + R"({"type": "comment_box", "id": )" + std::to_string(i + 1) +
                    R"(, "position": {"x": 100000, "y": )" + std::to_string(1000 * i) + R"(, "z": 0}, "text": ")" +
                    std::string(60000, 'a' + i) + "\"}";
    }
    const std::string original = R"({"version": 4, "id_counter": 9, "comments": [)" + comments +
                                 R"(], "listeners": [], "manipulators": [], "transporters": [], "generators": [],
                                    "global": {"snap": true, "grid": 50},
                                    "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})";
    ASSERT_GT(original.size(), kFileSizeLimit);
    velumo_test::write_file(folder / "project.json", original);
    launch(folder, kFileSizeLimit);
    take_window(450, 100);
    if (HasFatalFailure()) return;

    press("g");
    press("1");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : CREATE Generator Oscillator[009]")) << log(); // ids 1 to 8 are the comments
    press("ctrl+s");
    // in place first, then as a new project in the projects folder
    ASSERT_TRUE(wait_for_log("could not save the project to '")) << log();
    EXPECT_NE(log().find("File too large"), std::string::npos) << log();
    press("ctrl+q");
    ASSERT_TRUE(wait_for_log("UNSAVED CHANGES: CTRL+q OR THE CLOSE BUTTON AGAIN TO QUIT")) << log();
    quit_and_expect_clean_exit(true);

    EXPECT_EQ(velumo_test::read_file(folder / "project.json"), original);
    // the fallback's copy names the real cause, and its failure leaves no new folder behind
    EXPECT_EQ(log().find("Input/output error"), std::string::npos) << log();
    EXPECT_NE(log().find("could not copy project '" + folder.string() + "' to '"), std::string::npos) << log();
    for (const auto& entry : fs::directory_iterator(resources / "projects")) ADD_FAILURE() << "left: " << entry.path();
    for (const fs::path& where : {folder, resources}) {
        for (const auto& entry : fs::recursive_directory_iterator(where)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << entry.path();
            if (name == "project.json") {
                EXPECT_EQ(velumo_test::read_file(entry.path()), original) << entry.path();
            }
        }
    }
}

// Another checkout's demo (a second clone, as git checks it out, marker and
// all) is never written into by any command: a recording made while it is
// open goes to the resource folder's recordings, whole, and the on-screen line
// says so; CTRL+s saves a copy in the projects folder and goes on with it.
TEST_F(UserSession, AnotherCheckoutsDemoIsNeverWrittenInto) {
    const fs::path data = home / "clone" / "data";
    const fs::path demo = data / "demo.tarnwick";
    fs::create_directories(demo);
    const fs::path source = velumo_test::source_dir() / "data";
    fs::copy_file(source / "demo.tarnwick" / "project.json", demo / "project.json");
    fs::copy_file(source / "tarnwick-shipped.txt", data / "tarnwick-shipped.txt");
    const std::map<std::string, std::string> before = folder_contents(data);
    launch(demo);
    take_window(320, 180);
    if (HasFatalFailure()) return;

    const fs::path recordings = resources / "recordings";
    press("ctrl+shift+r");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : RECORD ON: INTO '" + recordings.string() + "'")) << log();
    std::this_thread::sleep_for(2s);
    press("ctrl+shift+r");
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : RECORD OFF")) << log();
    press("ctrl+s");
    const fs::path copy = resources / "projects" / "demo.tarnwick";
    ASSERT_TRUE(wait_for_log("VELUMO.CONSOLE : NOW EDITING THE COPY: " + copy.string())) << log();
    quit_and_expect_clean_exit();

    EXPECT_EQ(folder_contents(data), before) << "the demo was written into";
    EXPECT_TRUE(fs::is_regular_file(copy / "project.json"));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(recordings)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(log().find("RECORD on: '" + files[0].string() + "'"), std::string::npos) << log();
    const WavInfo wav = read_float_stereo_wav(velumo_test::read_file(files[0]));
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_GT(wav.frames, wav.rate); // more than a second of the two
}

} // namespace
