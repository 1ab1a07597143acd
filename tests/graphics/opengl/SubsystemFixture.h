#pragma once
// The OpenGL graphics subsystem's record driven by hand, as start-up and the
// frame loop drive it: a fresh runtime, the video part of the platform, the
// record registered as the graphics subsystem, and everything quit again in
// TearDown. open() runs init, makes `g` and runs setup_pre.
#include <gtest/gtest.h>

#include "velumo/runtime/Subsystem.h"

namespace velumo_test {

class OpenGLSubsystemTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // init, `g` from create_graphics, setup_pre; false when init failed
    bool open(bool render_to_offscreen = true);
    // The RGBA at the centre of the main window's framebuffer after a swap.
    // Mesa's software driver copies the back buffer out at the swap and keeps
    // it (its front buffer does not read back under Xvfb), so this shows what
    // was presented.
    uint32_t window_centre_after_swap();

    velumo::SubsystemGraphics* record_ = nullptr;
};

} // namespace velumo_test
