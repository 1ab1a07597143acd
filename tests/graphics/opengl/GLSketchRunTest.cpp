// Whole sketches on the OpenGL subsystem, each run as its own process: the
// screenshot example checked against its shapes computed on the CPU, the
// main canvas read back synchronously and one frame late, the sketch pixel
// functions on the main and an offscreen canvas, the 3-D canvas's depth test
// and the hint that turns it off, a window resize followed by the canvas,
// eight samples falling back to what the driver has, a second window that
// mirrors the main canvas and closes, the main or the second window
// destroyed by another program, and the showcase that scripts/run starts.
//
// The test programs keep the GL driver loaded (KeepDriverLoaded.h, beside the
// stand-in subsystems) and run with the leak check, minus its walk over
// thread-local blocks that crashes once Mesa is loaded (as in scripts/test).
// The examples do not keep the driver, and under X11 its last allocations
// then lie in libraries SDL has unloaded before the check: they run without
// it.
#include <gtest/gtest.h>


#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "RendererCanvas.h"
#include "support/CommandRun.h"
#include "support/TestPaths.h"
#include "velumo/graphics/PImage.h"

namespace velumo_test {
namespace {

using ChildRun = CommandRun;

ChildRun run(const std::string& program, const std::string& arguments, bool check_leaks) {
    const std::string options = check_leaks ? "ASAN_OPTIONS=intercept_tls_get_addr=0" : "ASAN_OPTIONS=detect_leaks=0";
    const std::string command = options + " timeout 60 " + program + " " + arguments + " 2>&1";
    return velumo_test::run_command(command);
}

ChildRun run_test_program(const std::string& name) {
    return run(std::string(VELUMO_GL_PROGRAMS_DIR) + "/" + name, "", true);
}

ChildRun run_example(const std::string& name, const std::string& arguments) {
    return run(std::string(VELUMO_EXAMPLES_DIR) + "/" + name, arguments, false);
}

// pixels of the colour (each channel within 40), row 0 at the top
std::vector<uint8_t> mask_of(const velumo::PImage& image, uint32_t rgb) {
    const int            w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
    for (int i = 0; i < w * h; ++i) {
        bool near = true;
        for (int shift = 0; shift < 24; shift += 8) {
            near &= std::abs(static_cast<int>((image.pixels[i] >> shift) & 0xff) - static_cast<int>((rgb >> shift) & 0xff)) <= 40;
        }
        mask[i] = near ? 1 : 0;
    }
    return mask;
}

std::vector<std::array<float, 2>> rect_triangles(float x, float y, float w, float h) {
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y}, {x + w, y + h}, {x, y + h}};
}

std::vector<std::array<float, 2>> ellipse_triangles(float cx, float cy, float w, float h) {
    std::vector<std::array<float, 2>> points;
    const int                         segments = 96;
    for (int i = 0; i < segments; ++i) {
        const float a0 = 6.2831853f * i / segments, a1 = 6.2831853f * (i + 1) / segments;
        points.push_back({cx, cy});
        points.push_back({cx + w / 2 * std::cos(a0), cy + h / 2 * std::sin(a0)});
        points.push_back({cx + w / 2 * std::cos(a1), cy + h / 2 * std::sin(a1)});
    }
    return points;
}

// a thick segment as a quad
std::vector<std::array<float, 2>> segment_triangles(float x0, float y0, float x1, float y1, float weight) {
    const float dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
    const float nx = -dy / length * weight / 2, ny = dx / length * weight / 2;
    return {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny},
            {x0 + nx, y0 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}};
}

