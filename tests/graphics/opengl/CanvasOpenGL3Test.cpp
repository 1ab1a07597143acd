// The OpenGL 3.3 canvas as a sketch uses it: offscreen canvases with and
// without multisampling drawn and read back, one canvas drawn as an image in
// another, presenting, resizing, GPU copies checked against the same copy
// done on the CPU, lights checked against lighting computed here, custom
// shaders, text of a font too large for one atlas, and the GL objects the
// destructor releases.
#include <glad/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/TextJoin.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/FontData.h"
#include "velumo/graphics/GlyphAtlas.h"
#include "velumo/graphics/GpuBackend.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/opengl/BuiltinShaders.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/runtime/Settings.h"

namespace velumo_test {
namespace {

using namespace velumo;
using RGBA = std::array<int, 4>;

// a whole picture, rows bottom first as GL gives them
struct Picture {
    // Four bytes a pixel, red first, rows packed without padding, so a picture read in full holds
    // width * height * 4 bytes.
    std::vector<uint8_t> bytes;
    int                  width = 0, height = 0;

    // sketch pixel (x, y), y down
    RGBA at(int x, int y) const {
        // The row is flipped because GL's first row is the bottom one: in a 32 x 32 picture pixel
        // (8, 2) lies in row 29 and starts at byte (29 * 32 + 8) * 4 = 3744. Nothing checks the
        // range, so x and y must lie inside the picture.
        const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
};

// Takes the size from the framebuffer and not from the canvas's width and height, since the bytes
// are the framebuffer's. A failed read is recorded without ending the test, which is why some
// callers assert the byte count before they index.
Picture read_back(PGraphicsOpenGL_3& canvas) {
    Picture picture;
    picture.width  = canvas.framebuffer_width;
    picture.height = canvas.framebuffer_height;
    EXPECT_TRUE(canvas.read_framebuffer(picture.bytes));
    return picture;
}

// Compares channel by channel, alpha included, with the tolerance itself still allowed: 254
// against 255 passes at tolerance 1, 253 does not. It serves colours that go through rounding or
// lighting; plain 0 and 255 fills are compared exactly.
bool near(const RGBA& a, const RGBA& b, int tolerance) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
}

std::string text(const RGBA& c) {
    return joined("(", std::to_string(c[0]), ", ", std::to_string(c[1]), ", ", std::to_string(c[2]), ", ",
                  std::to_string(c[3]), ")");
}

// Tests own their canvases as locals or unique_ptrs, so these are destroyed at the end of the test
// body, before TearDown() runs. That order matters, since a canvas's destructor deletes GL objects
// and needs the context for it.
class CanvasOpenGL3Test : public GLTest {
protected:
    LogCapture log; // the MSAA report lines and expected warnings stay out of the output

    // The antialiasing setting would otherwise carry a test's last choice into the next one. The
    // CanvasSamples rows with setting -1 depend on this reset: they set nothing and expect to find
    // it unset.
    void TearDown() override {
        antialiasing.reset();
        GLTest::TearDown();
    }

    // an initialised offscreen canvas, multisampled as the antialiasing setting allows
    std::unique_ptr<PGraphicsOpenGL_3> make_canvas(int w, int h, bool multisample) {
        // The setting has to be in place before init(), which decides there whether the
        // framebuffer is multisampled. Unset gives an offscreen canvas multisampling, 1 gives it
        // none.
        if (multisample) {
            antialiasing.reset();
        } else {
            antialiasing.set(1);
        }
        auto canvas = std::make_unique<PGraphicsOpenGL_3>(true);
        canvas->init(nullptr, w, h, false);
        canvas->set_default_state();
        return canvas;
    }

    // four coloured quadrants with a white square across their meeting point
    static void draw_pattern(PGraphicsOpenGL_3& c) {
        // A complete frame of its own, so call it between frames, not inside one. The four
        // quadrants differ in colour, so a copy that is flipped or shifted changes bytes.
        const float w = c.width, h = c.height;
        c.beginDraw();
        c.background(0.0f);
        c.noStroke();
        c.fill(255.0f, 0.0f, 0.0f);
        c.rect(0, 0, w / 2, h / 2);
        c.fill(0.0f, 255.0f, 0.0f);
        c.rect(w / 2, 0, w / 2, h / 2);
        c.fill(0.0f, 0.0f, 255.0f);
        c.rect(0, h / 2, w / 2, h / 2);
        c.fill(255.0f, 255.0f, 0.0f);
        c.rect(w / 2, h / 2, w / 2, h / 2);
        c.fill(255.0f);
        // On a 40 x 40 canvas the square covers 16 to 23 both ways, on a 16 x 16 one 4 to 11; the
        // copy and present tests pick their pixels by this.
        c.rect(w / 2 - 4, h / 2 - 4, 8, 8);
        c.endDraw();
    }
};

// ---- construction, init and multisampling ---------------------------------------------------

TEST(CanvasOpenGL3Creation, NoCanvasWithoutAContext) {
    // A plain TEST and not a TEST_F: the GLTest fixture, which gives the other tests their
    // context, must not run here.
    LogCapture log;
    EXPECT_EQ(create_graphics_opengl_3(true), nullptr);
    EXPECT_TRUE(log.contains("no OpenGL context is current"));
}

// One row of the table below: what the constructor is given, what the setting holds at init(), and
// whether the framebuffer must come out multisampled.
struct SampleCase {
    bool offscreen;
    int  setting; // -1: unset
    bool multisampled;
};

class CanvasSamples : public CanvasOpenGL3Test, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(CanvasSamples, MultisamplesOnlyOffscreenAndAsTheSettingAsks) {
    const SampleCase c = GetParam();
    // The canvas is built by hand here, since make_canvas() would overwrite the setting under test
    // and makes offscreen canvases only.
    if (c.setting >= 0) antialiasing.set(c.setting);
    PGraphicsOpenGL_3 canvas(c.offscreen);
    canvas.init(nullptr, 16, 16, false);
    EXPECT_EQ(canvas.framebuffer_multisample, c.multisampled);
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    const std::vector<std::string> lines = log.console();
    // Init reports multisampling on the console, and the report must appear exactly when the
    // framebuffer is multisampled.
    const bool reported = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("using multisample anti-aliasing (MSAA)") != std::string::npos;
    });
    EXPECT_EQ(reported, c.multisampled);
    if (c.multisampled) {
        // An unset antialiasing asks for 4 samples, and the driver's maximum caps any request:
        // with setting 16 on a driver that allows 8, the line must say 8.
        const int  expected = std::min<int>(max_samples, c.setting < 0 ? 4 : c.setting);
        const bool counted  = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            // Both parts are looked for in the same line, so a number in some other message cannot
            // satisfy the check.
            return l.find("number of used MSAA samples") != std::string::npos &&
                   l.find(": " + std::to_string(expected)) != std::string::npos;
        });
        EXPECT_TRUE(counted) << "expected " << expected << " samples";
        // the canvas stands for a single-sample texture, never the multisample one
        EXPECT_NE(static_cast<uint32_t>(canvas.texture_id), canvas.framebuffer_color_texture);
        EXPECT_EQ(static_cast<uint32_t>(canvas.texture_id), canvas.offscreen.resolved.texture);
    } else if (c.offscreen) {
        // Without multisampling there is nothing to resolve, so the texture drawn into is also the
        // one the canvas is sampled from.
        EXPECT_EQ(static_cast<uint32_t>(canvas.texture_id), canvas.framebuffer_color_texture);
    } else {
        EXPECT_GT(canvas.texture_id, 0); // the window canvas's stand-in texture
    }
    EXPECT_EQ(canvas.name(), "PGraphicsOpenGL_3");
    // the report belongs to init only
    log.clear();
    // The resize rebuilds the framebuffer, and with the log just cleared a second report would
    // show up as a console line.
    canvas.resize(20, 12);
    EXPECT_TRUE(log.console().empty());
    // A resize and a whole frame must not move texture_id away from the colour texture, or the
    // canvas drawn as an image would show something else.
    if (c.offscreen && !c.multisampled) {
        canvas.beginDraw();
        canvas.endDraw();
        EXPECT_EQ(static_cast<uint32_t>(canvas.texture_id), canvas.framebuffer_color_texture);
    }
}

