/*
 * Each test runs between two runtime resets, and windows_ carries what open_window made to
 * TearDown, which destroys whatever close_window has not already taken out.
 */
#pragma once
// A started platform (video and events) for one test, with a fresh settings
// phase and helper windows that are destroyed, and unregistered, afterwards.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "runtime/FreshRuntime.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/runtime/PlatformWrappers.h"

namespace velumo_test {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_runtime_state();
        ASSERT_TRUE(velumo::platform::platform_init(velumo::platform::INIT_VIDEO | velumo::platform::INIT_EVENTS))
            << SDL_GetError();
    }
    void TearDown() override {
        // The runtime's window pointer is cleared first, so that it never refers to a window the
        // loop has destroyed.
        velumo::set_sdl_window(nullptr);
        for (SDL_Window* window : windows_) velumo::platform::destroy_window(window);
        windows_.clear();
        velumo::platform::platform_quit();
        reset_runtime_state();
    }

    SDL_Window* open_window(int w, int h, velumo::platform::WindowFlags flags = velumo::platform::WINDOW_HIDDEN) {
        SDL_Window* window = velumo::platform::create_window("velumo test", 40, 30, w, h, flags);
        // ASSERT_NE would not compile in a function that returns a value, so a failed creation is
        // recorded and the caller still receives null.
        EXPECT_NE(window, nullptr) << SDL_GetError();
        if (window) windows_.push_back(window);
        return window;
    }

    void close_window(SDL_Window* window) {
        // Forgotten before it is destroyed, or TearDown would destroy it again.
        std::erase(windows_, window);
        velumo::platform::destroy_window(window);
    }

private:
    std::vector<SDL_Window*> windows_;
};

} // namespace velumo_test
