// A sketch's read of its own picture around its own change of the window's
// size (programs/resized_sketch_read.cpp), on the OpenGL and the SDL 2-D
// canvas, each row a run of its own on the test run's display.
//
// What is drawn after the change, in the same setup() or draw(), is read:
// get() gives the red drawn and saveFrame() saves it, with no error. What
// was drawn before it is not on the SDL 2-D canvas, whose picture is the
// window's buffers, which the driver makes anew: there the read returns
// false with a line that says so, and loadPixels() leaves the pixels as
// they were. The OpenGL canvas still holds its frame until it hears of the
// change, and reads that. A resize at the end of a frame, heard before the
// next, leaves no error behind, and the next frame's drawing is read.
//
// On SDL's OpenGL renderers the window's buffers take the window's size at
// the first drawing or read after a present and keep it until the next: a
// resize after that (in setup(), before any frame was shown, or in draw()
// after a read) leaves the drawing after it in buffers of the old size, and
// the read returns false with a line. The software renderer's picture is the
// window's surface, made anew at the new size at once, and reads it all.
//
// A refused read gives no picture: the canvas's get() and the sketch's
// get(0, 0, width, height) give an image of the size asked, which holds none
// of the red drawn and which saveImage() refuses, where a read gives the
// picture saved. The canvas's get() also refuses at a pixel density the
// window lacks (pixelDensity(2) of a window of density 1), while
// loadPixels() and saveFrame() read.
//
// At pixelDensity(2), asked in setup(), the SDL 2-D canvas reads the picture
// it drew: after a resize, red where red was drawn, over the whole picture
// saved; and a sketch that draws without background() keeps its pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "RegionReadCheck.h"
#include "support/CommandRun.h"
#include "support/TestPaths.h"
#include "velumo/graphics/PImage.h"

// named: its batch neighbours' helpers may share names
namespace resized_read {

constexpr const char* RED_PIXEL      = "pixel: 0xff0000ff"; // as hex() writes a packed colour
constexpr const char* IN_FRAME_LINE  = "the window was resized after the last drawing: nothing drawn at the new size";
constexpr const char* SMALLER_LINE   = "the window was made smaller than the canvas, which takes its size at the next frame";
constexpr const char* BUFFERS_LINE   = "the window was resized after the frame first drew into it";
constexpr const char* EMPTY_IMAGE    = "invalid PImage. not saving image."; // saveImage()'s line

enum class Read {
    drawn,            // red from get() and in the picture saved, no error
    drawn_or_refused, // as drawn, or as refused
    refused,          // saveFrame() false and get() not red, with the line
};

struct ReadRow {
    const char* name;
    const char* renderer; // SKETCH_RENDERER
    const char* road;     // SKETCH_ROAD
    const char* density;  // SKETCH_DENSITY
    Read        read;
    const char* size    = nullptr; // "WxH" of the picture saved, when it is known
    bool        smaller = false;   // the window made 120 x 90 (SKETCH_SMALLER)
    const char* driver  = nullptr; // SDL's renderer (SDL_RENDER_DRIVER); null: SDL's choice
    const char* refusal = nullptr; // the line of the refusal; null: IN_FRAME_LINE, or SMALLER_LINE when smaller
    bool        region_refused = false; // at density 2: get(0, 0, width, height) refused while saveFrame() reads
};

using Run = velumo_test::CommandRun;

Run run_sketch(const ReadRow& row, const std::string& shot) {
    const std::string command = std::string("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 SKETCH_RENDERER=") +
                                row.renderer + " SKETCH_ROAD=" + row.road + " SKETCH_DENSITY=" + row.density +
                                (row.smaller ? " SKETCH_SMALLER=1" : "") +
                                (row.driver != nullptr ? std::string(" SDL_RENDER_DRIVER=") + row.driver : "") +
                                " timeout 120 " + VELUMO_GL_PROGRAMS_DIR + "/resized_sketch_read " + shot + " 2>&1";
    return velumo_test::run_command(command);
}

// The picture saved is the one drawn: red (the low byte) in the middle, in its top row and at the bottom corners of
// a picture drawn red whole, or, on the "trail" road, red inside the 100 x 100 rect at the top left and not red far
// from it.
testing::AssertionResult is_the_red_drawn(const std::string& file, const ReadRow& row) {
    const velumo::PImage image(file);
    const int            w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    if (image.pixels == nullptr || w < 100 || h < 80) return testing::AssertionFailure() << "no picture in " << file;
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    if (row.size != nullptr && size != row.size) return testing::AssertionFailure() << "a picture of " << size;
    struct Point {
        int  x, y;
        bool red;
    };
    const bool               trail  = std::string(row.road) == "trail";
    const std::vector<Point> points = trail ? std::vector<Point>{{50, 50, true}, {w - 10, h - 10, false}}
                                            : std::vector<Point>{{w / 2, h / 2, true}, {w / 2, 0, true},
                                                                 {2, h - 3, true}, {w - 3, h - 3, true}};
    for (const Point& p : points) {
        const uint32_t rgb = image.pixels[p.y * w + p.x] & 0xffffffu;
        if ((rgb == 0x0000ffu) != p.red) {
            return testing::AssertionFailure() << "a picture of " << size << " whose pixel (" << p.x << ", " << p.y
                                               << ") is " << std::hex << rgb << (p.red ? ", not red" : ", red");
        }
    }
    return testing::AssertionSuccess();
}

void run_rows(const ReadRow* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const ReadRow& row = rows[i];
        SCOPED_TRACE(row.name);
        velumo_test::TempDir dir;
        const std::string    shot   = (dir / "shot.png").string();
        const Run            run    = run_sketch(row, shot);
        const int            before = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_FALSE(run.has("the resize was never heard"));
        const bool saved = run.has("saved: yes");
        EXPECT_TRUE(saved || run.has("saved: no"));
        if (saved) {
            EXPECT_NE(row.read, Read::refused) << "saved";
            EXPECT_TRUE(run.has(RED_PIXEL));
            EXPECT_TRUE(is_the_red_drawn(shot, row));
        } else {
            EXPECT_NE(row.read, Read::drawn) << "not saved";
            EXPECT_FALSE(run.has(RED_PIXEL)) << "loadPixels() read what saveFrame() could not";
            const char* line = row.refusal != nullptr ? row.refusal : row.smaller ? SMALLER_LINE : IN_FRAME_LINE;
            EXPECT_TRUE(run.has(line)) << line;
        }
        // the canvas's get() (asked at density 1 only): the picture read, or nothing to save
        if (std::string(row.density) == "1") {
            EXPECT_TRUE(run.has(saved ? "saveImage: yes" : "saveImage: no")) << "saveFrame() saved: " << saved;
            if (saved) {
                EXPECT_TRUE(is_the_red_drawn(shot + ".get.png", row));
            } else {
                EXPECT_TRUE(run.has(EMPTY_IMAGE)) << EMPTY_IMAGE;
            }
        }
        // the sketch's get(0, 0, width, height): refused with the canvas's get() at density 1
        const bool density_one = std::string(row.density) == "1";
        EXPECT_TRUE(region_read_check::region_read(run.output, density_one ? !saved : row.region_refused));
        if (row.read == Read::drawn && !row.region_refused) {
            EXPECT_FALSE(run.has("VELUMO.ERROR"));
        }
        for (const char* crash : {"ERROR: AddressSanitizer", "runtime error:"}) EXPECT_FALSE(run.has(crash)) << crash;
        if (testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before) {
            ADD_FAILURE() << "the run of " << row.name << ":\n" << run.output;
        }
    }
}

} // namespace resized_read

