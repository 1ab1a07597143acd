// Entity icons: the type-to-cell table, the drawn disc and pictogram (sizes
// clamped at zooms 0.25, 1 and 4, muted alpha, the kind's disc colour for
// handles and triggers), and the atlas checks with their messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/EntityIcon.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/ManipulatorTrigger.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/RecordingGraphics.h"
#include "tarnwick/view/EntityIconAtlas.h"
#include "tarnwick/view/Theme.h"
#include "velumo/core/PathUtils.h"
#include "velumo/graphics/PImage.h"
#include "velumo/runtime/ImageSaving.h"

using namespace tarnwick;
using velumo::color_pack_bytes;

namespace {

// also records the pictogram: "tint 0x..", "image x y w h", "noTint"
class IconGraphics : public tarnwick_test::RecordingGraphics {
public:
    using PGraphics::image;
    using PGraphics::tint;
    // Records the call without passing it to the base, so the order relative to the disc's calls
    // is all that is kept.
    void tint(velumo::PackedColor c) override {
        std::ostringstream out;
        out << "tint 0x" << std::hex << c;
        calls.push_back(out.str());
    }
    void noTint() override { calls.push_back("noTint"); }
    // The image pointer is left out of the text: the lists show where a pictogram went, not which
    // cell it came from.
    void image(velumo::PImage*, float x, float y, float w, float h) override {
        std::ostringstream out;
        out << "image " << x << ' ' << y << ' ' << w << ' ' << h;
        calls.push_back(out.str());
    }
};

// Same format as the recorder's colour calls, so "fill " + hex(c) equals a recorded fill of c.
std::string hex(velumo::PackedColor c) {
    std::ostringstream out;
    out << "0x" << std::hex << c;
    return out.str();
}

// The icon table, theme and view are globals shared with the drawing code. Each test starts with
// every cell pointing at one small image, known colours and a reset view.
class EntityIconTest : public ::testing::Test {
protected:
    velumo::PImage cell{4, 4};

    void SetUp() override {
        for (auto& icon : entity_icons) icon = &cell;
        init_default_theme(theme);
        theme.glyph = color_pack_bytes(16, 32, 48, 255);
        // Each kind gets its own disc colour, so a wrong index shows: kind 2 is (2, 102, 200),
        // kind 5 is (5, 105, 200).
        for (int k = 0; k < 6; ++k) theme.disc[static_cast<size_t>(k)] = color_pack_bytes(k, 100 + k, 200, 255);
        reset_view();
    }
    void TearDown() override {
        // The table points into this fixture, so it must be emptied before `cell` is destroyed.
        for (auto& icon : entity_icons) icon = nullptr;
        init_default_theme(theme);
        reset_view();
    }
};

} // namespace

TEST(EntityIconIndex, EveryTypeOfTheClassTable) {
    const std::map<std::string, int> expected{
        {"listener", 0},           {"listener_stereo", 1},    {"generator_oscillator", 4},
        {"generator_sampler", 5},  {"generator_room", 6},     {"generator_speech", 7},
        {"manipulator_pitch", 8},  {"manipulator_radius", 9}, {"manipulator_cutoff", 10},
        {"manipulator_volume", 11}, {"manipulator_trigger", 12}, {"transporter_circle", 13},
        {"handle", 14},            {"manipulator_q", 15},
    };
    // Walks the class table rather than the map, so a type without an entry above has to give -1.
    for (const auto& row : entity_class_table()) {
        const auto found = expected.find(row.type_id);
        EXPECT_EQ(entity_icon_index(row.type_id), found == expected.end() ? -1 : found->second) << row.type_id;
    }
    // The lookup is exact: a capital, a trailing space or an empty name finds nothing.
    EXPECT_EQ(entity_icon_index("Listener"), -1);
    EXPECT_EQ(entity_icon_index("listener "), -1);
    EXPECT_EQ(entity_icon_index(""), -1);
}

