#pragma once
// A GL 3.3 core context for one test: a hidden SDL2 window, glad loaded, the
// OpenGL GPU back end installed and the state cache forgotten.
//
// With glad's debug loader (VELUMO_GLAD_DEBUG) every GL call runs through
// hooks that count it by name and check glGetError right after it; a test
// fails in TearDown when any call raised an error, naming the call. Without
// the debug loader the counts are unavailable and counting tests skip.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "velumo/graphics/Vertex.h"

struct SDL_Window;

namespace velumo_test {

struct GLCallError {
    std::string call;
    uint32_t    code = 0;
};

class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // true when GL calls are counted (glad's debug loader)
    static bool counting();
    // forgets the counts so far
    void reset_counts();
    // calls of one GL function since the last reset_counts
    int  count(const std::string& call) const;
    // every GL call since the last reset_counts
    int  total_calls() const;
    std::string counts_text() const; // "glX x2, glY x1" for messages
    // errors raised so far (checked after every call in the debug loader, else once here)
    std::vector<GLCallError> take_errors();

    // a colour-texture framebuffer of the size, bound with its viewport through the cache
    uint32_t make_framebuffer(int width, int height);
    // RGBA bytes of the bound read framebuffer, rows bottom first
    std::vector<uint8_t> read_pixels(int width, int height);
    // the RGBA of one pixel (x from the left, y from the bottom)
    std::vector<uint8_t> pixel_at(const std::vector<uint8_t>& pixels, int width, int x, int y) const;

    // a 16,384-byte uniform buffer bound at point 0, holding identity matrices
    uint32_t make_identity_transforms();

    SDL_Window* window_  = nullptr;
    void*       context_ = nullptr;
    std::vector<uint32_t> framebuffers_, textures_, buffers_;
};

// Keeps the GL driver libraries loaded until exit (see GLTestContext.cpp);
// for tests that make their own context.
void pin_gl_driver_libraries();
// Makes and drops a first small context with the driver pinned, for fixtures
// whose own failure paths unload GL before the driver's lasting allocations
// could be matched to their library. Needs SDL video initialised.
void load_and_pin_gl_driver();

// a vertex at (x, y) in clip space with a colour
velumo::Vertex clip_vertex(float x, float y, float r, float g, float b, float a = 1.0f);
// two triangles covering the clip-space rectangle
std::vector<velumo::Vertex> clip_rect(float x0, float y0, float x1, float y1, float r, float g, float b,
                                      float a = 1.0f);

} // namespace velumo_test