// Setting 16 exercises the cap on drivers with fewer samples; the row with 8 on a window canvas
// shows that the setting has no effect there.
INSTANTIATE_TEST_SUITE_P(Settings, CanvasSamples,
                         ::testing::Values(SampleCase{true, -1, true}, SampleCase{true, 1, false},
                                           SampleCase{true, 16, true}, SampleCase{false, 8, false},
                                           SampleCase{false, -1, false}));

TEST_F(CanvasOpenGL3Test, MultisampledCanvasDrawnAsAnImageShowsItsPicture) {
    auto offscreen = make_canvas(32, 32, true);
    ASSERT_TRUE(offscreen->framebuffer_multisample);
    offscreen->beginDraw();
    offscreen->background(0.0f, 0.0f, 255.0f);
    offscreen->noStroke();
    offscreen->fill(255.0f, 0.0f, 0.0f);
    offscreen->rect(0, 0, 16, 32); // left half red
    offscreen->endDraw();
    // endDraw() has already resolved the samples, so image() can use the single-sample texture as
    // it is.
    EXPECT_EQ(static_cast<uint32_t>(offscreen->texture_id), offscreen->offscreen.resolved.texture);
    EXPECT_FALSE(offscreen->offscreen.needs_resolve);

    auto main_canvas = make_canvas(64, 64, true);
    main_canvas->beginDraw();
    main_canvas->background(0.0f);
    main_canvas->image(offscreen.get(), 16, 16);
    main_canvas->endDraw();
    const Picture picture = read_back(*main_canvas);
    // The image covers 16 to 47 both ways on the main canvas. Pixel (20, 32) is its pixel (4, 16),
    // in the red half, and (40, 32) its pixel (24, 16), in the blue one; (4, 4) and (60, 60) lie
    // outside and keep the background.
    EXPECT_EQ(picture.at(20, 32), (RGBA{255, 0, 0, 255})) << text(picture.at(20, 32));
    EXPECT_EQ(picture.at(40, 32), (RGBA{0, 0, 255, 255})) << text(picture.at(40, 32));
    EXPECT_EQ(picture.at(4, 4), (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(picture.at(60, 60), (RGBA{0, 0, 0, 255}));
}

TEST_F(CanvasOpenGL3Test, CanvasDrawnMidFrameAsAnImageIsResolvedOnDemand) {
    auto offscreen   = make_canvas(16, 16, true);
    auto main_canvas = make_canvas(32, 32, false);
    main_canvas->beginDraw();
    main_canvas->background(0.0f);
    // drawn and ended inside the main canvas's frame: the frame state is saved and restored around it
    offscreen->beginDraw();
    offscreen->background(0.0f, 255.0f, 0.0f);
    offscreen->endDraw();
    // Back in the outer frame, the quad must land in the main canvas's framebuffer again. Had the
    // inner endDraw() left its own framebuffer bound, pixel (8, 8) would still be the black of the
    // background.
    main_canvas->image(offscreen.get(), 0, 0);
    main_canvas->endDraw();
    EXPECT_EQ(read_back(*main_canvas).at(8, 8), (RGBA{0, 255, 0, 255}));
}

TEST_F(CanvasOpenGL3Test, PresentPutsThePictureIntoTheWindowFramebuffer) {
    // Both ways of presenting must give the same picture: the framebuffer blit and the full-screen
    // draw.
    for (const bool use_blit : {true, false}) {
        // Made before the canvas, because init() takes the framebuffer bound at that moment as the
        // window's. Clearing it to black means that the orange found later can come only from the
        // present.
        const uint32_t window = make_framebuffer(24, 24);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        auto canvas = make_canvas(24, 24, true);
        EXPECT_EQ(canvas->default_framebuffer, static_cast<int32_t>(window));
        canvas->beginDraw();
        canvas->background(255.0f, 128.0f, 0.0f);
        canvas->endDraw();
        // Known values before the call, asked of GL itself after it: presenting must leave
        // blending and the depth test as it found them, or the next drawing would run under the
        // wrong state.
        OGL_set_capability(GL_BLEND, true);
        OGL_set_capability(GL_DEPTH_TEST, false);
        canvas->present_framebuffer(use_blit);
        EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
        OGL_bind_framebuffer(GL_FRAMEBUFFER, window);
        const auto pixels = read_pixels(24, 24);
        EXPECT_EQ(pixel_at(pixels, 24, 12, 12), (std::vector<uint8_t>{255, 128, 0, 255})) << "blit " << use_blit;
    }
}

TEST_F(CanvasOpenGL3Test, PresentDuringAFrameBlitsStraightFromTheMultisampledPicture) {
    const uint32_t window = make_framebuffer(16, 16);
    auto           canvas = make_canvas(16, 16, true);
    // Leaves a finished, resolved picture behind, so that the next frame has something stale to be
    // confused with.
    draw_pattern(*canvas);
    canvas->beginDraw();
    canvas->background(0.0f, 255.0f, 0.0f);
    // Pending drawing goes to GL before the counters are reset, so the count below is the
    // present's alone.
    canvas->flush();
    reset_counts();
    canvas->present_framebuffer(true);
    if (counting()) {
        EXPECT_EQ(count("glBlitFramebuffer"), 1); // no resolve first: the resolve target is out of date
    }
    canvas->endDraw();
    OGL_bind_framebuffer(GL_FRAMEBUFFER, window);
    const auto pixels = read_pixels(16, 16);
    // Outside the white square, so the old pattern would show red or blue here, depending on the
    // row order; green proves that the unfinished frame was presented.
    EXPECT_EQ(pixel_at(pixels, 16, 3, 3), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(CanvasOpenGL3Test, WindowCanvasDrawsIntoTheFramebufferBoundAtInit) {
    const uint32_t window = make_framebuffer(20, 20);
    // A sample count is asked for on purpose: a window canvas draws straight into the bound
    // framebuffer and must not be diverted by it.
    antialiasing.set(8);
    PGraphicsOpenGL_3 canvas(false);
    canvas.init(nullptr, 20, 20, false);
    EXPECT_EQ(canvas.target_framebuffer(), window);
    canvas.beginDraw();
    canvas.background(10.0f, 20.0f, 30.0f);
    canvas.noStroke();
    canvas.fill(255.0f);
    canvas.rect(0, 0, 10, 20);
    canvas.endDraw();
    OGL_bind_framebuffer(GL_FRAMEBUFFER, window);
    const auto pixels = read_pixels(20, 20);
    // The white half covers x 0 to 9. The two points differ in x only, so the row order of the
    // read does not matter.
    EXPECT_EQ(pixel_at(pixels, 20, 5, 10), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(pixel_at(pixels, 20, 15, 10), (std::vector<uint8_t>{10, 20, 30, 255}));
    // the offscreen-only operations warn once per process, whichever window canvas asks
    canvas.store_fbo_state();
    canvas.store_fbo_state();
    int warnings = 0;
    for (const std::string& line : log.warnings()) {
        warnings += line.find("store_fbo_state() requires render_to_offscreen to be true.") != std::string::npos;
    }
    // At most one and not exactly one: an earlier test in the same process may have used up the
    // single warning.
    EXPECT_LE(warnings, 1);
}

class CanvasColorFormats : public CanvasOpenGL3Test, public ::testing::WithParamInterface<int> {};

// Half- and full-float canvases draw, resolve and read back like 8-bit ones.
TEST_P(CanvasColorFormats, EveryColourFormatDrawsAndResolves) {
    for (const bool multisample : {false, true}) {
        if (multisample) {
            antialiasing.reset();
        } else {
            antialiasing.set(1);
        }
        PGraphicsOpenGL_3 canvas(true);
        // The format has to be set between construction and init(), which builds the colour
        // attachments from it; make_canvas() does both steps at once and leaves no room for that.
        canvas.colorbuffer_format = GetParam();
        canvas.init(nullptr, 16, 16, false);
        canvas.beginDraw();
        canvas.background(0.0f, 0.0f, 255.0f);
        canvas.noStroke();
        canvas.fill(255.0f, 128.0f, 0.0f);
        canvas.rect(0, 0, 8, 16);
        canvas.endDraw();
        const Picture picture = read_back(canvas);
        // 128 / 255 has no exact binary form, so a trip through a float format may end a unit off.
        // 0 and 255 are stored as 0.0 and 1.0 and must come back exactly.
        EXPECT_TRUE(near(picture.at(4, 8), RGBA{255, 128, 0, 255}, 1))
            << text(picture.at(4, 8)) << " multisample " << multisample;
        EXPECT_EQ(picture.at(12, 8), (RGBA{0, 0, 255, 255}));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CanvasColorFormats, ::testing::Values(0, 1, 2));

// ---- resize --------------------------------------------------------------------------------

TEST_F(CanvasOpenGL3Test, ResizeRebuildsTheFramebufferAndDrawingFollows) {
    for (const bool multisample : {false, true}) {
        auto           canvas  = make_canvas(32, 32, multisample);
        // The names are kept to show that the same GL objects get new storage; whoever holds the
        // texture's name from before the resize can go on using it.
        const uint32_t id      = canvas->framebuffer_id;
        const uint32_t texture = canvas->framebuffer_color_texture;
        canvas->resize(48, 24);
        EXPECT_EQ(canvas->framebuffer_id, id); // rebuilt in place
        EXPECT_EQ(canvas->framebuffer_color_texture, texture);
        EXPECT_EQ(canvas->width, 48.0f);
        canvas->beginDraw();
        canvas->background(0.0f);
        canvas->noStroke();
        canvas->fill(255.0f, 0.0f, 0.0f);
        canvas->rect(24, 0, 24, 24); // the right half
        canvas->endDraw();
        const Picture picture = read_back(*canvas);
        // Fatal, because at() indexes by the picture's size without checking the bytes.
        ASSERT_EQ(picture.bytes.size(), 48u * 24u * 4u);
        EXPECT_EQ(picture.at(40, 12), (RGBA{255, 0, 0, 255})) << "multisample " << multisample;
        EXPECT_EQ(picture.at(8, 12), (RGBA{0, 0, 0, 255}));
        // The far corner of the new size: a viewport left at 32 x 32 would never reach x = 47.
        EXPECT_EQ(picture.at(47, 23), (RGBA{255, 0, 0, 255}));
    }
}

TEST_F(CanvasOpenGL3Test, ResizeToAnEmptySizeIsRefused) {
    auto canvas = make_canvas(32, 16, false);
    // One empty side is enough for a refusal, and a refused resize changes nothing: framebuffer
    // and sketch size both stay at 32 x 16.
    canvas->resize(0, 100);
    EXPECT_TRUE(log.contains("'resize' :: invalid size for resize: 0 x 100"));
    EXPECT_EQ(canvas->framebuffer_width, 32);
    EXPECT_EQ(canvas->framebuffer_height, 16);
    EXPECT_EQ(canvas->width, 32.0f);
    // 1 << 20 is 1048576, taken to be beyond any driver's texture limit. This is a refusal by the
    // driver's limits, with a message apart from the one for empty sizes.
    canvas->resize(1 << 20, 4);
    EXPECT_TRUE(log.contains("'resize' :: size not supported by the driver: 1048576 x 4"));
    EXPECT_EQ(canvas->framebuffer_width, 32);
}

TEST_F(CanvasOpenGL3Test, InitWithAnUnusableSizeFallsBackToOnePixel) {
    // One zero side, two negative sides, and a side beyond the driver's limit. Unlike resize(),
    // init() has no earlier size to keep, so it falls back to 1 x 1 and the canvas can still be
    // drawn on and read.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 10}, {-5, -5}, {1 << 20, 1}}) {
        PGraphicsOpenGL_3 canvas(true);
        canvas.init(nullptr, w, h, false);
        EXPECT_EQ(canvas.framebuffer_width, 1);
        EXPECT_EQ(canvas.framebuffer_height, 1);
        canvas.beginDraw();
        canvas.background(255.0f);
        canvas.endDraw();
        EXPECT_EQ(read_back(canvas).at(0, 0), (RGBA{255, 255, 255, 255}));
    }
    EXPECT_TRUE(log.contains("'init' :: invalid size for a canvas: -5 x -5 :: using 1 x 1."));
}

// ---- GPU copy ------------------------------------------------------------------------------

// The expected result of an unscaled copy, done on the read-back pictures.
Picture cpu_copy(const Picture& source, Picture destination, int sx, int sy, int w, int h, int dx, int dy) {
    // The destination comes in by value, so the caller's picture stays as it was and passing the
    // same picture twice gives a copy that never reads its own output.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int tx = dx + x, ty = dy + y;
            // Pixels that fall outside the destination are clipped. The source side has no such
            // check, so the source region must lie inside its picture.
            if (tx < 0 || ty < 0 || tx >= destination.width || ty >= destination.height) continue;
            const RGBA   c = source.at(sx + x, sy + y);
            // The same flip as in Picture::at(), with the destination's own height: in a 48 x 32
            // picture pixel (3, 5) lies in row 26 and starts at byte (26 * 48 + 3) * 4 = 5004.
            const size_t i = (static_cast<size_t>(destination.height - 1 - ty) * destination.width + tx) * 4;
            for (int k = 0; k < 4; ++k) destination.bytes[i + k] = static_cast<uint8_t>(c[k]);
        }
    }
    return destination;
}

struct CopyCase {
    bool source_multisampled;
    bool destination_multisampled;
};

class CanvasCopy : public CanvasOpenGL3Test, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CanvasCopy, GpuCopyGivesTheSamePixelsAsACpuCopy) {
    const CopyCase c           = GetParam();
    // The canvases differ in height on purpose: blits count rows from the bottom, so using one
    // canvas's height for the other's flip would shift the copy by 8 rows.
    auto           source      = make_canvas(40, 40, c.source_multisampled);
    auto           destination = make_canvas(48, 32, c.destination_multisampled);
    draw_pattern(*source);
    destination->beginDraw();
    destination->background(30.0f, 60.0f, 90.0f);
    destination->endDraw();
    const Picture source_picture = read_back(*source);
    // The region covers x 10 to 31 and y 6 to 30 of the source, which takes in parts of all four
    // quadrants and the whole white square. It lands on x 3 to 24 and y 5 to 29, inside the
    // destination, so nothing is clipped. The expected picture has to be made before the copy
    // changes the destination.
    const Picture expected = cpu_copy(source_picture, read_back(*destination), 10, 6, 22, 25, 3, 5);

    reset_counts();
    destination->copy(source.get(), 10, 6, 22, 25, 3, 5, 22, 25);
    if (counting()) {
        EXPECT_GE(count("glBlitFramebuffer"), 1) << "the copy stays on the GPU";
    }
    const Picture actual = read_back(*destination);
    // Fatal, since the loop below indexes both pictures by the size of one.
    ASSERT_EQ(actual.bytes.size(), expected.bytes.size());
    int different = 0;
    for (size_t i = 0; i < actual.bytes.size(); ++i) different += actual.bytes[i] != expected.bytes[i];
    EXPECT_EQ(different, 0);
}

// All four pairings, because a multisampled side takes a different path: a multisampled source is
// read through its resolve, and a multisampled destination has to be resolved again before it is
// read back.
INSTANTIATE_TEST_SUITE_P(Sampling, CanvasCopy,
                         ::testing::Values(CopyCase{false, false}, CopyCase{true, false}, CopyCase{false, true},
                                           CopyCase{true, true}));

TEST_F(CanvasOpenGL3Test, OverlappingCopyWithinOneCanvasReadsThePictureBeforeTheCopy) {
    auto canvas = make_canvas(40, 40, false);
    draw_pattern(*canvas);
    const Picture before   = read_back(*canvas);
    // Source and target share x 12 to 27 and y 10 to 27, so a copy that read pixels it had just
    // written would differ from this one.
    const Picture expected = cpu_copy(before, before, 4, 4, 24, 24, 12, 10);
    canvas->copy(nullptr, 4, 4, 24, 24, 12, 10, 24, 24);
    // GL leaves a blit between overlapping regions of one framebuffer undefined, so the pixels
    // must pass through a second framebuffer; its name shows that it was used.
    EXPECT_NE(canvas->copy_target.framebuffer, 0u);
    const Picture actual = read_back(*canvas);
    int           different = 0;
    for (size_t i = 0; i < actual.bytes.size(); ++i) different += actual.bytes[i] != expected.bytes[i];
    EXPECT_EQ(different, 0);
}

TEST_F(CanvasOpenGL3Test, ScaledCopyStretchesTheRegion) {
    auto source      = make_canvas(40, 40, false);
    auto destination = make_canvas(40, 40, false);
    draw_pattern(*source);
    destination->beginDraw();
    destination->background(0.0f);
    destination->endDraw();
    // the red quadrant doubled over the whole destination
    destination->copy(source.get(), 0, 0, 20, 20, 0, 0, 40, 40);
    const Picture picture = read_back(*destination);
    EXPECT_EQ(picture.at(5, 5), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(picture.at(30, 10), (RGBA{255, 0, 0, 255}));
    // The square starts at 16, so the copied region 0 to 19 holds its pixels 16 to 19, which
    // become 32 to 39 at twice the size. Pixel (38, 38) comes from (19, 19).
    EXPECT_EQ(picture.at(38, 38), (RGBA{255, 255, 255, 255})); // the white square's corner, scaled
}

TEST_F(CanvasOpenGL3Test, GpuCopyFollowsTheFramebufferCopyHint) {
    // The checks here are about calls made and not about pixels, so without counted calls there is
    // nothing to test.
    if (!counting()) GTEST_SKIP() << "needs glad's debug loader";
    auto source      = make_canvas(16, 16, false);
    auto destination = make_canvas(16, 16, false);
    draw_pattern(*source);
    // a scaled copy onto a multisampled canvas, or with the hint off, is not blitted
    destination->hint(DISABLE_FRAMEBUFFER_COPY);
    reset_counts();
    destination->copy(source.get(), 0, 0, 8, 8, 0, 0, 8, 8);
    EXPECT_EQ(count("glBlitFramebuffer"), 0);
    destination->hint(ENABLE_FRAMEBUFFER_COPY);
    reset_counts();
    destination->copy(source.get(), 0, 0, 8, 8, 0, 0, 8, 8);
    EXPECT_EQ(count("glBlitFramebuffer"), 1);
    auto multisampled = make_canvas(16, 16, true);
    // GL refuses a blit onto a multisampled framebuffer when the two rectangles differ in size, so
    // 8 x 8 onto 16 x 16 must return false for the caller to copy another way; equal sizes can be
    // blitted.
    EXPECT_FALSE(multisampled->blit_copy(source.get(), 0, 0, 8, 8, 0, 0, 16, 16));
    EXPECT_TRUE(multisampled->blit_copy(source.get(), 0, 0, 8, 8, 0, 0, 8, 8));
}

TEST_F(CanvasOpenGL3Test, ResolveBlitsOnceBetweenFramesAndEveryTimeDuringOne) {
    if (!counting()) GTEST_SKIP() << "needs glad's debug loader";
    auto canvas = make_canvas(16, 16, true);
    draw_pattern(*canvas);
    // The endDraw() in draw_pattern() has already resolved the picture, so neither call has work
    // to do.
    reset_counts();
    canvas->offscreen.resolve(canvas->framebuffer_description());
    canvas->offscreen.resolve(canvas->framebuffer_description());
    EXPECT_EQ(count("glBlitFramebuffer"), 0);
    canvas->beginDraw();
    // Reset after beginDraw(), to leave its own GL calls out. During a frame the picture may
    // change after any resolve, so an earlier one cannot be relied on and both calls must blit.
    reset_counts();
    canvas->offscreen.resolve(canvas->framebuffer_description());
    canvas->offscreen.resolve(canvas->framebuffer_description());
    EXPECT_EQ(count("glBlitFramebuffer"), 2);
    canvas->endDraw();
}

// ---- text ----------------------------------------------------------------------------------

namespace {

// pixels of the picture whose red is above half, and their bounding box
struct Coverage {
    // The box starts inside out, so the first pixel found sets all four sides. With no pixel
    // found, count stays 0 and right and bottom stay -1.
    int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Coverage red_coverage(const Picture& picture) {
    Coverage c;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The cut at half drops the faint edge pixels of antialiased glyphs, which vary most
            // with the size the glyphs were made at. The box's sides are inclusive.
            if (picture.at(x, y)[0] <= 127) continue;
            ++c.count;
            c.left   = std::min(c.left, x);
            c.right  = std::max(c.right, x);
            c.top    = std::min(c.top, y);
            c.bottom = std::max(c.bottom, y);
        }
    }
    return c;
}

} // namespace

// A font of size 10,000 used to abort at its first query (its atlas would
// have needed gigabytes); at 4,000 it had no atlas image and drew nothing.
// Its text at size 90 must now look like the text of a font made at 90.
TEST_F(CanvasOpenGL3Test, TextOfAFontTooLargeForOneAtlasDrawsLikeASmallFont) {
    GLint max_texture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    // Fatal, because the next line calls through the pointer.
    ASSERT_NE(gpu_backend(), nullptr);
    EXPECT_EQ(gpu_backend()->max_texture_size(), max_texture);

    const std::string path = (build_dir() / "data" / "fonts" / "JetBrainsMono-Regular.ttf").string();
    auto draw_text = [&](PFont& font) {
        // A new canvas for each font, gone when the lambda returns and so before the font whose
        // address it was given.
        auto canvas = make_canvas(240, 120, false);
        canvas->beginDraw();
        canvas->background(0.0f);
        canvas->noStroke();
        canvas->fill(255.0f, 0.0f, 0.0f);
        canvas->textFont(&font);
        canvas->textSize(90.0f);
        canvas->text("Hx", 20.0f, 95.0f, 0.0f);
        canvas->endDraw();
        return red_coverage(read_back(*canvas));
    };
    PFont          small(path, 90.0f);
    const Coverage expected = draw_text(small);
    // Without this, a build that draws no text at all would pass: two empty coverages agree in
    // every check below.
    ASSERT_GT(expected.count, 500);
    for (float size : {4000.0f, 10000.0f}) {
        SCOPED_TRACE(testing::Message() << "font size " << size);
        PFont          large(path, size);
        const Coverage drawn = draw_text(large);
        FontSize*      record = large.get_font_size(1);
        ASSERT_NE(record, nullptr);
        // The atlas has to fit the driver's texture limit and the library's own, whichever is
        // smaller.
        EXPECT_LE(record->atlas_width, std::min<int>(max_texture, FONT_ATLAS_MAX_SIDE));
        EXPECT_LE(record->atlas_height, std::min<int>(max_texture, FONT_ATLAS_MAX_SIDE));
        // The glyphs reach the canvas from different atlas sizes, so edges may differ: a tenth of
        // the pixel count and two pixels on each side of the box are allowed.
        EXPECT_NEAR(drawn.count, expected.count, expected.count / 10);
        EXPECT_NEAR(drawn.left, expected.left, 2);
        EXPECT_NEAR(drawn.right, expected.right, 2);
        EXPECT_NEAR(drawn.top, expected.top, 2);
        EXPECT_NEAR(drawn.bottom, expected.bottom, 2);
        // Has to follow draw_text(): the large font was made at 4000 or 10000, and the
        // textSize(90) in there is what makes the widths comparable.
        EXPECT_NEAR(large.get_text_width("Hx", 1), small.get_text_width("Hx", 1), 2.0f); // both at size 90
    }
    EXPECT_TRUE(take_errors().empty());
}

// ---- lights --------------------------------------------------------------------------------

TEST_F(CanvasOpenGL3Test, LightsAreStoredInEyeSpaceWhenAdded) {
    auto canvas = make_canvas(32, 32, false);
    canvas->beginDraw();
    // A copy taken before the transforms, so the expected values rest on the view alone.
    const Mat4 view = canvas->view_matrix;
    canvas->translate(100.0f, 0.0f, 0.0f);
    canvas->pointLight(255.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    canvas->translate(50.0f, 0.0f, 0.0f); // a later transform does not move the light
    float expected[4];
    // The light sits at the local origin, which the first translation puts at (100, 0, 0). The
    // fourth component is 1, so the view's own translation applies as it does to a point.
    transform_point_mat4(view, 100.0f, 0.0f, 0.0f, 1.0f, expected);
    const LightState& s = canvas->light_state;
    ASSERT_EQ(s.light_count, 1);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.light_position[0][i], expected[i], 1e-3f) << i;
    EXPECT_EQ(s.light_type[0], 2);

    canvas->rotateZ(1.5707964f);
    canvas->directionalLight(255.0f, 255.0f, 255.0f, 2.0f, 0.0f, 0.0f);
    // view x model: the x axis turned a quarter about z, then through the view's rotation
    float axis[4];
    Mat4  view_model{};
    multiply_mat4(view_model, canvas->view_matrix, canvas->model_matrix);
    // The fourth component is 0: a direction must ignore the translations of 100 and 50 still in
    // the model matrix and follow the rotation alone.
    transform_point_mat4(view_model, 1.0f, 0.0f, 0.0f, 0.0f, axis);
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // The light was given (2, 0, 0), yet the stored direction has length 1; hence the division of
    // the expected axis by its length.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.light_direction[1][i], axis[i] / length, 1e-5f) << i;
    // The quarter turn takes x to y. The absolute value leaves open whether the view flips y.
    EXPECT_NEAR(std::fabs(s.light_direction[1][1]), 1.0f, 1e-5f);
    canvas->endDraw();
}

TEST_F(CanvasOpenGL3Test, LightOperationsFillTheLightState) {
    auto canvas = make_canvas(32, 32, false);
    canvas->beginDraw();
    const LightState& s = canvas->light_state;
    // One call adds two lights, an ambient one (type 0) and a directional one (type 1). Colours
    // are stored from 0 to 1, so 128 becomes 128 / 255, and the 0 in the fourth place of the
    // position marks a direction.
    canvas->lights();
    EXPECT_TRUE(canvas->lights_enabled);
    ASSERT_EQ(s.light_count, 2);
    EXPECT_EQ(s.light_type[0], 0);
    EXPECT_NEAR(s.light_ambient[0][0], 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(s.light_type[1], 1);
    EXPECT_NEAR(s.light_diffuse[1][2], 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(s.light_position[1][3], 0.0f);
    EXPECT_EQ(s.light_falloff[1][0], 1.0f);
    // Two lights are there and four calls ask for eight more, ten in all; the state holds eight.
    for (int i = 0; i < 4; ++i) canvas->lights();
    EXPECT_EQ(s.light_count, 8); // the ninth and tenth are dropped

    canvas->noLights();
    EXPECT_FALSE(canvas->lights_enabled);
    EXPECT_EQ(s.light_count, 0);
    // Falloff applies to lights added after the call, so it has to come before pointLight().
    canvas->lightFalloff(1.0f, 0.01f, 0.0f);
    canvas->pointLight(255.0f, 255.0f, 255.0f, 0.0f, 0.0f, 0.0f);
    canvas->directionalLight(255.0f, 255.0f, 255.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(s.light_falloff[0][1], 0.01f);
    EXPECT_FLOAT_EQ(s.light_falloff[1][1], 0.0f); // directional lights never fall off
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.light_direction[1][i], 0.0f); // a zero direction stays zero
    canvas->spotLight(255.0f, 255.0f, 255.0f, 0, 0, 0, 0, 0, -1, 3.14159265f, 2.0f);
    canvas->spotLight(255.0f, 255.0f, 255.0f, 0, 0, 0, 0, 0, -1, 0.0f, 2.0f);
    // The spots follow the point and directional lights, at 2 and 3. An angle of pi is stored as 0
    // and an angle of 0 as 1, while the point light holds -1, outside that range, as a light
    // without a cone.
    EXPECT_EQ(s.light_spot[2][0], 0.0f);
    EXPECT_EQ(s.light_spot[3][0], 1.0f);
    EXPECT_EQ(s.light_spot[3][1], 2.0f);
    EXPECT_EQ(s.light_spot[0][0], -1.0f);

    // With a colour range of 1 the emissive values are stored as given; in the 0 to 255 range 0.25
    // would become about 0.001.
    canvas->colorMode(RGB, 1.0f);
    canvas->emissive(0.5f, 0.25f, 0.0f);
    canvas->shininess(7.0f);
    canvas->endDraw();
    canvas->beginDraw(); // a frame starts unlit; the material persists
    EXPECT_EQ(s.light_count, 0);
    EXPECT_FLOAT_EQ(s.material_emissive[1], 0.25f);
    EXPECT_EQ(s.material_emissive[3], 1.0f);
    EXPECT_EQ(s.material_shininess, 7.0f);
    canvas->endDraw();
}

// Lit white triangles facing the camera, lit by one point light: the picture
// at a few pixels against the lighting model computed here.
TEST_F(CanvasOpenGL3Test, PointLightMatchesLightingComputedOnTheCpu) {
    constexpr int W = 64, H = 64;
    auto          canvas = make_canvas(W, H, false);
    canvas->beginDraw();
    canvas->background(0.0f);
    canvas->noStroke();
    canvas->fill(255.0f);
    // a light placed through a model transform, in front of the plane z = 0
    canvas->pushMatrix();
    // Together with the local position this puts the light at (10, 12, 40). The matrix is popped
    // before the vertices, which must stay in plain canvas coordinates.
    canvas->translate(10.0f, 12.0f, 0.0f);
    canvas->pointLight(200.0f, 150.0f, 100.0f, 0.0f, 0.0f, 40.0f);
    canvas->popMatrix();
    // Taken while the frame is open, so the expected light, normal and points go through the same
    // view as the drawing.
    const Mat4 view = canvas->view_matrix;
    canvas->beginShape(TRIANGLES);
    canvas->normal(0.0f, 0.0f, 1.0f);
    canvas->vertex(0.0f, 0.0f);
    canvas->vertex(float(W), 0.0f);
    canvas->vertex(float(W), float(H));
    canvas->vertex(0.0f, 0.0f);
    canvas->vertex(float(W), float(H));
    canvas->vertex(0.0f, float(H));
    canvas->endShape();
    canvas->endDraw();
    const Picture picture = read_back(*canvas);

    float light[4];
    transform_point_mat4(view, 10.0f, 12.0f, 40.0f, 1.0f, light);
    float normal[4];
    // Fourth component 0, as a normal must not be moved. It is used below without being scaled to
    // length 1, which holds as long as the view only turns and moves.
    transform_point_mat4(view, 0.0f, 0.0f, 1.0f, 0.0f, normal);
    const float diffuse[3] = {200.0f / 255.0f, 150.0f / 255.0f, 100.0f / 255.0f};
    const float emissive   = 0.1f; // the default material
    for (const auto& [px, py] : std::vector<std::pair<int, int>>{{10, 12}, {30, 20}, {50, 50}, {5, 60}}) {
        float eye[4];
        // The centre of the pixel, where its colour is evaluated.
        transform_point_mat4(view, px + 0.5f, py + 0.5f, 0.0f, 1.0f, eye);
        float d[3] = {light[0] - eye[0], light[1] - eye[1], light[2] - eye[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float cosine = std::max(0.0f, (d[0] * normal[0] + d[1] * normal[1] + d[2] * normal[2]) / length);
        RGBA        expected{0, 0, 0, 255};
        for (int k = 0; k < 3; ++k) {
            // Under such a view, pixel (10, 12) lies almost directly below the light: the cosine
            // is 40 / sqrt(1600.5), about 0.9998, so red is 200 * 0.9998 + 25.5, rounded to 225,
            // and green and blue come to 175 and 125. The sum is capped at 1 before scaling, as a
            // colour channel is.
            expected[k] = static_cast<int>(std::lround(std::min(1.0f, diffuse[k] * cosine + emissive) * 255.0f));
        }
        EXPECT_TRUE(near(picture.at(px, py), expected, 3))
            << "at " << px << ", " << py << ": " << text(picture.at(px, py)) << " expected " << text(expected);
    }
}

TEST_F(CanvasOpenGL3Test, SphereIsBrighterOnTheSideFacingAPointLightWithAMovedCamera) {
    auto canvas = make_canvas(64, 64, true);
    canvas->beginDraw();
    canvas->background(0.0f);
    // as the 3-D profile draws: depth-tested, so the far side of the sphere stays hidden
    canvas->shape_render_order = SHAPE_RENDER_ORDER_SORTED;
    // Without the depth test, triangles of the far side drawn later would cover the near ones, and
    // the brightness compared below could be theirs.
    canvas->hint(ENABLE_DEPTH_TEST);
    // The camera has to be set before the light: lights are turned into eye space when added, so a
    // later camera would leave this one behind.
    canvas->camera(20.0f, 40.0f, 90.0f, 32.0f, 32.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    canvas->noStroke();
    canvas->fill(255.0f);
    canvas->pointLight(255.0f, 255.0f, 255.0f, 32.0f - 80.0f, 32.0f, 20.0f); // to the left of the sphere
    canvas->translate(32.0f, 32.0f, 0.0f);
    canvas->sphere(20.0f);
    // Projected while the sphere's translation is still in force. Both points are about 17 from
    // the centre, inside the radius of 20, so wherever the camera stands they project onto the
    // sphere's picture.
    const float left_x  = canvas->screenX(-12.0f, 0.0f, 12.0f);
    const float left_y  = canvas->screenY(-12.0f, 0.0f, 12.0f);
    const float right_x = canvas->screenX(12.0f, 0.0f, 12.0f);
    const float right_y = canvas->screenY(12.0f, 0.0f, 12.0f);
    canvas->endDraw();
    const Picture picture = read_back(*canvas);
    const RGBA    left    = picture.at(static_cast<int>(left_x), static_cast<int>(left_y));
    const RGBA    right   = picture.at(static_cast<int>(right_x), static_cast<int>(right_y));
    EXPECT_GT(left[0], right[0] + 60) << "left " << text(left) << " right " << text(right);
    // The default emissive of 0.1 gives about 25 of 255 without any light, against a background of
    // 0.
    EXPECT_GE(right[0], 20); // the emissive floor: the sphere is drawn on that side too
}

// ---- custom shaders and hints ------------------------------------------------------------------

TEST_F(CanvasOpenGL3Test, CustomShaderReplacesTheBuiltInProgram) {
    auto     canvas = make_canvas(32, 32, false);
    // The locations and uniform names are the contract with the canvas: position arrives at 0,
    // colour at 2, and the three matrices are set under these names.
    PShader* flat   = canvas->loadShader(with_glsl_header(R"(
layout(location = 0) in vec4 a_position;
layout(location = 2) in vec4 a_color;
uniform mat4 u_model_matrix;
uniform mat4 u_view_matrix;
uniform mat4 u_projection_matrix;
out vec4 v_color;
void main() {
    v_color = a_color;
    gl_Position = u_projection_matrix * u_view_matrix * u_model_matrix * a_position;
}
)"),
                                            with_glsl_header(R"(
in vec4 v_color;
out vec4 frag_color;
void main() { frag_color = vec4(v_color.r * 0.5, 0.25, 1.0 - v_color.b, 1.0); }
)"));
    ASSERT_NE(flat, nullptr);
    canvas->beginDraw();
    canvas->background(0.0f);
    canvas->noStroke();
    canvas->fill(255.0f, 0.0f, 255.0f);
    canvas->shader(flat);
    canvas->rect(0, 0, 16, 32);
    // The left rectangle must keep the custom shader although the built-in one is back before the
    // frame ends.
    canvas->resetShader();
    canvas->rect(16, 0, 16, 32);
    canvas->endDraw();
    const Picture picture = read_back(*canvas);
    // The fill is (1, 0, 1), so the shader gives 0.5, 0.25 and 0. Half of 255 is 127.5, which may
    // round either way, hence the tolerance of 1.
    EXPECT_TRUE(near(picture.at(8, 16), RGBA{128, 64, 0, 255}, 1)) << text(picture.at(8, 16));
    EXPECT_EQ(picture.at(24, 16), (RGBA{255, 0, 255, 255}));
    EXPECT_EQ(canvas->loadShader("not glsl", "either"), nullptr);
    // The test owns what loadShader() returned, and deletes it after the last frame that used it,
    // with the context still there.
    delete flat;
}

TEST_F(CanvasOpenGL3Test, FullscreenShaderCoversTheCanvas) {
    auto     canvas = make_canvas(16, 16, true);
    // The corners come from gl_VertexID, so no vertex buffer is needed. The triangle reaches out
    // to 3, which puts the whole square from -1 to 1 inside it, its long side just touching (1,
    // 1).
    PShader* fill   = canvas->loadShader(with_glsl_header(R"(
void main() {
    vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
}
)"),
                                            with_glsl_header(R"(
out vec4 frag_color;
void main() { frag_color = vec4(0.0, 1.0, 1.0, 1.0); }
)"));
    ASSERT_NE(fill, nullptr);
    canvas->beginDraw();
    canvas->draw_fullscreen_shader(fill);
    // A null shader must draw nothing: the picture from the call before has to survive it.
    canvas->draw_fullscreen_shader(nullptr);
    canvas->endDraw();
    const Picture picture = read_back(*canvas);
    EXPECT_EQ(picture.at(0, 0), (RGBA{0, 255, 255, 255}));
    EXPECT_EQ(picture.at(15, 15), (RGBA{0, 255, 255, 255}));
    delete fill;
}

// Line smoothing is each canvas's own: a canvas's lines are drawn under its hint, whichever canvas drew last
TEST_F(CanvasOpenGL3Test, EachCanvasDrawsItsLinesUnderItsOwnLineSmoothing) {
    auto smoothed = make_canvas(8, 8, false);
    auto plain    = make_canvas(8, 8, false);
    // Both hints are given before either canvas draws, so a setting shared between canvases would
    // leave the last one, off, for both.
    smoothed->hint(ENABLE_SMOOTH_LINES);
    plain->hint(DISABLE_SMOOTH_LINES);
    const auto smoothing_of_its_lines = [](PGraphicsOpenGL_3& canvas) {
        canvas.beginDraw();
        canvas.line(1, 1, 6, 6);
        canvas.endDraw();
        // Asked after endDraw(), by which time the line has been drawn; the answer is the state it
        // left in GL.
        return glIsEnabled(GL_LINE_SMOOTH);
    };
    EXPECT_EQ(smoothing_of_its_lines(*smoothed), GL_TRUE);
    EXPECT_EQ(smoothing_of_its_lines(*plain), GL_FALSE);
    // The first canvas again, without a new hint: it has to switch smoothing back on after the
    // other canvas turned it off.
    EXPECT_EQ(smoothing_of_its_lines(*smoothed), GL_TRUE);
}

// ---- destruction ---------------------------------------------------------------------------------

TEST_F(CanvasOpenGL3Test, DestructorDeletesEachGLObjectOnce) {
    auto canvas = make_canvas(16, 16, true);
    draw_pattern(*canvas);
    canvas->copy(nullptr, 0, 0, 4, 4, 8, 8, 4, 4); // no copy_target: multisampled copies read the resolve
    canvas->present_framebuffer(false);               // creates the full-screen vertex array
    // The names are copied out now, since the canvas that holds them is gone when they are
    // checked.
    const uint32_t framebuffer = canvas->framebuffer_id;
    const uint32_t textures[2] = {canvas->framebuffer_color_texture, canvas->offscreen.resolved.texture};
    const uint32_t resolve_fb  = canvas->offscreen.resolved.framebuffer;
    const uint32_t vao         = canvas->fullscreen_vao;
    GLuint         queued      = 0;
    glGenTextures(1, &queued);
    // glGenTextures() only reserves a name, and glIsTexture() is false for it until the first
    // bind. Without this line the check after destruction would pass even if the queued texture
    // were never deleted.
    OGL_bind_texture(queued, false);
    // Makes this the current canvas, so that the check below can show the destructor clearing the
    // pointer and not leaving it to dangle.
    g = canvas.get();
    canvas->queue_texture_for_deletion(static_cast<int>(queued));
    // Directly before the destruction, so that the counts hold the destructor's calls alone.
    reset_counts();
    canvas.reset();
    EXPECT_EQ(g.get(), nullptr);
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsFramebuffer(resolve_fb));
    for (uint32_t t : textures) EXPECT_FALSE(glIsTexture(t)) << t;
    EXPECT_FALSE(glIsTexture(queued));
    EXPECT_FALSE(glIsVertexArray(vao));
    // The checks above cannot show an object deleted twice, because GL silently ignores names that
    // no longer exist; the counts can.
    if (counting()) {
        // canvas: framebuffer and resolve framebuffer; textures: multisample, resolve, queued, the renderer's white one
        EXPECT_EQ(count("glDeleteFramebuffers"), 2) << counts_text();
        EXPECT_EQ(count("glDeleteTextures"), 4) << counts_text();
        EXPECT_EQ(count("glDeleteRenderbuffers"), 1) << counts_text();
    }
}

} // namespace
} // namespace velumo_test
