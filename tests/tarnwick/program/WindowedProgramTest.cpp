// The tarnwick program with its window (the X display when there is one,
// else the platform's offscreen video), disk audio and a private HOME: the
// start-up and frame log lines, the frame profile lines, pictures of the
// scene (theme disc colour, background option, icon sizes at three zooms),
// the set-up failures that end the run (broken atlas, missing font) or
// only warn (missing cursor), the overlays on a crowded screen at two sizes,
// and a remembered fullscreen that the display does not grant.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "velumo/core/Color.h"
#include "velumo/graphics/MediaLoading.h"
#include "velumo/graphics/PImage.h"
#include "velumo/runtime/ImageSaving.h"

// last: Xlib's macros (None, Status, Bool) would change what comes after
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int         status = -1;
    std::string out, err;
    size_t      count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
        return n;
    }
};

// A private home with a resource folder whose remembered state hides both
// overlays, so the whole window shows the scene.
class WindowedProgram : public ::testing::Test {
protected:
    velumo_test::TempDir     home;
    fs::path                 resources;
    std::vector<std::string> extra_env; // "NAME=value" entries for the next start

    void SetUp() override {
        resources = home / "res";
        fs::create_directories(resources);
        velumo_test::write_file(resources / "app-state.json", R"({"show_info": false, "show_ops": false})");
    }

    ProgramRun start(const std::string& program, std::vector<std::string> args, const std::string& screenshot = "") {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("HOME=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0) continue;
            env.push_back(entry);
        }
        env.push_back("HOME=" + home.path().string());
        env.push_back("SDL_AUDIODRIVER=disk");
        env.push_back("SDL_DISKAUDIOFILE=" + (home / "audio.raw").string());
        if (!screenshot.empty()) env.push_back("TARNWICK_SCREENSHOT=" + screenshot);
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        args.insert(args.begin(), {program, "--resource-path", resources.string()});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        const std::string          out = (home / "out.txt").string(), err = (home / "err.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ProgramRun result;
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = velumo_test::read_file(out);
        result.err = velumo_test::read_file(err);
        return result;
    }

    // a project folder with one oscillator at the origin, seen at `zoom`
    fs::path project(float zoom) {
        const fs::path folder = home / ("zoom" + std::to_string(zoom) + ".tarnwick");
        fs::create_directories(folder);
        velumo_test::write_file(folder / "project.json",
                                R"({"version": 4, "id_counter": 2, "comments": [], "listeners": [],
                                    "manipulators": [], "transporters": [],
                                    "generators": [{"type": "generator_oscillator", "id": 1,
                                                    "position": {"x": 0, "y": 0}, "radius": 400}],
                                    "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": )" +
                                    std::to_string(zoom) + "}}");
        return folder;
    }

    // a project folder with oscillators only in the left half of a 1600x1000
    // view (under the INFO overlay), none in the right half; or with none.
    // Its name is `name` when given.
    fs::path left_half_project(bool with_oscillators = true, const std::string& name = "") {
        const fs::path folder =
            home / (!name.empty() ? name + ".tarnwick" : with_oscillators ? "left.tarnwick" : "empty.tarnwick");
        fs::create_directories(folder);
        std::string generators;
        int         id = 1;
        for (const int x : with_oscillators ? std::vector<int>{-700, -500, -300} : std::vector<int>{}) {
            for (const int y : {-350, -150, 50, 250, 400}) {
                if (!generators.empty()) generators += ", ";
                generators += R"({"type": "generator_oscillator", "id": )" + std::to_string(id++) +
                              R"(, "position": {"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) +
                              R"(}, "radius": 60})";
            }
        }
        velumo_test::write_file(folder / "project.json",
                                R"({"version": 4, "id_counter": )" + std::to_string(id) +
                                    R"(, "comments": [], "listeners": [], "manipulators": [], "transporters": [],
                                    "generators": [)" + generators +
                                    R"(], "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})");
        return folder;
    }
};

// No sanitizer report, and no line at SDL's priority of a critical error:
// the runs play to SDL's disk audio, as a headless scripts/run does, whose
// notices about its file are no errors.
void expect_clean(const ProgramRun& run) {
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "CRITICAL"}) {
        EXPECT_EQ(run.out.find(report), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find(report), std::string::npos) << run.err;
    }
}

struct Picture {
    std::unique_ptr<velumo::PImage> image;
    int                             w = 0, h = 0;
    explicit Picture(const fs::path& file) : image(velumo::loadImage(file.string())) {
        if (image != nullptr) {
            w = static_cast<int>(image->width);
            h = static_cast<int>(image->height);
        }
    }
    velumo::PackedColor at(int x, int y) const { return image->pixels[y * w + x]; }
};

