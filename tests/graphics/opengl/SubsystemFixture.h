#pragma once
// The OpenGL graphics subsystem's record driven by hand, as start-up and the
// frame loop drive it: a fresh runtime, the video part of the platform, the
// record registered as the graphics subsystem, and everything quit again in
// TearDown. open() runs init, makes `g` and runs setup_pre.
#include <gtest/gtest.h>

#include "velumo/runtime/Subsystem.h"

struct SDL_Window;

namespace velumo_test {

class OpenGLSubsystemTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // init, `g` from create_graphics, setup_pre; false when init failed
    bool open(bool render_to_offscreen = true);
    // What the X server shows at the centre of a window, as 0xRRGGBB: the
    // picture that really reached the screen after a swap.
    static uint32_t screen_centre(SDL_Window* window);
    // Makes the window the one the screen shows at its centre: moved to a
    // place of this process's own (tests run side by side on one X server),
    // raised, and waited for (up to a second) until the server shows it; a
    // swap into a window that is not mapped yet reaches nothing.
    static void show_on_top(SDL_Window* window);

    velumo::SubsystemGraphics* record_ = nullptr;
};

} // namespace velumo_test