TEST_F(EntityIconTest, OnScreenSizeStaysWithin16And96Pixels) {
    struct Case {
        float zoom;
        float pixels;
    };
    // The size of 48 is in world units and the limits are in pixels. At zoom 0.25 it would be 12
    // pixels and is raised to 16; at zoom 4 it would be 192 and is cut to 96; at 0.5 the 24 pixels
    // stand.
    for (const Case c : {Case{0.25f, 16.0f}, Case{1.0f, 48.0f}, Case{4.0f, 96.0f}, Case{0.5f, 24.0f}}) {
        view_zoom = c.zoom;
        TarnwickGeneratorOscillator osc(48000.0f);
        IconGraphics                g;
        draw_atlas_entity_icon(g, osc, {100.0f, 50.0f, 0.0f}, 1.0f, 48.0f);
        // Back to world units, as the calls take them: 16 pixels at zoom 0.25 is a diameter of 64,
        // which puts the image's corner at 68, 18.
        const float d = c.pixels / c.zoom;
        std::ostringstream circle, image;
        circle << "circle 100 50 " << d;
        image << "image " << 100.0f - d / 2 << ' ' << 50.0f - d / 2 << ' ' << d << ' ' << d;
        // The whole list is compared, so order counts too: disc first, pictogram over it, and the
        // tint removed before the style is restored.
        const std::vector<std::string> want{"pushStyle", "noStroke", "fill " + hex(theme.disc[2]), circle.str(),
                                            "tint " + hex(theme.glyph), image.str(), "noTint", "popStyle"};
        EXPECT_EQ(g.calls, want) << "zoom " << c.zoom;
    }
}

TEST_F(EntityIconTest, MutedAlphaAndKindColours) {
    TarnwickManipulatorTrigger trigger;
    IconGraphics               g;
    draw_atlas_entity_icon(g, trigger, {0.0f, 0.0f, 0.0f}, muted_icon_opacity, 48.0f);
    // Index 2 is the disc's fill and index 4 the pictogram's tint, as in the list of the size
    // test. Both take the muted alpha in place of their own 255.
    EXPECT_EQ(g.calls[2], "fill " + hex(color_pack_bytes(5, 105, 200, 80)));
    EXPECT_EQ(g.calls[4], "tint " + hex(color_pack_bytes(16, 32, 48, 80)));

    // Opacity is clamped to 0..1 before it becomes alpha: -2 gives 0, and 3 gives 255 just as 1
    // does.
    for (const float opacity : {-2.0f, 1.0f, 3.0f}) {
        TarnwickTransporterAB ab(48000.0f);
        IconGraphics          h;
        draw_atlas_entity_icon(h, ab.handle_a, {0.0f, 0.0f, 0.0f}, opacity, 48.0f);
        const int alpha = opacity < 0.0f ? 0 : 255;
        EXPECT_EQ(h.calls[2], "fill " + hex(color_pack_bytes(4, 104, 200, alpha))) << opacity;
    }
}

TEST_F(EntityIconTest, NothingWithoutACell) {
    TarnwickTransporterAB ab(48000.0f);
    TarnwickCommentBox    comment;
    IconGraphics          g;
    // Every cell is filled here, so it is the type of these two entities that keeps them from
    // being drawn.
    draw_atlas_entity_icon(g, ab, {0.0f, 0.0f, 0.0f}, 1.0f, 48.0f);
    draw_atlas_entity_icon(g, comment, {0.0f, 0.0f, 0.0f}, 1.0f, 48.0f);
    // The oscillator does have an index, 4, but its cell is now null. Not even a pushStyle may be
    // recorded then.
    entity_icons[4] = nullptr;
    TarnwickGeneratorOscillator osc(48000.0f);
    draw_atlas_entity_icon(g, osc, {0.0f, 0.0f, 0.0f}, 1.0f, 48.0f);
    EXPECT_TRUE(g.calls.empty());
}

