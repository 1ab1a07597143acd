#pragma once
// The canvases of CanvasPixelsTest and the fixture that makes each: OpenGL
// 3.3 offscreen ones, the OpenGL canvas of the window, and the SDL 2-D
// canvases of the window and offscreen on one of SDL's renderers; the
// picture of three blocks and the checks of a read-back against it.
// Instantiated over every kind in CanvasPixelsTest.cpp, so a TEST_P on the
// fixture in any file of this binary runs on every canvas.
#include <glad/gl.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/runtime/BuiltinSubsystems.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchGlobals.h"

namespace velumo_test {

using namespace velumo;

inline constexpr PackedColor RED   = 0xff0000ffu;
inline constexpr PackedColor GREEN = 0xff00ff00u;
inline constexpr PackedColor BLUE  = 0xffff0000u;
inline constexpr PackedColor WHITE = 0xffffffffu;

inline constexpr int W = 40; // logical size
inline constexpr int H = 30;

enum class Surface {
    GLOffscreen,
    GLWindow,     // drawn straight into the window's framebuffer
    SDLWindow,    // the SDL 2-D window's own canvas
    SDLOffscreen, // an SDL 2-D canvas as createGraphics makes it
};

struct Case {
    Surface     surface;
    bool        multisample = false;
    int         density     = 1;
    const char* driver      = nullptr; // the SDL renderer asked for
};

inline bool is_sdl(const Case& c) { return c.surface == Surface::SDLWindow || c.surface == Surface::SDLOffscreen; }

inline std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    switch (c.surface) {
        case Surface::GLWindow: return "Window";
        case Surface::SDLWindow: return std::string("SDL2DWindow_") + c.driver;
        case Surface::SDLOffscreen: return std::string("SDL2DOffscreen_") + c.driver;
        default: break;
    }
    return std::string(c.multisample ? "Msaa" : "Plain") + "Density" + std::to_string(c.density);
}

class CanvasPixelsTest : public GLTest, public ::testing::WithParamInterface<Case> {
protected:
    LogCapture                         log; // MSAA report lines
    std::unique_ptr<PGraphicsOpenGL_3> gl_canvas;
    // the SDL 2-D window and renderer, whose main canvas is `g` while the test runs
    std::unique_ptr<SubsystemGraphics> sdl;
    PGraphics*                         sdl_main = nullptr;
    std::unique_ptr<PGraphics>         sdl_offscreen;
    PGraphics*                         canvas  = nullptr; // the canvas under test
    int                                density = 1;

    void SetUp() override {
        density = GetParam().density;
        if (is_sdl(GetParam())) {
            set_up_sdl();
            return;
        }
        GLTest::SetUp();
        if (GetParam().multisample) {
            antialiasing.reset();
        } else {
            antialiasing.set(1);
        }
        // as the subsystem sets up the main canvas: framebuffer at pixel size, image at logical size
        const bool window = GetParam().surface == Surface::GLWindow;
        if (window) OGL_bind_framebuffer(GL_FRAMEBUFFER, 0);
        gl_canvas = std::make_unique<PGraphicsOpenGL_3>(!window);
        gl_canvas->pixelDensity(density);
        gl_canvas->init(nullptr, W * density, H * density, false);
        gl_canvas->width  = static_cast<float>(W);
        gl_canvas->height = static_cast<float>(H);
        gl_canvas->set_default_state();
        canvas = gl_canvas.get();
    }

