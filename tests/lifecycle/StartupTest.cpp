#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "SketchProbe.h"
#include "support/LogCapture.h"
#include "support/ShutdownOnlyListener.h"
#include "velumo/audio/AudioSettings.h"
#include "velumo/runtime/EndInPlace.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/Shutdown.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SketchSettings.h"
#include "velumo/runtime/Startup.h"
#include "velumo/runtime/SubsystemLibraries.h"
#include "velumo/runtime/SubsystemRegistry.h"

using namespace velumo;
using platform::AppResult;

namespace {

char  program_name[] = "/opt/tool/lifecycle_probe";
char* no_arguments[]  = {program_name, nullptr};

AppResult start() {
    return AppInit(nullptr, 1, no_arguments);
}

class Startup : public probe::LifecycleTestWithRecorders {};

std::vector<std::string> registered_names() {
    std::vector<std::string> names;
    for (Subsystem* s : registered_subsystems()) names.push_back(s && s->name ? s->name() : "?");
    return names;
}

} // namespace

TEST_F(Startup, ArgumentsRunBeforeSettingsAlsoWithoutArguments) {
    ASSERT_EQ(start(), AppResult::Continue);
    ASSERT_GE(probe::journal.size(), 2u);
    EXPECT_EQ(probe::journal[0], "arguments()");
    EXPECT_EQ(probe::journal[1], "settings");
    EXPECT_EQ(executable_path, program_name);
    AppQuit(nullptr, AppResult::Success);
    probe::reset();

    char  first[] = "--fps", second[] = "30";
    char* with_arguments[] = {program_name, first, second, nullptr};
    ASSERT_EQ(AppInit(nullptr, 3, with_arguments), AppResult::Continue);
    EXPECT_EQ(probe::journal[0], "arguments(--fps,30)");
}

TEST_F(Startup, WithoutSizeThereIsNoGraphicsButLibrariesAndInputEvents) {
    ASSERT_EQ(start(), AppResult::Continue);
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(subsystem_graphics, nullptr);
    EXPECT_EQ(registered_names(),
              (std::vector<std::string>{"Client Libraries", "HID Events ( mouse, keyboard, drag-n-dr... )"}));
    EXPECT_TRUE(is_initialized());
    EXPECT_TRUE(settings_locked);
}

// only a sketch that asked for rendering to a buffer is told it is not had
TEST_F(Startup, SdlRendererTurnsRenderingToABufferOffWarningOnlyWhenItWasAskedFor) {
    struct Case {
        const char* asked; // what the sketch set: nothing, true or false
        int         warnings;
    };
    // SDL's display-less driver: the SDL 2D subsystem is built for real here
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (const Case c : {Case{"nothing", 0}, Case{"true", 1}, Case{"false", 0}}) {
        SCOPED_TRACE(std::string("render_to_buffer set to ") + c.asked);
        probe::reset();
        velumo_test::LogCapture log;
        probe::hooks.settings = [&] {
            size(100, 100, RENDERER_SDL_2D);
            if (std::string(c.asked) != "nothing") render_to_buffer = std::string(c.asked) == "true";
            create_subsystem_graphics_callback = probe::new_graphics_record;
        };
        ASSERT_EQ(start(), AppResult::Continue);
        int seen = 0;
        for (const std::string& line : log.warnings()) {
            if (line.find("RENDERER_SDL_2D: rendering main graphics to buffer is not supported, disabling.") !=
                std::string::npos) {
                ++seen;
            }
        }
        EXPECT_EQ(seen, c.warnings);
        EXPECT_TRUE(render_to_buffer.is_set());
        EXPECT_FALSE(render_to_buffer.get());
        // the SDL 2D subsystem now exists, so `g` is its main graphics, made
        // with the argument the runtime forced off
        if (g) {
            EXPECT_FALSE(g->render_to_offscreen) << g->name();
        }
        AppQuit(nullptr, AppResult::Success);
    }
}

TEST_F(Startup, RefusedOpenGlVersionLogsItsErrorAndTheDefaultPathFollows) {
    velumo_test::LogCapture log;
    probe::hooks.settings = [] {
        size(100, 100, RENDERER_OPENGL_ES_3_0);
        create_subsystem_graphics_callback = probe::new_graphics_record;
    };
    ASSERT_EQ(start(), AppResult::Continue);
    EXPECT_TRUE(log.contains("RENDERER_OPENGL_ES_3_0 requires `OPENGL_ES_3_0` to be defined e.g `-DOPENGL_ES_3_0` "
                             "in CLI or `set(VELUMO_OPENGL_VERSION \"OPENGL_ES_3_0\")` in `CMakeLists.txt`; "
                             "falling back to the compiled-in default renderer."));
    EXPECT_EQ(g, &probe::test_graphics);
    EXPECT_TRUE(subsystem_ownership.graphics);
}