TEST(IconAtlas, CutIntoWhiteCellsRowByRow) {
    velumo::PImage atlas(1024, 1024);
    for (int i = 0; i < 16; ++i) {
        // One marked pixel per 256-pixel cell, at 3, 5 inside it. Cell 6 is column 2, row 1, so
        // its mark lies at 515, 261.
        const int x = (i % 4) * 256 + 3, y = (i / 4) * 256 + 5;
        // The alpha differs from cell to cell, so cells cut in the wrong order would be noticed.
        atlas.pixels[y * 1024 + x] = color_pack_bytes(i, 2 * i, 3 * i, 10 + i);
    }
    cut_icon_atlas(atlas);
    for (int i = 0; i < 16; ++i) {
        velumo::PImage* cell = entity_icons[static_cast<size_t>(i)];
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->width, 256.0f);
        EXPECT_TRUE(cell->use_mipmaps);
        // The colour becomes white, which lets the tint alone decide the drawn colour, while the
        // alpha that carries the shape is kept.
        EXPECT_EQ(cell->pixels[5 * 256 + 3], color_pack_bytes(255, 255, 255, 10 + i)) << i;
    }
    free_entity_icons();
}

TEST(IconAtlas, LoadFailuresSayWhatIsWrong) {
    velumo_test::TempDir dir;
    std::filesystem::create_directories(dir / "data");
    // The loader finds the atlas under the base path, so this points it at the temporary folder.
    velumo::set_base_path(dir.path().string() + "/");
    const std::string path = dir.path().string() + "/data/tarnwick-entity-icons.png";
    struct Case {
        int         w, h; // 0: no file; -1: not an image
        std::string message;
    };
    const Case cases[] = {
        {0, 0, "icon atlas not found at '" + path + "'"},
        {-1, 0, "icon atlas could not be loaded from '" + path + "'"},
        {1024, 1023, "icon atlas '" + path + "' is 1024x1023 pixels, expected 1024x1024"},
        {512, 512, "icon atlas '" + path + "' is 512x512 pixels, expected 1024x1024"},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left, so that each case meets only its own file, or none
        // when w is 0.
        std::filesystem::remove(path);
        if (c.w < 0) velumo_test::write_file(path, "not a png");
        if (c.w > 0) {
            velumo::PImage image(c.w, c.h);
            ASSERT_TRUE(velumo::saveImage(image, path));
        }
        // Begun after the image is saved, so the last error is one from the load.
        velumo_test::LogCapture log;
        EXPECT_FALSE(load_icon_atlas());
        ASSERT_FALSE(log.errors().empty());
        EXPECT_NE(log.errors().back().find(c.message), std::string::npos) << log.errors().back();
        // A failed load must not install the drawer.
        EXPECT_EQ(entity_icon_drawer, nullptr);
    }
    // The base path is global and would otherwise still name the temporary folder in later tests.
    velumo::set_base_path("");
}

TEST(IconAtlas, ShippedAtlasLoadsAndInstallsTheDrawer) {
    velumo::set_base_path(velumo_test::source_dir().string() + "/");
    velumo_test::LogCapture log;
    ASSERT_TRUE(load_icon_atlas());
    EXPECT_EQ(entity_icon_drawer, &draw_atlas_entity_icon);
    for (int i = 0; i < 16; ++i) EXPECT_NE(entity_icons[static_cast<size_t>(i)], nullptr);
    // the generator's cell holds a pictogram, the unused cell 2 is empty
    auto opaque = [](const velumo::PImage* cell) {
        int n = 0;
        // The top byte of a pixel is its alpha; a pixel counts when it is more than about half
        // opaque.
        for (int p = 0; p < 256 * 256; ++p) n += (cell->pixels[p] >> 24) > 128 ? 1 : 0;
        return n;
    };
    // A low bar, 500 of 65536 pixels: it tells a drawn cell from an empty one without fixing the
    // artwork.
    EXPECT_GT(opaque(entity_icons[4]), 500);
    EXPECT_EQ(opaque(entity_icons[2]), 0);
    // The drawer is a global too. It is taken out before the cells it draws from are freed, and
    // the failure test expects to find it null.
    entity_icon_drawer = nullptr;
    free_entity_icons();
    velumo::set_base_path("");
}
