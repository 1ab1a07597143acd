// A sketch's read of its own picture in a callback between frames
// (programs/callback_read.cpp), on the OpenGL and the SDL 2-D canvas, each
// row a run of its own on the test run's display.
//
// A read-back first draws everything drawn before it, between frames too:
// the red drawn in keyPressed() is what loadPixels(), saveFrame() and the
// canvas's get() give there, on the multisampled OpenGL main canvas as on
// the SDL 2-D canvas. In windowResized() the sketch has the window's new
// size already: the OpenGL canvas's framebuffer keeps the old one until the
// frame after, so saveFrame() and the canvas's get() give the red drawn
// there, while loadPixels() says the canvas does not have the sketch's size
// yet (the sketch's array is of the new size). The SDL 2-D canvas's picture
// is the window's new buffers by then: there the read returns false with a
// line, on SDL's OpenGL and software renderers, and the canvas's get() and
// the sketch's get(0, 0, width, height) give an image of the size asked
// holding none of the red, which saveImage() refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "RegionReadCheck.h"
#include "support/CommandRun.h"
#include "support/TestPaths.h"
#include "velumo/graphics/PImage.h"

// named: its batch neighbours' helpers may share names
namespace callback_read {

// what the reads give: all of them the red drawn; the canvas's picture (saveFrame(), get()) red and the sketch's
// loadPixels() refused; or none
enum class Read { drawn, canvas_only, refused };

struct CallbackRow {
    const char* name;
    const char* renderer; // SKETCH_RENDERER
    const char* callback; // SKETCH_CALLBACK
    Read        read;
    const char* driver = nullptr; // SDL's renderer (SDL_RENDER_DRIVER); null: SDL's choice
};

using Run = velumo_test::CommandRun;

Run run_sketch(const CallbackRow& row, const std::string& shot) {
    const std::string command = std::string("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 SKETCH_RENDERER=") +
                                row.renderer + " SKETCH_CALLBACK=" + row.callback +
                                (row.driver != nullptr ? std::string(" SDL_RENDER_DRIVER=") + row.driver : "") +
                                " timeout 120 " + VELUMO_GL_PROGRAMS_DIR + "/callback_read " + shot + " 2>&1";
    return velumo_test::run_command(command);
}

// red (the low byte) in the middle and at the corners of a 200 x 150 picture
testing::AssertionResult is_red_whole(const std::string& file) {
    const velumo::PImage image(file);
    const int            w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    if (image.pixels == nullptr || w != 200 || h != 150) return testing::AssertionFailure() << "no 200 x 150 picture";
    for (const int at : {(h / 2) * w + w / 2, 0, w - 1, (h - 1) * w, h * w - 1}) {
        const uint32_t rgb = image.pixels[at] & 0xffffffu;
        if (rgb != 0x0000ffu) {
            std::ostringstream colour;
            colour << std::hex << rgb;
            return testing::AssertionFailure() << "pixel " << at << " is " << colour.str();
        }
    }
    return testing::AssertionSuccess();
}

} // namespace callback_read

using callback_read::CallbackRow;
using callback_read::Read;

TEST(CallbackRead, AReadBetweenFramesGivesWhatWasDrawnThere) {
    const CallbackRow rows[] = {
        {"OpenGL, keyPressed()", "opengl", "key", Read::drawn},
        {"OpenGL, windowResized()", "opengl", "resized", Read::canvas_only},
        {"SDL 2-D, keyPressed()", "sdl2d", "key", Read::drawn},
        {"SDL 2-D, windowResized()", "sdl2d", "resized", Read::refused, "opengl"},
        {"SDL 2-D software, windowResized()", "sdl2d", "resized", Read::refused, "software"},
    };
    for (const CallbackRow& row : rows) {
        SCOPED_TRACE(row.name);
        velumo_test::TempDir     dir;
        const std::string        shot   = (dir / "shot.png").string();
        const callback_read::Run run    = callback_read::run_sketch(row, shot);
        const auto*              result = testing::UnitTest::GetInstance()->current_test_info()->result();
        const int                before = result->total_part_count();
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_FALSE(run.has("no callback came"));
        if (row.read == Read::drawn) {
            EXPECT_TRUE(run.has("pixel: 0xff0000ff")); // red, as hex() writes a packed colour
            EXPECT_FALSE(run.has("VELUMO.ERROR"));
        } else if (row.read == Read::canvas_only) {
            EXPECT_FALSE(run.has("pixel: 0xff0000ff"));
            EXPECT_TRUE(run.has("the canvas (200x150) does not have the sketch's size (240x180) until it takes the "
                                "window's new size. skipping."));
        }
        if (row.read != Read::refused) {
            EXPECT_TRUE(run.has("saved: yes"));
            EXPECT_TRUE(callback_read::is_red_whole(shot));
            EXPECT_TRUE(run.has("saveImage: yes"));
            EXPECT_TRUE(callback_read::is_red_whole(shot + ".get.png"));
        } else {
            EXPECT_FALSE(run.has("pixel: 0xff0000ff"));
            EXPECT_TRUE(run.has("saved: no"));
            EXPECT_TRUE(run.has("the window was resized after its last frame: nothing drawn at the new size"));
            EXPECT_TRUE(run.has("saveImage: no"));
            EXPECT_TRUE(run.has("invalid PImage. not saving image.")); // saveImage()'s line
        }
        EXPECT_TRUE(region_read_check::region_read(run.output, row.read == Read::refused));
        for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:"}) EXPECT_FALSE(run.has(crash)) << crash;
        if (result->total_part_count() != before) {
            ADD_FAILURE() << "the run of " << row.name << ":\n" << run.output;
        }
    }
}
