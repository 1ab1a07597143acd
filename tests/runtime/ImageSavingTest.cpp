// saveImage and saveFrame: formats, round trips, row order, refusals and
// failed writes.
#include "velumo/runtime/ImageSaving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

#include "FreshRuntime.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/TextUtils.h"
#include "velumo/graphics/MediaLoading.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PImage.h"
#include "velumo/runtime/RunState.h"

using namespace velumo;
namespace fs = std::filesystem;

namespace {

// A graphics whose "framebuffer" is a given list of RGBA rows, bottom row
// first, as a GPU read-back delivers them.
class ReadBackGraphics : public PGraphics {
public:
    ReadBackGraphics() : PGraphics(true) {}
    // Hands over the bytes whatever their number and whatever it returns, so a test can stage a
    // failed read or a buffer that is too short.
    bool read_framebuffer(std::vector<uint8_t>& bytes, bool at_sketch_size) override {
        asked_at_sketch_size = at_sketch_size;
        bytes                = readback;
        return readable;
    }
    std::vector<uint8_t> readback;
    bool                 readable             = true;
    // Holds the argument of the latest read, which shows which of the two sizes saveFrame() asked
    // for.
    bool                 asked_at_sketch_size = false;
};

// Each test works under its own temporary base folder. Relative save names resolve against that
// folder, while loadImage() finds names in its data subfolder, so tests save to "data/x.png" and
// load "x.png".
class ImageSavingTest : public ::testing::Test {
protected:
    void SetUp() override {
        velumo_test::reset_runtime_state();
        fs::create_directory(base_ / "data");
        set_base_path(base_.path().string() + "/");
    }
    void TearDown() override {
        // g points at a graphics on the test body's stack, which is gone by now, so it is cleared
        // before the reset runs.
        g = nullptr;
        set_base_path("");
        velumo_test::reset_runtime_state();
    }
    velumo_test::TempDir base_;
};

// Colour depends on position, so swapped rows or columns would show: pixel (4, 2) has red 160 and
// green 120. The values fit a byte only up to 7 columns and 5 rows.
PImage gradient_image(int w, int h) {
    PImage image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) image.pixels[y * w + x] = color_pack_bytes(x * 40, y * 60, 200, 255);
    }
    return image;
}

} // namespace

TEST_F(ImageSavingTest, RoundTripsThroughEveryFormat) {
    const PImage image = gradient_image(5, 3);
    const struct {
        const char* name;
        int         tolerance; // JPEG is lossy
    } cases[] = {{"g.png", 0}, {"g.bmp", 0}, {"g.tga", 0}, {"g.jpg", 12}};
    for (const auto& c : cases) {
        ASSERT_TRUE(saveImage(image, std::string("data/") + c.name)) << c.name;
        std::unique_ptr<PImage> back(loadImage(c.name));
        ASSERT_TRUE(back) << c.name;
        ASSERT_EQ(back->width, 5.0f) << c.name;
        ASSERT_EQ(back->height, 3.0f) << c.name;
        for (int i = 0; i < 15; ++i) {
            const PackedColor want = image.pixels[i];
            const PackedColor got  = back->pixels[i];
            // Compares channel by channel, since one step in a high channel would be a huge
            // difference between packed values. The casts to int come before the subtraction
            // because an unsigned result would wrap when got is larger.
            for (int shift = 0; shift < 32; shift += 8) {
                const int difference = static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF);
                EXPECT_LE(std::abs(difference), c.tolerance) << c.name << " pixel " << i;
            }
        }
    }
}

TEST_F(ImageSavingTest, RefusesEmptyImagesAndUnknownEndings) {
    velumo_test::LogCapture log;
    PImage                  empty;
    EXPECT_FALSE(saveImage(empty, "never/x.png"));
    EXPECT_TRUE(log.contains("invalid PImage. not saving image."));
    EXPECT_FALSE(fs::exists(base_ / "never")); // not even resolved

    const PImage image = gradient_image(2, 2);
    // the line quotes the name as every saver does: a long one cut, a tab shown
    const std::string long_name = "upper/" + std::string(200, 'n') + "\tx.gif";
    // The ending must match exactly: .PNG and .jpeg are refused although .png and .jpg are
    // supported.
    for (const std::string& name : {std::string("upper/x.PNG"), std::string("upper/x.jpeg"), std::string("upper/x.gif"),
                                    long_name}) {
        EXPECT_FALSE(saveImage(image, name)) << name;
        const std::string path = base_.path().string() + "/" + name;
        EXPECT_TRUE(log.contains("Unsupported file format: " + quoted_name(path) +
                                 ". Supported formats are: .png, .jpg, .bmp, .tga"))
            << name;
        EXPECT_FALSE(fs::exists(path)) << name;
    }
    EXPECT_TRUE(fs::is_directory(base_ / "upper")); // resolved before the ending is tested
}

