// Secondary windows in a running OpenGL subsystem: refusals with their
// messages, the title, events routed by window id into per-window state and
// callbacks, close requests honoured at the end of the frame, size changes
// reported after the first sync only, and all windows closed with the main
// window, after which creation is refused until the libraries shut down.
#include <SDL2/SDL.h>

#include "SubsystemFixture.h"
#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/opengl/PWindow.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/RendererIds.h"
#include "velumo/runtime/SubsystemLibraries.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo_test {
namespace {

using namespace velumo;

// The base fixture supplies record_, the OpenGL subsystem, and this class adds the library host
// that drives the secondary windows. A test calls open() first when it needs a main window, since
// createWindow refuses without one.
class SecondaryWindowsTest : public OpenGLSubsystemTest {
protected:
    void SetUp() override {
        OpenGLSubsystemTest::SetUp();
        // The fixture owns the object, and subsystem_libraries is a second pointer to the same
        // one, so it must not be deleted through the global.
        libraries_          = create_subsystem_libraries();
        subsystem_libraries = libraries_;
    }
    void TearDown() override {
        // Shutdown runs while the graphics subsystem is still up, and the delete waits until the
        // base teardown is over, so the object outlives it. The null check covers a SetUp that
        // ended before the libraries were created.
        if (libraries_ != nullptr) libraries_->shutdown();
        OpenGLSubsystemTest::TearDown();
        delete libraries_;
        libraries_ = nullptr;
    }
    // one frame as the frame loop runs it: graphics first, then the libraries
    void frame() {
        // Both halves go graphics first, so the post calls do not mirror the pre calls. Nothing is
        // drawn between the pairs; a test that needs a picture in a window spells out the four
        // calls itself.
        record_->draw_pre();
        libraries_->draw_pre();
        record_->draw_post();
        libraries_->draw_post();
    }
    // Hands the event straight to the libraries without passing through SDL's queue, so its
    // effects can be checked on the next line.
    void deliver(FrameworkEvent event) { libraries_->event_in_update_loop(event); }

    SubsystemLibraries* libraries_ = nullptr;
};

// Sets just the routing part of an event. The caller fills in the payload that belongs to the
// type, such as key or mouse_button, before delivering it.
FrameworkEvent event_of(uint16_t type, uint32_t window_id) {
    FrameworkEvent event;
    event.type      = type;
    event.window_id = window_id;
    return event;
}

TEST_F(SecondaryWindowsTest, RefusalsAreWarnedAndGiveNull) {
    LogCapture log;
    EXPECT_EQ(createWindow(100, 100), nullptr);
    EXPECT_TRUE(log.contains("createWindow: no main window yet :: call this from setup() onward, not settings()"));
    ASSERT_TRUE(open());
    // One zero side is enough for a refusal, even though the height of 10 is valid.
    EXPECT_EQ(createWindow(0, 10), nullptr);
    EXPECT_TRUE(log.contains("createWindow: invalid size 0 x 10"));

    // A lambda without captures converts to a plain function pointer, so it can replace the
    // record's entry. The real entry is kept in own and put back below; OpenGL itself keeps
    // running throughout.
    int (*sdl_2d)() = [] { return RENDERER_SDL_2D; };
    int (*own)()    = record_->get_renderer_type;
    record_->get_renderer_type = sdl_2d;
    EXPECT_FALSE(secondaryWindowsAvailable());
    EXPECT_EQ(createWindow(100, 100), nullptr);
    EXPECT_TRUE(log.contains("createWindow: secondary windows require an OpenGL renderer ( OpenGL 3.3 core or "
                             "OpenGL ES 3.0 ). running with the main window only."));
    // Availability turning true again shows that the renderer type is asked for on each call and
    // that an earlier refusal does not stick.
    record_->get_renderer_type = own;
    EXPECT_TRUE(secondaryWindowsAvailable());
    EXPECT_TRUE(getWindows().empty());
}

TEST_F(SecondaryWindowsTest, WindowGetsTitleCanvasAndOwnContext) {
    ASSERT_TRUE(open());
    PWindow* w = createWindow(120, 90);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(w->window), "velumo");
    EXPECT_NE(w->context, nullptr);
    // This id counts windows from 0 and is separate from window_id, the SDL id used to route
    // events. The second window, made while the first is still open, gets 1.
    EXPECT_EQ(w->id, 0);
    EXPECT_TRUE(w->drawing);
    EXPECT_EQ(w->width, 120);
    EXPECT_EQ(w->pixel_width, 120);
    EXPECT_EQ(w->canvas->framebuffer_width, 120);
    EXPECT_FLOAT_EQ(w->canvas->width, 120.0f);
    EXPECT_EQ(getWindows().size(), 1u);
    // SDL makes a newly created context current, so createWindow has to switch back, or the main
    // sketch's next GL calls would land in the new window's context. The check after frame() asks
    // the same of presenting.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), record_->get_renderer()) << "the main context is current again";
    frame();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), record_->get_renderer());
    EXPECT_EQ(createWindow(50, 50)->id, 1);
}