TEST(GLSketchRun, ScreenshotMatchesTheShapesDrawn) {
    TempDir           dir;
    const std::string shot = (dir / "shot.png").string();
    const ChildRun r    = run_example("screenshot", shot);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_TRUE(r.has("screenshot saved to " + shot)) << r.output;
    const velumo::PImage image(shot);
    ASSERT_EQ(static_cast<int>(image.width), 240);
    ASSERT_EQ(static_cast<int>(image.height), 160);
    const int W = 240, H = 160;

    const auto red = mask_of(image, 0x0000ff);
    EXPECT_EQ(mismatches_off_edges(red, rasterise(rect_triangles(20, 20, 60, 40), W, H), W, H), 0);
    const auto green = mask_of(image, 0x00ff00);
    EXPECT_EQ(mismatches_off_edges(green, rasterise(ellipse_triangles(150, 40, 60, 40), W, H), W, H), 0);

    // the stroke: both segments 4 px wide, the miter join closing the corner
    auto stroke = segment_triangles(20, 80, 100, 80, 4);
    for (const auto& p : segment_triangles(100, 80, 60, 120, 4)) stroke.push_back(p);
    const auto white    = mask_of(image, 0xffffff);
    const auto expected = rasterise(stroke, W, H);
    int        covered  = 0;
    for (size_t i = 0; i < expected.size(); ++i) covered += expected[i] && white[i];
    EXPECT_GT(covered, count_set(expected) * 9 / 10);
    int stray = 0;
    for (int y = 60; y < 140; ++y) {
        for (int x = 0; x < 130; ++x) stray += white[y * W + x] && !expected[y * W + x];
    }
    EXPECT_LT(stray, 60) << "white outside the stroke (the join adds a little)";

    // the checker image, pixel for pixel inside its squares
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool     light = ((x / 8 + y / 8) % 2) != 0;
            const uint32_t pixel = image.pixels[(90 + y) * W + 180 + x] & 0xffffffu;
            ASSERT_EQ(pixel, light ? 0xffffffu : 0x000000u) << x << "," << y;
        }
    }
    // the text: yellow glyph pixels on its baseline row band, none far right of it
    const auto yellow = mask_of(image, 0x00ffff);
    int        glyphs = 0, beyond = 0;
    for (int y = 130; y < 156; ++y) {
        for (int x = 0; x < W; ++x) (x < 120 ? glyphs : beyond) += yellow[y * W + x];
    }
    EXPECT_GT(glyphs, 60);
    EXPECT_EQ(beyond, 0);
}

TEST(GLSketchRun, SynchronousAndAsynchronousReadBackAgree) {
    const ChildRun r = run_test_program("gl_readback");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(r.has("readback: top left of frame 0 is red: yes")) << r.output;
    EXPECT_TRUE(r.has("readback: first asynchronous read is the current picture: yes")) << r.output;
    EXPECT_TRUE(r.has("readback: second asynchronous read is the picture before: yes")) << r.output;
    EXPECT_TRUE(r.has("readback: synchronous read of frame 1 is blue: yes")) << r.output;
    EXPECT_TRUE(r.has("readback: white square at (10, 10): yes")) << r.output;
    EXPECT_FALSE(r.has("VELUMO.ERROR")) << r.output;
}

TEST(GLSketchRun, SketchPixelFunctionsWorkOnTheOpenGLCanvases) {
    const ChildRun r = run_test_program("gl_pixels");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(r.has("pixels: loadPixels is top-down: yes")) << r.output;
    EXPECT_TRUE(r.has("pixels: updatePixels wrote the bottom rows: yes")) << r.output;
    EXPECT_TRUE(r.has("pixels: get of a region: yes")) << r.output;
    EXPECT_TRUE(r.has("pixels: offscreen canvas loadPixels is top-down: yes")) << r.output;
    EXPECT_TRUE(r.has("pixels: offscreen canvas updatePixels wrote the bottom rows: yes")) << r.output;
    EXPECT_FALSE(r.has("VELUMO.ERROR")) << r.output;
}

TEST(GLSketchRun, TheThreeDCanvasStartsWithTheDepthTestOn) {
    const ChildRun r = run_test_program("gl_depth_test");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(r.has("depth: the far square stays behind the near one: yes")) << r.output;
    EXPECT_TRUE(r.has("depth: after hint(DISABLE_DEPTH_TEST) the far square covers the near one: yes")) << r.output;
    EXPECT_FALSE(r.has("VELUMO.ERROR")) << r.output;
}

TEST(GLSketchRun, CanvasFollowsTheWindowSize) {
    const ChildRun r = run_test_program("gl_resize");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(r.has("resize: graphics 320 x 240, framebuffer 320 x 240")) << r.output;
    EXPECT_TRUE(r.has("resize: far corner is blue: yes")) << r.output;
}