// A region get() of a picture that could not be read is an image of the size
// asked, zeroed, that a loop over that size reads; it holds no picture, and
// saveImage() refuses it and its copies as it refuses an empty image.
TEST_F(ImageSavingTest, RefusesTheRegionOfARefusedRead) {
    // Makes the colour read fail, so get() has a size to return but no picture to put in it.
    class RefusingGraphics : public PGraphics {
    public:
        RefusingGraphics() : PGraphics(true) {}
        bool download_colorbuffer(PackedColor*, bool, float, float) override { return false; }
    };
    RefusingGraphics canvas;
    canvas.width  = 4;
    canvas.height = 3;
    velumo_test::LogCapture       log;
    // The region is 5 wide on a canvas 4 wide, yet it keeps the size asked for, so 5 * 2 = 10
    // pixels can be read below.
    const std::unique_ptr<PImage> region(canvas.get(0, 0, 5, 2));
    ASSERT_NE(region->pixels, nullptr);
    EXPECT_EQ(region->width, 5.0f);
    EXPECT_EQ(region->height, 2.0f);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(region->pixels[i], 0u) << i;
    // The mark of holding no picture has to survive copy construction, assignment, a move and a
    // further get(); each result is saved in the loop below.
    const PImage copied(*region);
    PImage assigned;
    assigned = copied;
    const PImage moved(std::move(assigned));
    // a region of it holds no picture either
    const std::unique_ptr<PImage> part(region->get(1, 0, 2, 2));
    for (const PImage* image : {static_cast<const PImage*>(region.get()), &copied, &moved,
                                static_cast<const PImage*>(part.get())}) {
        // Cleared for each image, or the refusal logged for the one before would satisfy the
        // check.
        log.clear();
        EXPECT_FALSE(saveImage(*image, "region.png"));
        EXPECT_TRUE(log.contains("invalid PImage. not saving image."));
        EXPECT_FALSE(fs::exists(base_ / "region.png"));
    }
}