using resized_read::BUFFERS_LINE;
using resized_read::Read;
using resized_read::ReadRow;
using resized_read::run_rows;

TEST(ResizedSketchRead, ReadsWhatIsDrawnAfterTheSketchsOwnResize) {
    const ReadRow rows[] = {
        {"OpenGL, in setup()", "opengl", "setup", "1", Read::drawn},
        {"OpenGL, in draw()", "opengl", "draw", "1", Read::drawn},
        {"OpenGL, shapes in draw()", "opengl", "shapes", "1", Read::drawn},
        {"OpenGL, drawn before the resize", "opengl", "after", "1", Read::drawn_or_refused},
        {"OpenGL, resized at a frame's end", "opengl", "resized", "1", Read::drawn, "240x180"},
        {"SDL 2-D, in setup()", "sdl2d", "setup", "1", Read::drawn, nullptr, false, "software"},
        {"SDL 2-D, in draw()", "sdl2d", "draw", "1", Read::drawn},
        {"SDL 2-D, shapes in draw()", "sdl2d", "shapes", "1", Read::drawn},
        {"SDL 2-D, drawn before the resize", "sdl2d", "after", "1", Read::refused},
        {"SDL 2-D, resized at a frame's end", "sdl2d", "resized", "1", Read::drawn, "240x180"},
        // the picture the frame so far: at a frame's start after a resize, what updatePixels() writes is read
        {"SDL 2-D, updatePixels() after a resize", "sdl2d", "pixels", "1", Read::drawn, "240x180"},
    };
    run_rows(rows, std::size(rows));
}

// SDL's OpenGL renderer draws on in buffers of the old size after a resize
// that came after the frame's first drawing or read, or before the first
// frame was shown: the read says so instead of a picture whose top rows were
// never drawn. (The software renderer's row above reads that setup() whole.)
TEST(ResizedSketchRead, ABufferOfTheOldSizeIsNotReadAsTheNewOne) {
    const ReadRow rows[] = {
        {"SDL 2-D OpenGL, in setup()", "sdl2d", "setup", "1", Read::refused, nullptr, false, "opengl", BUFFERS_LINE},
        {"SDL 2-D OpenGL, read before the resize", "sdl2d", "reread", "1", Read::refused, nullptr, false, "opengl",
         BUFFERS_LINE},
    };
    run_rows(rows, std::size(rows));
}

// Made smaller, the OpenGL canvas reads its frame of the old size, drawn red
// whole; the SDL 2-D canvas, whose picture is the window's smaller buffers,
// says it has nothing to read at the canvas's size until the resize is
// heard, instead of a picture red in its top-left corner only.
TEST(ResizedSketchRead, AWindowMadeSmallerIsReadWholeOrRefused) {
    const ReadRow rows[] = {
        {"OpenGL, made smaller in draw()", "opengl", "draw", "1", Read::drawn, "200x150", true},
        {"SDL 2-D, made smaller in draw()", "sdl2d", "draw", "1", Read::refused, nullptr, true},
        {"SDL 2-D, made smaller at a frame's end", "sdl2d", "resized", "1", Read::drawn, "120x90", true},
    };
    run_rows(rows, std::size(rows));
}

TEST(ResizedSketchRead, ReadsWhatIsDrawnAtPixelDensityTwo) {
    const ReadRow rows[] = {
        {"OpenGL, resized", "opengl", "resized", "2", Read::drawn, "240x180"},
        {.name = "OpenGL, drawn without background()", .renderer = "opengl", .road = "trail", .density = "2",
         .read = Read::drawn, .region_refused = true},
        {"SDL 2-D, resized", "sdl2d", "resized", "2", Read::drawn, "240x180"},
        {.name = "SDL 2-D, drawn without background()", .renderer = "sdl2d", .road = "trail", .density = "2",
         .read = Read::drawn, .region_refused = true},
    };
    run_rows(rows, std::size(rows));
}