TEST_F(SecondaryWindowsTest, EventsReachOnlyTheirWindow) {
    ASSERT_TRUE(open());
    PWindow* w = createWindow(120, 90);
    ASSERT_NE(w, nullptr);
    std::vector<std::string> calls;
    w->keyPressed   = [&](PWindow&) { calls.push_back("keyPressed"); };
    w->keyReleased  = [&](PWindow&) { calls.push_back("keyReleased"); };
    w->mousePressed = [&](PWindow&) { calls.push_back("mousePressed"); };
    w->mouseDragged = [&](PWindow&) { calls.push_back("mouseDragged"); };
    w->mouseMoved   = [&](PWindow&) { calls.push_back("mouseMoved"); };
    w->mouseReleased = [&](PWindow&) { calls.push_back("mouseReleased"); };
    w->mouseWheel    = [&](PWindow&, float x, float y) {
        calls.push_back("mouseWheel " + std::to_string(int(x)) + " " + std::to_string(int(y)));
    };

    // Carries the main window's id, so it must leave both the window's key state and its callbacks
    // untouched.
    FrameworkEvent main_key = event_of(EVENT_KEY_DOWN, SDL_GetWindowID(get_sdl_window()));
    main_key.key.key_code   = 'a';
    deliver(main_key);
    EXPECT_EQ(w->key, 0) << "a key of the main window";
    EXPECT_TRUE(calls.empty());

    FrameworkEvent key   = event_of(EVENT_KEY_DOWN, w->window_id);
    key.key.key_code     = 'q';
    key.key.scancode     = 20;
    deliver(key);
    EXPECT_EQ(w->key, 'q');
    EXPECT_EQ(w->scancode, 20);
    EXPECT_TRUE(w->key_pressed);
    key.type = EVENT_KEY_UP;
    deliver(key);
    EXPECT_FALSE(w->key_pressed);

    FrameworkEvent down     = event_of(EVENT_MOUSE_BUTTON_DOWN, w->window_id);
    // The fractions show that positions are truncated to whole pixels: 10.7 becomes 10, where
    // rounding would give 11.
    down.mouse_button       = {1, 10.7f, 20.2f};
    deliver(down);
    EXPECT_EQ(w->mouse_x, 10);
    EXPECT_EQ(w->mouse_y, 20);
    EXPECT_EQ(w->mouse_button, 1);
    EXPECT_TRUE(w->mouse_pressed);
    // The button is still held, so this motion counts as a drag. The old mouse_x of 10 moves into
    // pmouse_x before 30 is stored.
    FrameworkEvent motion   = event_of(EVENT_MOUSE_MOTION, w->window_id);
    motion.mouse_motion     = {30.0f, 40.0f, 0.0f, 0.0f};
    deliver(motion);
    EXPECT_EQ(w->pmouse_x, 10);
    EXPECT_EQ(w->mouse_x, 30);
    FrameworkEvent up       = event_of(EVENT_MOUSE_BUTTON_UP, w->window_id);
    up.mouse_button         = {1, 31.0f, 41.0f};
    deliver(up);
    EXPECT_EQ(w->mouse_button, -1);
    EXPECT_FALSE(w->mouse_pressed);
    // The same motion event again, now with the button released, must arrive as mouseMoved instead
    // of mouseDragged.
    deliver(motion);
    FrameworkEvent wheel = event_of(EVENT_MOUSE_WHEEL, w->window_id);
    wheel.mouse_wheel    = {2.0f, -3.0f};
    deliver(wheel);
    EXPECT_EQ(calls, (std::vector<std::string>{"keyPressed", "keyReleased", "mousePressed", "mouseDragged",
                                               "mouseReleased", "mouseMoved", "mouseWheel 2 -3"}));
}