TEST_F(ImageSavingTest, FailedSaveIntoReadOnlyFolderKeepsTheOldFile) {
    velumo_test::open_folder_to_everyone(base_.path().c_str());
    const auto folder = base_ / "locked";
    fs::create_directory(folder);
    const auto file = folder / "old.png";
    velumo_test::write_file(file, "old bytes");
    ::chmod(file.c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    const PImage image   = gradient_image(2, 2);
    // Root is not bound by permission bits and would write the file anyway. The modes deny both
    // changing the old file (0444) and creating another beside it (0555).
    const auto   refused = velumo_test::run_without_root([&] {
        velumo_test::LogCapture log;
        return !saveImage(image, file.string()) && log.contains("Failed to write to file: " + file.string());
    });
    ::chmod(folder.c_str(), 0755);
    // An empty result means that privileges could not be dropped, which is told apart from a save
    // that wrongly succeeded. The folder is writable again by now, so a failure here doesn't leave
    // it locked.
    ASSERT_TRUE(refused.has_value()) << "could not give up root";
    EXPECT_TRUE(*refused);
    EXPECT_EQ(velumo_test::read_file(file), "old bytes");
}

TEST_F(ImageSavingTest, FrameRowsAreWrittenTopRowFirst) {
    ReadBackGraphics graphics;
    graphics.framebuffer_width  = 2;
    graphics.framebuffer_height = 2;
    // bottom row blue, top row red
    graphics.readback = {0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    g                 = &graphics;
    ASSERT_TRUE(saveFrame("data/frame.png"));
    EXPECT_FALSE(graphics.asked_at_sketch_size);
    std::unique_ptr<PImage> image(loadImage("frame.png"));
    ASSERT_TRUE(image);
    // The read-back's second row, bytes 8 to 15, is the red one and has to become the image's
    // first row; pixel 3, the last of the bottom row, is blue.
    EXPECT_EQ(image->pixels[0], color_pack_bytes(255, 0, 0, 255));
    EXPECT_EQ(image->pixels[3], color_pack_bytes(0, 0, 255, 255));
}

TEST_F(ImageSavingTest, FrameAtSketchSizeUsesTheSketchSize) {
    ReadBackGraphics graphics;
    graphics.framebuffer_width  = 4; // density 2
    graphics.framebuffer_height = 2;
    graphics.width              = 2.0f;
    graphics.height             = 1.0f;
    width                       = 2.0f;
    height                      = 1.0f;
    // The read at sketch size gives 2 * 1 * 4 = 8 bytes, while the 4 by 2 framebuffer would need
    // 32. Measuring the buffer against the framebuffer would refuse this frame.
    graphics.readback.assign(2 * 1 * 4, 200);
    g = &graphics;
    ASSERT_TRUE(saveFrame("data/small.bmp", true));
    EXPECT_TRUE(graphics.asked_at_sketch_size);
    std::unique_ptr<PImage> image(loadImage("small.bmp"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2.0f);
    EXPECT_EQ(image->height, 1.0f);
}

// A fullscreen switch gives the sketch its new size before the canvas takes
// it: the frame saved at the sketch's size is then the canvas's picture at
// the canvas's own size, the size its read gives, row for row.
TEST_F(ImageSavingTest, FrameAtSketchSizeIsTheCanvasWhileTheSketchHasAnotherSize) {
    // One width is below the canvas's 3 and one above it. At height 1 they need 8 and 20 bytes,
    // both less than the 24 delivered, so checking for enough bytes would not expose a wrong size.
    for (const float sketch_width : {2.0f, 5.0f}) {
        SCOPED_TRACE(sketch_width);
        ReadBackGraphics graphics;
        graphics.framebuffer_width  = 3;
        graphics.framebuffer_height = 2;
        graphics.width              = 3.0f;
        graphics.height             = 2.0f;
        width                       = sketch_width;
        height                      = 1.0f;
        // bottom row: red, green, blue; top row: white
        graphics.readback = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                             255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        g = &graphics;
        ASSERT_TRUE(saveFrame("data/gap.png", true));
        std::unique_ptr<PImage> image(loadImage("gap.png"));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width, 3.0f);
        ASSERT_EQ(image->height, 2.0f);
        EXPECT_EQ(image->pixels[0], color_pack_bytes(255, 255, 255, 255));
        // Pixels 3 to 5 form the bottom row, which was delivered first; red at its start and blue
        // at its end show that rows are neither sheared nor mirrored.
        EXPECT_EQ(image->pixels[3], color_pack_bytes(255, 0, 0, 255));
        EXPECT_EQ(image->pixels[5], color_pack_bytes(0, 0, 255, 255));
        // The graphics ends with this pass of the loop, so g must not keep pointing at it.
        g = nullptr;
    }
}

TEST_F(ImageSavingTest, UnreadableOrShortFramesAreRefused) {
    ReadBackGraphics graphics;
    graphics.framebuffer_width  = 2;
    graphics.framebuffer_height = 2;
    g                           = &graphics;
    velumo_test::LogCapture log;
    graphics.readable = false;
    EXPECT_FALSE(saveFrame("a.png"));
    graphics.readable = true;
    // A 2 by 2 frame needs 2 * 2 * 4 = 16 bytes, so 12 is refused even though the read itself
    // reports success.
    graphics.readback.assign(12, 0); // one pixel short
    EXPECT_FALSE(saveFrame("b.png"));
    // Counts the lines, because one match would not show that both the failed read and the short
    // buffer were reported.
    int refusals = 0;
    for (const auto& line : log.warnings()) refusals += line.find("saveFrame: could not read pixel buffer.") != std::string::npos;
    EXPECT_EQ(refusals, 2);
    EXPECT_FALSE(fs::exists(base_ / "a.png"));
    EXPECT_FALSE(fs::exists(base_ / "b.png"));

    // The buffer is complete now, so this refusal comes from the ending alone. The folder is still
    // created, and the message quotes the name as given, not its full path.
    graphics.readback.assign(16, 0);
    EXPECT_FALSE(saveFrame("frames/c.jpeg"));
    EXPECT_TRUE(log.contains("Unsupported file format: frames/c.jpeg. Supported formats: .png .jpg .bmp .tga"));
    EXPECT_TRUE(fs::is_directory(base_ / "frames"));

    // With no graphics the save returns false without a warning or error. The log is emptied first
    // because the refusals above would count as problems.
    g = nullptr;
    log.clear();
    EXPECT_FALSE(saveFrame("d.png"));
    EXPECT_TRUE(log.problems().empty());
}

TEST_F(ImageSavingTest, DefaultFrameNameCarriesTheFrameNumber) {
    ReadBackGraphics graphics;
    graphics.framebuffer_width  = 1;
    graphics.framebuffer_height = 1;
    graphics.readback           = {1, 2, 3, 255};
    g                           = &graphics;
    // The number is padded to four digits, so 42 gives 0042, and a longer one such as 12345 is
    // written whole instead of being cut. The default name lands directly in the base folder.
    frameCount                  = 42;
    ASSERT_TRUE(saveFrame());
    EXPECT_TRUE(fs::exists(base_ / "screenshot-0042.png"));
    frameCount = 12345;
    ASSERT_TRUE(saveFrame());
    EXPECT_TRUE(fs::exists(base_ / "screenshot-12345.png"));
}