bool near(velumo::PackedColor a, int r, int g, int b, int tolerance = 6) {
    uint8_t ar = 0, ag = 0, ab = 0, aa = 0;
    velumo::color_unpack_bytes(a, ar, ag, ab, aa);
    return std::abs(ar - r) <= tolerance && std::abs(ag - g) <= tolerance && std::abs(ab - b) <= tolerance;
}

// Whether the X display the program will open announces a window manager
// (EWMH), which would grant a fullscreen request; false without a display.
bool display_has_window_manager() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    bool       found = false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom           type   = None;
        int            format = 0;
        unsigned long  count = 0, after = 0;
        unsigned char* data  = nullptr;
        found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                   &count, &after, &data) == Success &&
                type == XA_WINDOW && count == 1;
        if (data != nullptr) XFree(data);
    }
    XCloseDisplay(display);
    return found;
}

// the width and height of the box around every pixel near the colour
std::pair<int, int> extent_of(const Picture& p, int r, int g, int b) {
    int x0 = p.w, y0 = p.h, x1 = -1, y1 = -1;
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            if (!near(p.at(x, y), r, g, b, 3)) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    return {x1 - x0 + 1, y1 - y0 + 1};
}

// enough frames at 60 per second for the 1.5 s start-up splash to have faded
const char* const after_splash = "150";

} // namespace