TEST_F(SecondaryWindowsTest, CloseRequestsClosePerTheWindowsChoiceAtTheEndOfTheFrame) {
    ASSERT_TRUE(open());
    PWindow* kept   = createWindow(80, 60);
    PWindow* closed = createWindow(80, 60);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(closed, nullptr);
    int kept_told = 0, closed_told = 0;
    kept->windowClosed   = [&](PWindow&) { ++kept_told; };
    closed->windowClosed = [&](PWindow&) { ++closed_told; };
    // The window is still told about the request but stays open. The setting governs requests
    // alone: closeWindow further down closes this window all the same.
    kept->setCloseOnRequest(false);
    deliver(event_of(EVENT_WINDOW_CLOSE_REQUESTED, kept->window_id));
    deliver(event_of(EVENT_WINDOW_CLOSE_REQUESTED, closed->window_id));
    // The callbacks run on delivery, before any frame, while both windows are still listed and
    // their pointers valid. After frame() the test no longer touches closed.
    EXPECT_EQ(kept_told, 1);
    EXPECT_EQ(closed_told, 1);
    EXPECT_EQ(getWindows().size(), 2u) << "closing waits for the end of the frame";
    frame();
    ASSERT_EQ(getWindows().size(), 1u);
    EXPECT_EQ(getWindows()[0], kept);
    closeWindow(kept);
    // Null is accepted, and the frame that follows still closes kept.
    closeWindow(nullptr);
    frame();
    EXPECT_TRUE(getWindows().empty());
}

TEST_F(SecondaryWindowsTest, OnlyLaterSizeChangesAreReported) {
    ASSERT_TRUE(open());
    PWindow* w = createWindow(100, 80);
    ASSERT_NE(w, nullptr);
    std::vector<std::pair<int, int>> sizes;
    w->windowResized = [&](PWindow&, int width, int height) { sizes.emplace_back(width, height); };
    frame();
    EXPECT_TRUE(sizes.empty()) << "the first size sync happened at creation and is not a change";
    SDL_SetWindowSize(w->window, 140, 90);
    // Lets SDL take in the window system's answer to the resize. The test delivers no resize
    // event, so the change has to be picked up by the size sync inside frame().
    SDL_PumpEvents();
    frame();
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], std::make_pair(140, 90));
    EXPECT_EQ(w->canvas->framebuffer_width, 140);
    EXPECT_FLOAT_EQ(w->canvas->height, 90.0f);
}

// Without a context of its own (none could be shared) a window is presented
// through the main context, from the canvas's resolved picture.
TEST_F(SecondaryWindowsTest, WindowWithoutOwnContextIsPresentedThroughTheMainOne) {
    ASSERT_TRUE(open());
    PWindow* w = createWindow(64, 48);
    ASSERT_NE(w, nullptr);
    // The default framebuffer of the main context cannot take the multisampled picture as it is,
    // so this precondition makes sure the resolve step is really exercised.
    ASSERT_TRUE(w->canvas->framebuffer_multisample);
    SDL_GL_DeleteContext(w->context);
    w->context = nullptr;
    // Deleting a context can leave none current, so the main one is bound explicitly before the
    // frames start.
    SDL_GL_MakeCurrent(get_sdl_window(), record_->get_renderer());
    // screen_centre reads what is visible on screen, so no other window may cover this one.
    show_on_top(w->window);
    for (int i = 0; i < 2; ++i) {
        record_->draw_pre();
        libraries_->draw_pre();
        w->canvas->background(0.0f, 255.0f, 0.0f);
        record_->draw_post();
        libraries_->draw_post();
    }
    EXPECT_EQ(SDL_GL_GetCurrentContext(), record_->get_renderer());
    // Both windows are served by the same context here, so the context check alone would not
    // notice that the secondary window had been left as the draw target.
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), get_sdl_window());
    EXPECT_EQ(screen_centre(w->window), 0x00ff00u);
}

TEST_F(SecondaryWindowsTest, DisplayOutOfRangeWarnsAndLeavesTheWindow) {
    ASSERT_TRUE(open());
    PWindow* w = createWindow(100, 80);
    ASSERT_NE(w, nullptr);
    LogCapture log;
    // Valid indexes run from 0 to the display count minus one, so this needs a machine with at
    // most five displays.
    w->setDisplay(5);
    EXPECT_TRUE(log.contains("setDisplay: display index 5 out of range ( " + std::to_string(SDL_GetNumVideoDisplays()) +
                             " available )"));
    w->setDisplay(0);
    // Still one problem in the log: the first call warned once and the valid index added nothing.
    EXPECT_EQ(log.problems().size(), 1u);
}

TEST_F(SecondaryWindowsTest, WindowsCloseWithTheMainWindow) {
    ASSERT_TRUE(open());
    ASSERT_NE(createWindow(100, 80), nullptr);
    record_->shutdown(); // the main window closed while the run goes on
    // The windows go during the shutdown call itself, without waiting for the end of a frame.
    EXPECT_TRUE(getWindows().empty());
    LogCapture log;
    EXPECT_EQ(createWindow(100, 80), nullptr);
    EXPECT_TRUE(log.contains("createWindow: the main window is gone :: secondary windows cannot outlive it"));
    // TearDown calls shutdown again on the same object, so a repeated call has to be harmless.
    libraries_->shutdown();
    EXPECT_TRUE(library_listeners.empty()) << "the listener leaves with its windows";
}

} // namespace
} // namespace velumo_test
