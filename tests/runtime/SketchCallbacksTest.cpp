/*
 * Checks the layer between the framework and the functions a sketch may define.
 * install_sketch_callbacks points each invoker at the sketch's definition, a setter can replace
 * it, and null puts back a default that does nothing. The definitions below append a line to one
 * shared list, which the tests compare to see which function ran, in what order and with which
 * arguments.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "velumo/audio/PAudio.h"
#include "velumo/runtime/SketchCallbacks.h"

// This test program defines every sketch name itself, as a sketch would: the
// linker must pick each of these over the framework's weak empty default, and
// each invoker must reach its definition with the arguments it was given.
namespace {
std::vector<std::string> calls;
int                      replaced_draw_calls = 0;
// Counts separately and writes nothing to calls, so an empty list proves that the sketch's own
// draw() did not run as well.
void replacement_draw() { ++replaced_draw_calls; }
bool always_true(const SDL_Event&) { return true; }
void note(const std::string& entry) { calls.push_back(entry); }
} // namespace

// These definitions stay outside the unnamed namespace because the linker can put them in place of
// the weak defaults only if they have external linkage and the same signature.
void settings() { note("settings"); }
void arguments(const std::vector<std::string>& args) { note("arguments " + (args.empty() ? "" : args.front())); }
void setup() { note("setup"); }
void draw() { note("draw"); }
void update() { note("update"); }
void windowResized(int w, int h) { note("windowResized " + std::to_string(w) + "x" + std::to_string(h)); }
void post() { note("post"); }
void shutdown() { note("shutdown"); }
void audioEvent(velumo::PAudio&) { note("audioEvent"); }
// Changes the samples in place, so an invoker that passed copies would leave the caller's values
// as they were.
void audioEventPerSample(float& left, float& right) {
    left *= 2;
    right *= 2;
    note("audioEventPerSample");
}
void audioEventPerSampleWithInput(float& in_left, float& in_right, float& out_left, float& out_right) {
    out_left  = in_left;
    out_right = in_right;
    note("audioEventPerSampleWithInput");
}
void keyPressed() { note("keyPressed"); }
void keyReleased() { note("keyReleased"); }
void mousePressed() { note("mousePressed"); }
void mouseReleased() { note("mouseReleased"); }
void mouseDragged() { note("mouseDragged"); }
void mouseMoved() { note("mouseMoved"); }
// Converted to int so that the entry reads 1 2 and not 1.000000 2.000000.
void mouseWheel(float x, float y) { note("mouseWheel " + std::to_string(int(x)) + " " + std::to_string(int(y))); }
void windowClosed() { note("windowClosed"); }
void dropped(const char* path) { note(std::string("dropped ") + path); }
bool sdl_event(const SDL_Event& event) {
    note("sdl_event " + std::to_string(event.type));
    // The answer depends on the event, which lets a test see that the invoker passes the result
    // back.
    return event.type == SDL_QUIT;
}
void reserved_hook_21() { note("reserved_hook_21"); }
void reserved_hook_22() { note("reserved_hook_22"); }
void reserved_hook_23() { note("reserved_hook_23"); }
void touchesChanged(const std::vector<velumo::Touch>& touches) { note("touchesChanged " + std::to_string(touches.size())); }

using namespace velumo;

class SketchCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        replaced_draw_calls = 0;
        // Installing again before each test undoes the replacements an earlier test made through
        // the setters.
        install_sketch_callbacks();
    }
};

TEST_F(SketchCallbacks, EveryInvokerReachesTheSketchsDefinition) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    PAudio  device;
    // Every input differs, so swapped channels would show, and doubling or copying these values is
    // exact in a float, so they can be compared with EXPECT_EQ.
    float   l = 0.25f, r = 0.5f, il = 0.75f, ir = 1.0f, ol = 0, orr = 0;

    call_settings();
    call_arguments({"--x"});
    call_setup();
    call_draw();
    call_update();
    call_window_resized(10, 20);
    call_post();
    call_shutdown();
    call_audio_event(device);
    call_audio_event_per_sample(l, r);
    call_audio_event_per_sample_with_input(il, ir, ol, orr);
    call_key_pressed();
    call_key_released();
    call_mouse_pressed();
    call_mouse_released();
    call_mouse_dragged();
    call_mouse_moved();
    call_mouse_wheel(1, 2);
    call_window_closed();
    call_dropped("/tmp/x");
    EXPECT_TRUE(call_sdl_event(quit));
    call_reserved_hook_21();
    call_reserved_hook_22();
    call_reserved_hook_23();
    call_touches_changed(std::vector<Touch>(3));

    const std::vector<std::string> expected = {
        "settings", "arguments --x", "setup", "draw", "update", "windowResized 10x20", "post", "shutdown",
        "audioEvent", "audioEventPerSample", "audioEventPerSampleWithInput", "keyPressed", "keyReleased",
        "mousePressed", "mouseReleased", "mouseDragged", "mouseMoved", "mouseWheel 1 2", "windowClosed",
        "dropped /tmp/x", "sdl_event " + std::to_string(SDL_QUIT), "reserved_hook_21", "reserved_hook_22",
        "reserved_hook_23", "touchesChanged 3"};
    // Comparing the whole list checks at once that each definition ran exactly once, in call order
    // and with its arguments.
    EXPECT_EQ(calls, expected);
    // the samples went through by reference
    EXPECT_EQ(l, 0.5f);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(ol, 0.75f);
    EXPECT_EQ(orr, 1.0f);
}

TEST_F(SketchCallbacks, SetterReplacesAndNullRestoresTheEmptyDefault) {
    set_draw_callback(replacement_draw);
    call_draw();
    EXPECT_EQ(replaced_draw_calls, 1);
    EXPECT_TRUE(calls.empty());

    // null means "do nothing", not "the sketch's definition"
    set_draw_callback(nullptr);
    call_draw();
    EXPECT_EQ(replaced_draw_calls, 1);
    EXPECT_TRUE(calls.empty());

    SDL_Event other{};
    // The sketch's sdl_event() would also answer false for a key event, but it would add an entry;
    // the empty list below is what shows that the default answered.
    other.type = SDL_KEYDOWN;
    set_sdl_event_callback(always_true);
    EXPECT_TRUE(call_sdl_event(other));
    set_sdl_event_callback(nullptr);
    EXPECT_FALSE(call_sdl_event(other));
    EXPECT_TRUE(calls.empty());
}

TEST_F(SketchCallbacks, ReservedHooksCanBeSetAndInvoked) {
    int count = 0;
    // A lambda without captures can still reach a static variable, so the pointer carries the
    // address of the local count into the callback.
    static int* counter;
    counter = &count;
    set_reserved_hook_22_callback([] { ++*counter; });
    call_reserved_hook_22();
    call_reserved_hook_21();
    EXPECT_EQ(count, 1);
    // Hook 22 went to the replacement, so only hook 21 reached its sketch definition: setting one
    // hook leaves its neighbour alone.
    EXPECT_EQ(calls, std::vector<std::string>{"reserved_hook_21"});
}