    // as a sketch that asks for the SDL 2-D renderer starts: its window and main canvas, and an offscreen canvas
    // as createGraphics makes one
    void set_up_sdl() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, GetParam().driver, SDL_HINT_OVERRIDE);
        width  = static_cast<float>(W);
        height = static_cast<float>(H);
        sdl.reset(create_subsystem_graphics_sdl2d());
        ASSERT_TRUE(sdl->init()) << SDL_GetError();
        pin_gl_driver_libraries(); // the OpenGL renderer's driver, for the leak checker
        SDL_RendererInfo info{};
        ASSERT_EQ(SDL_GetRendererInfo(static_cast<SDL_Renderer*>(sdl->get_renderer()), &info), 0) << SDL_GetError();
        if (std::string(info.name) != GetParam().driver) GTEST_SKIP() << "no " << GetParam().driver << " renderer here";
        g = sdl->create_graphics(false);
        sdl->setup_pre();
        sdl_main = g.get();
        sdl_main->set_default_state();
        canvas = sdl_main;
        if (GetParam().surface == Surface::SDLOffscreen) {
            sdl_offscreen.reset(sdl->create_graphics(true));
            sdl_offscreen->init(nullptr, W, H, false);
            sdl_offscreen->set_default_state();
            canvas = sdl_offscreen.get();
        }
    }

    void TearDown() override {
        release_pixel_buffer();
        if (is_sdl(GetParam())) {
            sdl_offscreen.reset();
            g = sdl_main; // the subsystem's shutdown ends its main canvas
            if (sdl) sdl->shutdown();
            sdl.reset();
            SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
            pin_gl_driver_libraries();
            SDL_Quit();
        }
        g      = nullptr;
        width  = 0;
        height = 0;
        if (is_sdl(GetParam())) return;
        gl_canvas.reset();
        antialiasing.reset();
        GLTest::TearDown();
    }

    // a second offscreen canvas of the same kind, initialised
    std::unique_ptr<PGraphics> make_other_canvas() {
        std::unique_ptr<PGraphics> other;
        if (is_sdl(GetParam())) {
            other.reset(sdl->create_graphics(true));
        } else {
            other = std::make_unique<PGraphicsOpenGL_3>(true);
        }
        other->init(nullptr, W, H, false);
        other->set_default_state();
        return other;
    }

    // `g` as a sketch whose canvas this is has it
    void make_canvas_current() {
        g      = canvas;
        width  = static_cast<float>(W);
        height = static_cast<float>(H);
    }

    // top half red; bottom half green on the left, blue on the right
    void draw_blocks(bool end_frame = true) {
        canvas->beginDraw();
        canvas->background(BLUE);
        canvas->noStroke();
        canvas->fill(RED);
        canvas->rect(0, 0, W, H / 2);
        canvas->fill(GREEN);
        canvas->rect(0, H / 2, W / 2, H / 2);
        if (end_frame) canvas->endDraw();
    }

    // what draw_blocks shows at logical (x, y), y down
    static PackedColor expected(int x, int y) {
        if (y < H / 2) return RED;
        return x < W / 2 ? GREEN : BLUE;
    }

    // compares a top-down array of (W * scale) x (H * scale) with the blocks;
    // `white` is a logical rectangle expected white instead
    static void expect_blocks(const PackedColor* pixels, int scale, const int white[4] = nullptr) {
        expect_picture(pixels, scale, [white](int lx, int ly) {
            const bool in_white = white != nullptr && lx >= white[0] && ly >= white[1] && lx < white[0] + white[2] &&
                                  ly < white[1] + white[3];
            return in_white ? WHITE : expected(lx, ly);
        });
    }

    template <typename Expected>
    static void expect_picture(const PackedColor* pixels, int scale, Expected want_at) {
        int wrong = 0;
        for (int y = 0; y < H * scale; ++y) {
            for (int x = 0; x < W * scale; ++x) {
                const auto want = want_at(x / scale, y / scale);
                const auto got  = pixels[static_cast<size_t>(y) * W * scale + x];
                if (got != want && wrong++ < 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", not " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // the picture through the read-back behind saveFrame, turned top-down
    std::vector<PackedColor> read_back(bool at_sketch_size) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(canvas->read_framebuffer(bytes, at_sketch_size));
        const int w = at_sketch_size ? W : W * density;
        const int h = at_sketch_size ? H : H * density;
        EXPECT_EQ(canvas->framebuffer_width, W * density);
        EXPECT_EQ(canvas->framebuffer_height, H * density);
        std::vector<PackedColor> pixels(static_cast<size_t>(w) * h, 0u);
        EXPECT_EQ(bytes.size(), pixels.size() * 4);
        if (bytes.size() != pixels.size() * 4) return pixels;
        for (int row = 0; row < h; ++row) {
            std::memcpy(pixels.data() + static_cast<size_t>(h - 1 - row) * w,
                        bytes.data() + static_cast<size_t>(row) * w * 4, static_cast<size_t>(w) * 4);
        }
        return pixels;
    }
};

} // namespace velumo_test