TEST(GLSketchRun, EightSamplesFallBackWithAWarning) {
    const ChildRun r = run_test_program("gl_msaa8");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(r.has("antialiasing                            : 8x")) << r.output;
    EXPECT_TRUE(r.has("VELUMO.WARNING : antialiasing: no window with 8x multisampling")) << r.output;
    EXPECT_TRUE(r.has("msaa: window open, graphics 64 x 48")) << r.output;
    EXPECT_FALSE(r.has("VELUMO.ERROR")) << r.output;
}

TEST(GLSketchRun, SecondWindowMirrorsTheMainCanvasAndCloses) {
    const ChildRun r = run_test_program("gl_second_window");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(r.has("second window: created yes, own context yes")) << r.output;
    EXPECT_TRUE(r.has("second window: main centre is red yes")) << r.output;
    EXPECT_TRUE(r.has("second window: window centre is red yes")) << r.output;
    EXPECT_TRUE(r.has("second window: windows after closing 0")) << r.output;
    EXPECT_FALSE(r.has("VELUMO.ERROR")) << r.output;
    EXPECT_FALSE(r.has("VELUMO.WARNING")) << r.output;
}

// A relative name lands beside the program, and the line says where.
// Once the run has heard that another program destroyed a window, no
// context is made current on it and nothing is swapped into it, in the
// frame that heard it and on the way out; the stop's status is SIGHUP's,
// and the sketch's shutdown runs. A window resized just before its destroy
// ends the same way, though taking the resize's events then asks the server
// about the gone window.
TEST(GLSketchRun, NothingReachesAWindowAnotherProgramDestroyed) {
    for (const char* which : {"main", "mirror", "main-resized", "mirror-resized"}) {
        SCOPED_TRACE(which);
        const ChildRun r = run(std::string(VELUMO_GL_PROGRAMS_DIR) + "/gl_window_gone", which, true);
        ASSERT_TRUE(r.has("heard")) << r.output;
        EXPECT_EQ(r.exit_code, 129) << r.output;
        EXPECT_TRUE(r.has("shut down")) << r.output;
        for (const char* reached :
             {"made current on the gone window", "swapped the gone window", "the gone window is current"})
            EXPECT_FALSE(r.has(reached)) << reached << "\n" << r.output;
    }
}

TEST(GLSketchRun, ScreenshotNamesTheFolderOfARelativeName) {
    const std::string name = "screenshot-named-relative.png";
    const std::string full = std::string(VELUMO_EXAMPLES_DIR) + "/" + name;
    std::remove(full.c_str());
    const ChildRun r = run_example("screenshot", name);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(r.has("screenshot saved to " + full + "\n")) << r.output;
    EXPECT_EQ(std::remove(full.c_str()), 0) << full;
}

TEST(GLSketchRun, ShowcaseRunsForItsSecondsAndSavesItsLastFrame) {
    TempDir           dir;
    const std::string shot = (dir / "showcase.png").string();
    const ChildRun    r    = run_example("showcase", "--seconds=1 --screenshot=" + shot);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(r.has("showcase: screenshot saved to " + shot)) << r.output;
    EXPECT_FALSE(r.has("VELUMO.ERROR")) << r.output;
    const velumo::PImage image(shot);
    ASSERT_EQ(static_cast<int>(image.width), 960);
    ASSERT_EQ(static_cast<int>(image.height), 540);

    // The QUADS cell's two quads, each filled down to its lower edge: corners
    // given in a strip's zig-zag order would draw bow-ties, whose lower
    // middle stays empty.
    const uint32_t quads_fill = 0x878cb4; // fill(180, 140, 135), red in the low byte
    const auto     fill_mask  = mask_of(image, quads_fill);
    for (const auto& [x, y] : {std::array<int, 2>{592, 95}, std::array<int, 2>{642, 98}}) {
        EXPECT_TRUE(fill_mask[static_cast<size_t>(y) * 960 + x]) << "quad below (" << x << ", " << y << ") is not filled";
    }
}

} // namespace
} // namespace velumo_test
