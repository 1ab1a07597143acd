// The main window and its context: created hidden and shown once current,
// registered with the runtime while it lives and unregistered on every path
// that destroys it, multisampling that the driver lacks stepped down with a
// warning instead of losing the window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "GLTestContext.h"
#include "support/LogCapture.h"
#include "velumo/graphics/GpuBackend.h"
#include "velumo/graphics/opengl/GLWindowContext.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/Settings.h"

namespace velumo_test {
namespace {

namespace gl_window = velumo::SUBSYSTEM_GRAPHICS_OPENGL;

// Matches a substring, case included, so a test can pin one phrase of a log line without fixing
// the rest. An empty list gives false.
bool any_line_contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

// Each test gets fresh settings and a running video subsystem, but no window yet. A test changes
// the settings or request_ first, then calls open(), which fills window_ and context_.
class GLWindowContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        velumo::reset_settings_to_defaults();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        load_and_pin_gl_driver(); // its failure paths unload GL
        request_.width  = 160;
        request_.height = 120;
    }
    void TearDown() override {
        // Runs after failed tests too, and after a test that has already destroyed its window, so
        // destroy must accept null pointers. It has to come before SDL_Quit, while the video
        // subsystem still exists.
        gl_window::destroy(window_, context_);
        velumo::set_sdl_window(nullptr);
        SDL_Quit();
        // The settings are globals, so a value set by one test would otherwise reach whatever runs
        // next in the process.
        velumo::reset_settings_to_defaults();
    }
    bool open() { return gl_window::init(window_, context_, request_); }

    velumo::GLContextRequest request_;
    velumo::platform::Window* window_  = nullptr;
    void*                     context_ = nullptr;
};

TEST_F(GLWindowContextTest, OpensShownWindowWithCurrentContextAndBackEnd) {
    // The capture starts before open(), because the lines checked below are written while the
    // window is made.
    LogCapture log;
    ASSERT_TRUE(open());
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(context_, nullptr);
    EXPECT_EQ(velumo::get_sdl_window(), window_);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), context_);
    EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN, 0u);
    EXPECT_TRUE((velumo::gpu_backend() != nullptr));
    EXPECT_TRUE(any_line_contains(log.console(), "4x"));
    EXPECT_TRUE(any_line_contains(log.console(), "160x120"));

    // Destroyed here rather than left to TearDown, so the cleared pointers and registrations can
    // be checked.
    gl_window::destroy(window_, context_);
    EXPECT_EQ(window_, nullptr);
    EXPECT_EQ(context_, nullptr);
    EXPECT_EQ(velumo::get_sdl_window(), nullptr);
    EXPECT_FALSE((velumo::gpu_backend() != nullptr));
}

TEST_F(GLWindowContextTest, SampleCountsStepDownToNone) {
    EXPECT_EQ(gl_window::sample_fallback(16), 8);
    EXPECT_EQ(gl_window::sample_fallback(8), 4);
    EXPECT_EQ(gl_window::sample_fallback(4), 2);
    EXPECT_EQ(gl_window::sample_fallback(2), 0);
    // A count off the power-of-two ladder: halving 3 would give 1, but the step goes straight to
    // 0, no multisampling.
    EXPECT_EQ(gl_window::sample_fallback(3), 0);
}

// llvmpipe's visuals go up to 4 samples: 8 cannot be had
TEST_F(GLWindowContextTest, UnavailableSamplesFallBackWithAWarning) {
    // Set after SetUp, which resets the settings, and before open().
    velumo::antialiasing = 8;
    LogCapture log;
    ASSERT_TRUE(open());
    EXPECT_NE(window_, nullptr);
    EXPECT_TRUE(any_line_contains(log.console(), "8x"));
    // Only an upper bound, since the driver decides which lower count it grants.
    EXPECT_LT(gl_window::window_samples(), 8);
    EXPECT_TRUE(any_line_contains(log.warnings(), "no window with 8x multisampling")) << log.warnings().size();
    // A second warning of any kind fails the test.
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(GLWindowContextTest, AntialiasingBelowTwoRequestsNoSamples) {
    velumo::antialiasing = 1;
    LogCapture log;
    ASSERT_TRUE(open());
    EXPECT_TRUE(any_line_contains(log.console(), "disabled ( set to < 2x )"));
    EXPECT_EQ(gl_window::window_samples(), 0);
    EXPECT_TRUE(log.problems().empty());
}

TEST_F(GLWindowContextTest, ContextFailureDestroysAndUnregistersTheWindow) {
    request_.major_version = 9; // no driver offers it
    LogCapture log;
    EXPECT_FALSE(open());
    EXPECT_EQ(window_, nullptr);
    EXPECT_EQ(context_, nullptr);
    EXPECT_EQ(velumo::get_sdl_window(), nullptr);
    EXPECT_FALSE((velumo::gpu_backend() != nullptr));
    // the reason is left for the caller's one line
    EXPECT_NE(std::string(SDL_GetError()).find("Couldn't create OpenGL context: "), std::string::npos);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(GLWindowContextTest, DisplayIndexOutOfRangeFallsBackToTheDefaultDisplay) {
    // Indices start at 0, so 3 is out of range on a machine with up to three displays.
    velumo::display_index = 3;
    LogCapture log;
    ASSERT_TRUE(open());
    // The wording follows the machine: one display gives "1 display is available", two give "2
    // displays are available".
    const int count = SDL_GetNumVideoDisplays();
    const std::string expected = "display index '3' out of range. " + std::to_string(count) + " display" +
                                 (count <= 1 ? " is" : "s are") + " available. using default display.";
    // Logged as an error although open() succeeds.
    EXPECT_TRUE(any_line_contains(log.errors(), expected));
}

TEST_F(GLWindowContextTest, WindowFailureLeavesNothingRegistered) {
    // SetUp started the usual video driver; it must stop before another can take its place.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // SDL offers its display-less driver only when the environment names it
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const int started = SDL_VideoInit("dummy"); // no OpenGL windows there
    // Unset before the assertion, which may leave the test early, so later tests don't inherit the
    // dummy driver.
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(started, 0) << SDL_GetError();
    LogCapture log;
    EXPECT_FALSE(open());
    EXPECT_EQ(window_, nullptr);
    EXPECT_EQ(velumo::get_sdl_window(), nullptr);
    EXPECT_NE(std::string(SDL_GetError()).find("Couldn't create window: "), std::string::npos);
    EXPECT_TRUE(log.errors().empty());
    EXPECT_TRUE(log.warnings().empty()) << "the samples were not to blame";
    // Pairs with the direct SDL_VideoInit above, which bypasses SDL's count of started subsystems.
    SDL_VideoQuit();
}

} // namespace
} // namespace velumo_test
