#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velumo/runtime/SketchCallbacks.h"

// This test program defines two of the sketch names itself, as a sketch
// would: the linker must pick these over the framework's empty defaults.
namespace {
int setup_calls = 0;
int draw_calls  = 0;
int replaced_draw_calls = 0;
std::vector<std::string> received_arguments;
void replacement_draw() { ++replaced_draw_calls; }
bool always_true(const SDL_Event&) { return true; }
} // namespace

void setup() { ++setup_calls; }
void draw() { ++draw_calls; }

using namespace velumo;

class SketchCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        setup_calls = draw_calls = replaced_draw_calls = 0;
        install_sketch_callbacks();
    }
};

TEST_F(SketchCallbacks, SketchDefinitionsReplaceDefaultsAndTheRestAreEmpty) {
    call_setup();
    call_draw();
    EXPECT_EQ(setup_calls, 1);
    EXPECT_EQ(draw_calls, 1);

    // every other callback runs its empty default without effect
    alignas(8) unsigned char event_storage[64] = {};
    const auto& event = *reinterpret_cast<const SDL_Event*>(event_storage);
    EXPECT_FALSE(call_sdl_event(event));
    float l = 0.25f, r = 0.5f, il = 0, ir = 0;
    call_audio_event_per_sample(l, r);
    call_audio_event_per_sample_with_input(il, ir, l, r);
    EXPECT_EQ(l, 0.25f);
    EXPECT_EQ(r, 0.5f);
    call_settings();
    call_arguments({"--x"});
    call_update();
    call_window_resized(10, 20);
    call_post();
    call_shutdown();
    call_key_pressed();
    call_key_released();
    call_mouse_pressed();
    call_mouse_released();
    call_mouse_dragged();
    call_mouse_moved();
    call_mouse_wheel(1, 2);
    call_window_closed();
    call_dropped("/tmp/x");
    call_touches_changed({});
    call_reserved_hook_21();
    call_reserved_hook_22();
    call_reserved_hook_23();
}

TEST_F(SketchCallbacks, SetterReplacesAndNullRestoresTheEmptyDefault) {
    set_draw_callback(replacement_draw);
    call_draw();
    EXPECT_EQ(replaced_draw_calls, 1);
    EXPECT_EQ(draw_calls, 0);

    // null means "do nothing", not "the sketch's definition"
    set_draw_callback(nullptr);
    call_draw();
    EXPECT_EQ(replaced_draw_calls, 1);
    EXPECT_EQ(draw_calls, 0);

    alignas(8) unsigned char event_storage[64] = {};
    const auto& event = *reinterpret_cast<const SDL_Event*>(event_storage);
    set_sdl_event_callback(always_true);
    EXPECT_TRUE(call_sdl_event(event));
    set_sdl_event_callback(nullptr);
    EXPECT_FALSE(call_sdl_event(event));
}

TEST_F(SketchCallbacks, ReservedHooksCanBeSetAndInvoked) {
    int count = 0;
    static int* counter;
    counter = &count;
    set_reserved_hook_22_callback([] { ++*counter; });
    call_reserved_hook_22();
    call_reserved_hook_21();
    EXPECT_EQ(count, 1);
}