TEST_F(Startup, GraphicsWhosePlatformPartFailsEndsStartupAndQuitStillCleansUp) {
    velumo_test::LogCapture log;
    setenv("SDL_VIDEODRIVER", "no_such_video_driver", 1);
    probe::hooks.settings = [] {
        size(100, 100);
        create_subsystem_graphics_callback = [] {
            SubsystemGraphics* record = probe::new_graphics_record();
            record->get_flags         = [] {
                SubsystemFlags flags;
                flags.video = 1;
                return flags;
            };
            return record;
        };
    };
    const AppResult result = start();
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(result, AppResult::Failure);
    // what failed, SDL's reason (it names the driver) and what to do, on one line
    const std::vector<std::string> errors = log.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no window can be opened ( Test graphics ): SDL's video would not start: "),
              std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("no_such_video_driver"), std::string::npos) << errors[0];
    // the driver named is the cause, not a missing display
    EXPECT_NE(errors[0].find("SDL_VIDEODRIVER='no_such_video_driver' chose the driver"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find("set DISPLAY"), std::string::npos) << errors[0];
    EXPECT_FALSE(probe::journal_has("gfx.create_graphics"));
    EXPECT_FALSE(is_initialized());

    AppQuit(nullptr, result);
    EXPECT_TRUE(probe::journal_has("gfx.shutdown"));
    EXPECT_TRUE(probe::journal_has("shutdown"));
    EXPECT_EQ(subsystem_graphics, nullptr);
    EXPECT_TRUE(registered_subsystems().empty());
}

TEST_F(Startup, ShapedWindowIsBorderlessUnlessTheSketchSaidOtherwise) {
    probe::hooks.settings = [] { shaped_window = true; };
    ASSERT_EQ(start(), AppResult::Continue);
    EXPECT_TRUE(borderless.is_set());
    EXPECT_TRUE(borderless.get());
}

TEST_F(Startup, AllAtOnceWithNothingRegisteredSucceeds) {
    probe::hooks.settings = [] {
        defer_subsystem_init = false;
        enable_events        = false;
        enable_libraries     = false;
    };
    ASSERT_EQ(start(), AppResult::Continue);
    EXPECT_TRUE(registered_subsystems().empty());
}

TEST_F(Startup, AudioWithoutGraphicsIsMovedOntoItsOwnThread) {
    velumo_test::LogCapture log;
    probe::hooks.settings = [] {
        audio(0, 2, 48000, 256, DEFAULT, DEFAULT, false);
        create_subsystem_audio_callback = probe::new_audio_record;
    };
    ASSERT_EQ(start(), AppResult::Continue);
    EXPECT_TRUE(probe::audio_threaded_argument);
    EXPECT_TRUE(log.contains("headless mode forces audio onto a dedicated thread"));
    EXPECT_NE(a, nullptr);
}

TEST_F(Startup, FailedInitIsReportedAndTheSubsystemStaysDriven) {
    velumo_test::LogCapture        log;
    probe::recorder_init_result = false;
    probe::hooks.settings       = [&] { add_subsystem(recorder_a.get()); };
    ASSERT_EQ(start(), AppResult::Continue);
    EXPECT_TRUE(log.contains("couldn't initialize subsystem."));
    EXPECT_TRUE(probe::journal_has("recA.setup_pre(initialized)"));
}

// No window or context (a driver that makes none): the run ends with one
// line and SDL's reason, as when the video cannot start at all.
TEST_F(Startup, GraphicsThatFailsToInitializeEndsStartup) {
    velumo_test::LogCapture log;
    probe::hooks.settings = [] {
        size(100, 100);
        create_subsystem_graphics_callback = [] {
            SubsystemGraphics* record = probe::new_graphics_record();
            record->init              = [] {
                SDL_SetError("no window here");
                return false;
            };
            return record;
        };
    };
    const AppResult result = start();
    EXPECT_EQ(result, AppResult::Failure);
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(log.contains("no window can be opened ( Test graphics ): no window here."));
    EXPECT_FALSE(probe::journal_has("gfx.create_graphics"));
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(pixels, nullptr);
    AppQuit(nullptr, result);
}

TEST_F(Startup, MainGraphicsDecidesTheSketchSizeAndGetsAPixelArray) {
    probe::test_graphics.width  = 64;
    probe::test_graphics.height = 32;
    probe::hooks.settings       = [] {
        size(100, 100);
        create_subsystem_graphics_callback = probe::new_graphics_record;
    };
    ASSERT_EQ(start(), AppResult::Continue);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels_count, 64u * 32u);
}

// A library listener that notes its shutdown in the journal.
class JournalListener final : public velumo_test::ShutdownOnlyListener {
public:
    JournalListener(const char* name, bool window) : name_(name), window_(window) {}
    void shutdown() override { probe::journal.push_back(std::string(name_) + ".shutdown"); }
    bool tears_down_windows() const override { return window_; }

private:
    const char* name_;
    bool        window_;
};