TEST_F(WindowedProgram, ARunWithAProjectLogsItsStepsAndExitsZero) {
    const ProgramRun run = start(TARNWICK_PROGRAM, {"--window-size=640x360", "--quit-after-frames", "120", "--project",
                                           project(1.0f).string()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_clean(run);
    const std::string data = (fs::path(TARNWICK_PROGRAM).parent_path() / "data").string();
    for (const std::string& line : {"icon atlas: " + data + "/tarnwick-entity-icons.png",
                                   "cursor: " + data + "/tarnwick-cursor.png", "resource folder: " + resources.string(),
                                   std::string("opened project '"), std::string("scene canvas: 640x360 @ density 1"),
                                   std::string("rendered 120 frames, quitting ( `--quit-after-frames` )")}) {
        EXPECT_EQ(run.count("VELUMO.CONSOLE : " + line), 1u) << line << "\n" << run.out;
    }
    EXPECT_EQ(run.count("VELUMO.ERROR"), 0u) << run.out << run.err;
}

TEST_F(WindowedProgram, ProfilingPrintsOneLineEvery300Frames) {
    const ProgramRun run = start(TARNWICK_PROGRAM, {"--window-size=320x180", "--profile-frames", "--quit-after-frames", "602"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.count("FRAMES fps(avg) "), 2u) << run.out;
    EXPECT_EQ(run.count("| vblanks 1:"), 2u);
}

TEST_F(WindowedProgram, ThemeDiscColourAndTheBackgroundOption) {
    const fs::path shot = home / "theme.png";
    ProgramRun     run  = start(TARNWICK_PROGRAM, {"--window-size=320x180", "--quit-after-frames", after_splash, "--theme",
                                                 "midnight", "--project", project(1.0f).string()},
                              shot.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.count("theme: midnight"), 1u);
    {
        const Picture p(shot);
        ASSERT_EQ(p.w, 320);
        EXPECT_TRUE(near(p.at(160 - 20, 90), 0xf2, 0xb4, 0x5a)) << std::hex << p.at(140, 90); // generator disc
        EXPECT_TRUE(near(p.at(5, 170), 0x10, 0x14, 0x1c)) << std::hex << p.at(5, 170);         // theme background
    }
    run = start(TARNWICK_PROGRAM, {"--window-size=320x180", "--quit-after-frames", after_splash, "--theme", "midnight",
                                 "--background-color=#000000", "--project", project(1.0f).string()},
              shot.string());
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture p(shot);
    EXPECT_TRUE(near(p.at(160 - 20, 90), 0xf2, 0xb4, 0x5a));
    EXPECT_TRUE(near(p.at(5, 170), 0, 0, 0, 2)) << std::hex << p.at(5, 170);
}

TEST_F(WindowedProgram, IconsStayBetween16And96Pixels) {
    struct Case {
        float zoom;
        int   pixels;
    };
    for (const Case c : {Case{0.25f, 16}, Case{1.0f, 48}, Case{4.0f, 96}}) {
        const fs::path shot = home / "icon.png";
        const ProgramRun run = start(TARNWICK_PROGRAM, {"--window-size=320x180", "--quit-after-frames", after_splash, "--theme",
                                               "midnight", "--project", project(c.zoom).string()},
                            shot.string());
        ASSERT_EQ(run.status, 0) << run.err;
        const Picture p(shot);
        const auto [w, h] = extent_of(p, 0xf2, 0xb4, 0x5a);
        EXPECT_NEAR(w, c.pixels, 2) << "zoom " << c.zoom;
        EXPECT_NEAR(h, c.pixels, 2) << "zoom " << c.zoom;
    }
}

TEST_F(WindowedProgram, SetUpFailuresOfTheDataFolder) {
    // a copy of the program with a data folder of its own
    const fs::path bin = home / "bin";
    fs::create_directories(bin);
    fs::copy_file(TARNWICK_PROGRAM, bin / "tarnwick");
    fs::permissions(bin / "tarnwick", fs::perms::owner_all);
    fs::copy(fs::path(TARNWICK_PROGRAM).parent_path() / "data", bin / "data", fs::copy_options::recursive);
    const std::string program = (bin / "tarnwick").string();

    fs::remove(bin / "data/tarnwick-cursor.png");
    ProgramRun run = start(program, {"--window-size=320x180", "--quit-after-frames", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.count("VELUMO.WARNING : cursor image not found at '" + (bin / "data/tarnwick-cursor.png").string() +
                        "', keeping system cursor"),
              1u)
        << run.err;

    const std::string atlas = (bin / "data/tarnwick-entity-icons.png").string();
    ASSERT_TRUE(velumo::saveImage(velumo::PImage(1024, 1023), atlas));
    run = start(program, {"--window-size=320x180", "--quit-after-frames", "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.count("VELUMO.ERROR   : icon atlas '" + atlas + "' is 1024x1023 pixels, expected 1024x1024"), 1u)
        << run.err;
    EXPECT_EQ(run.count("cannot run without the icon atlas. exiting."), 1u);
    EXPECT_EQ(run.count("rendered "), 0u);

    fs::remove(bin / "data/JetBrainsMono-Thin.ttf");
    run = start(program, {"--window-size=320x180", "--quit-after-frames", "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.count("cannot run without the UI fonts. exiting."), 1u) << run.err;
}

// Every part the program is built with is connected by the end of set-up: a
// part left in an empty slot (the parameter editor's display, the stack
// explosion) makes its key do nothing without a word.
TEST_F(WindowedProgram, SetUpLeavesNoSeamEmpty) {
    const ProgramRun run = start(TARNWICK_PROGRAM, {"--window-size=320x180", "--quit-after-frames", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.count("set-up left the seam"), 0u) << run.out << run.err;
    EXPECT_EQ(run.count("VELUMO.CONSOLE : set-up: all 24 seams connected"), 1u) << run.out << run.err;
}

// Window sizes past the display are cut to it with a warning, so start-up
// does not spend minutes on gigabytes of framebuffer the driver cannot use.
TEST_F(WindowedProgram, WindowsLargerThanTheDisplayAreCutDown) {
    const ProgramRun run = start(TARNWICK_PROGRAM, {"--window-size=99999x99999", "--second-window-size=99999x99999",
                                                    "--quit-after-frames", "2"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_clean(run);
    EXPECT_EQ(run.count("window size: 16384 x 16384 is larger than the display :: using "), 1u) << run.err;
    EXPECT_EQ(run.count("createWindow: 16384 x 16384 is larger than the display :: using "), 1u) << run.err;
    EXPECT_EQ(run.count("VELUMO.ERROR"), 0u) << run.out << run.err;
}

// The overlays stay readable on a crowded screen, at 1600x1000 and at
// 1000x650: a message longer than the room left of the key list goes on over
// more lines, and a project name longer than that room is cut, instead of
// running into the key list's text, so the OPS column is the same with and
// without them (the global parameter list, pushed down, stays left too, and
// at 1000x650 past the bottom edge); and the parameter list is one opaque
// block, the same over oscillators as over an empty scene.
// a suite of its own: these runs at large sizes are slow in the sanitizer build
class CrowdedScreen : public WindowedProgram {};

TEST_F(CrowdedScreen, MessagesAndTheParameterListStayReadable) {
    velumo_test::write_file(resources / "app-state.json", R"({"show_info": true, "show_ops": true})");
    struct Size {
        int w, h;
    };
    const auto picture = [&](Size size, const std::vector<std::string>& messages, const fs::path& project,
                             const std::string& name) {
        extra_env = {"CROWDED_SCREEN_GLOBAL_PARAMETERS=1"};
        for (size_t i = 0; i < messages.size(); ++i)
            extra_env.push_back("CROWDED_SCREEN_MESSAGE_" + std::to_string(i + 1) + "=" + messages[i]);
        const fs::path   shot = home / name;
        const ProgramRun run =
            start(CROWDED_SCREEN_PROGRAM,
                  {"--window-size=" + std::to_string(size.w) + "x" + std::to_string(size.h), "--quit-after-frames", "5",
                   "--project", project.string()},
                  shot.string());
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        expect_clean(run);
        auto p = std::make_unique<Picture>(shot);
        EXPECT_EQ(p->w, size.w);
        EXPECT_EQ(p->h, size.h);
        return p;
    };
    // the pixels of a rectangle that differ between two pictures, and the first of them
    const auto differing = [](const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
        std::pair<int, std::string> found{0, ""};
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (a.at(x, y) == b.at(x, y)) continue;
                if (found.first++ == 0) found.second = "first at " + std::to_string(x) + "," + std::to_string(y);
            }
        }
        return found;
    };
    const std::vector<std::string> messages = {
        "NO SAMPLE LOADED: ADD WAV OR MP3 FILES TO THE SAMPLES FOLDER, THEN CTRL+r",
        "SHIPPED PROJECT: SAVING A COPY IN THE PROJECTS FOLDER",
        "UNSAVED CHANGES: CTRL+q AGAIN TO QUIT ( WITHIN 4 SECONDS )",
        "COULD NOT SAVE: THE PROJECTS FOLDER CANNOT BE WRITTEN ( PERMISSION DENIED )",
        "RECORDING STOPPED: THE DISK IS FULL, THE FILE ENDS AT 00:01:23"};
    const fs::path plain_project = left_half_project();
    // a name of 63 characters, which no INFO line has room for at these sizes
    const fs::path long_project =
        left_half_project(true, "a project whose name is longer than any line of the overlay 63c");
    ASSERT_EQ(long_project.stem().string().size(), 63u);

    std::unique_ptr<Picture> plain_at_1600;
    for (const Size size : {Size{1600, 1000}, Size{1000, 650}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        const std::string tag     = std::to_string(size.w);
        auto              plain   = picture(size, {}, plain_project, "plain" + tag + ".png");
        const auto        crowded = picture(size, messages, long_project, "crowded" + tag + ".png");
        if (HasFailure()) return;

        // the messages and the name show, left of the middle, and nothing of
        // them reaches the key list, which starts in the middle
        const int middle = size.w / 2;
        EXPECT_GT(differing(*plain, *crowded, 0, 0, middle, size.h).first, 1000);
        const auto [in_key_list, where] = differing(*plain, *crowded, middle, 0, size.w, size.h);
        EXPECT_EQ(in_key_list, 0) << where;
        if (size.w == 1600) plain_at_1600 = std::move(plain);
    }

    // The first ten lines of the parameter list, whose PARAM line has 15
    // lines above it (the INFO lines and the OPENED message) at 22 pixels
    // from baseline 32, and whose names and values reach past x 290: there
    // the oscillators under the list and the empty scene look the same.
    const Picture& plain = *plain_at_1600;
    const auto     empty = picture({1600, 1000}, {}, left_half_project(false), "empty.png");
    if (HasFailure()) return;
    const int param_baseline = 32 + 15 * 22;
    const auto [shows_through, at] = differing(plain, *empty, 10, param_baseline - 6, 290, param_baseline + 9 * 22 + 4);
    EXPECT_EQ(shows_through, 0) << at;
    // (the oscillators do show beside the list)
    EXPECT_GT(differing(plain, *empty, 0, 0, 800, 1000).first, 1000);
}

// A fullscreen remembered in the state file that the display does not grant
// (the test display has no window manager; without a display there is no
// screen to fill): the window keeps the size the command line asks for, the
// scene canvas and the picture follow that window, a line says why, and the
// state file still remembers fullscreen for a display that grants it.
TEST_F(WindowedProgram, AFullscreenTheDisplayDoesNotGrantLeavesTheWindowItsSize) {
    if (display_has_window_manager()) GTEST_SKIP() << "a window manager on this display grants fullscreen";
    velumo_test::write_file(resources / "app-state.json",
                            R"({"show_info": true, "show_ops": true, "fullscreen": true})");
    const fs::path   shot = home / "fullscreen.png";
    const ProgramRun run =
        start(TARNWICK_PROGRAM, {"--window-size=1000x650", "--quit-after-frames", "3"}, shot.string());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    expect_clean(run);
    // the reason: no window manager under X, no screen without a display
    EXPECT_EQ(run.count("VELUMO.WARNING : fullscreen: no window manager on this display grants it :: the window stays "
                        "at 1000 x 650") +
                  run.count("VELUMO.WARNING : fullscreen: the video driver has no screen to fill :: the window stays at "
                            "1000 x 650"),
              1u)
        << run.out << run.err;
    EXPECT_EQ(run.count("VELUMO.CONSOLE : scene canvas: 1000x650 @ density 1"), 1u) << run.out;
    const Picture p(shot);
    EXPECT_EQ(p.w, 1000);
    EXPECT_EQ(p.h, 650);
    EXPECT_NE(velumo_test::read_file(resources / "app-state.json").find("\"fullscreen\": true"), std::string::npos);
}