TEST_F(Startup, QuitKeepsTheWorkBeforeTheWindowsAndFreesOnlyTheRuntimesRecords) {
    // the audio hooks stop before the sketch's shutdown keeps the user's
    // work (they read what it frees); each module's shutdown keeps its own
    // right after it (a libraries record of the sketch's whole, the
    // built-in one's module listeners, a record the sketch registered), and
    // all that comes before anything that may wait for ever: closing the
    // audio devices waits for their own threads (a device that accepts no
    // more sound holds its thread in its write), the libraries' window
    // listeners and the main window talk to the window server. An audio
    // record that cannot stop its hooks alone is shut down whole first.
    struct Row {
        bool                     stops_callbacks;
        bool                     own_libraries; // else the built-in record, with a module's listener and a window's
        std::vector<std::string> journal;
    };
    const Row rows[] = {
        {true, true,
         {"audio.stop_callbacks", "shutdown", "own_libraries.shutdown", "recA.shutdown", "audio.shutdown",
          "own_hid.shutdown", "gfx.shutdown"}},
        {false, true,
         {"audio.shutdown", "shutdown", "own_libraries.shutdown", "recA.shutdown", "own_hid.shutdown", "gfx.shutdown"}},
        {true, false,
         {"audio.stop_callbacks", "shutdown", "module.shutdown", "recA.shutdown", "audio.shutdown", "own_hid.shutdown",
          "window.shutdown", "gfx.shutdown"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.stops_callbacks ? "a record that stops its hooks" : "a record without") +
                     (row.own_libraries ? ", the sketch's libraries" : ", the built-in libraries"));
        // the sketch's own records live on the stack: freeing one would be caught
        Subsystem          own_hid_events{};
        SubsystemLibraries own_libraries{};
        own_hid_events.shutdown = [] { probe::journal.push_back("own_hid.shutdown"); };
        own_libraries.shutdown  = [] { probe::journal.push_back("own_libraries.shutdown"); };
        JournalListener window("window", true), module("module", false);
        PAudio* seen_by_shutdown = nullptr;
        probe::hooks.settings    = [&] {
            size(100, 100);
            audio(0, 2, 48000, 256, DEFAULT, DEFAULT, true);
            create_subsystem_graphics_callback = probe::new_graphics_record;
            create_subsystem_audio_callback    = probe::new_audio_record;
            subsystem_hid_events               = &own_hid_events;
            if (row.own_libraries) subsystem_libraries = &own_libraries;
            add_subsystem(recorder_a.get()); // registered first, in settings()
        };
        probe::hooks.shutdown = [&] { seen_by_shutdown = a; };
        ASSERT_EQ(start(), AppResult::Continue);
        if (!row.own_libraries) {
            register_library_listener(&window); // a window's first: each part keeps the listeners' order
            register_library_listener(&module);
        }
        if (!row.stops_callbacks) subsystem_audio->stop_callbacks = nullptr;
        PAudio* const device = a;
        probe::journal.clear();
        AppQuit(nullptr, AppResult::Success);
        EXPECT_EQ(probe::journal, row.journal);
        // the device the sketch's shutdown sees is the run's while it is still open
        EXPECT_EQ(seen_by_shutdown, row.stops_callbacks ? device : nullptr);
        EXPECT_EQ(g, nullptr);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(subsystem_hid_events, nullptr);
        EXPECT_EQ(subsystem_libraries, nullptr);
        EXPECT_FALSE(is_initialized());
        probe::reset();
    }
}

// The run ended from inside a call that cannot return (the display lost
// under an X call, which may hold a lock the audio hook waits for): the
// sketch's shutdown keeps the work at once. The audio devices are only
// silenced, never closed (closing waits for their thread), and nothing of
// the window is touched.
TEST_F(Startup, AnEndingInPlaceKeepsTheWorkWithoutWaitingForTheAudioThreadOrTheWindow) {
    probe::hooks.settings = [&] {
        size(100, 100);
        audio(0, 2, 48000, 256, DEFAULT, DEFAULT, true);
        create_subsystem_graphics_callback = probe::new_graphics_record;
        create_subsystem_audio_callback    = probe::new_audio_record;
    };
    ASSERT_EQ(start(), AppResult::Continue);
    JournalListener window("window", true), module("module", false);
    register_library_listener(&window);
    register_library_listener(&module);
    add_subsystem(recorder_a.get());
    probe::journal.clear();
    EXPECT_EQ(end_run_in_place([] { probe::journal.push_back("stop recorded"); }), 0);
    // the modules keep their work too; a window's listener is left with the window
    EXPECT_EQ(probe::journal,
              (std::vector<std::string>{"stop recorded", "audio.silence", "shutdown", "recA.shutdown", "module.shutdown"}));
    probe::journal.clear();
    EXPECT_EQ(end_run_in_place([] { probe::journal.push_back("stop recorded"); }), 0) << "a second ending only gives the status";
    EXPECT_TRUE(probe::journal.empty());
    AppQuit(nullptr, AppResult::Success);
}
