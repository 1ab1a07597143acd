// Themes: colour strings, partial files keeping the built-in values, the load
// messages, and names that would leave the themes folder.
#include <gtest/gtest.h>

#include <string>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/view/Theme.h"
#include "velumo/core/Color.h"
#include "velumo/core/PathUtils.h"
#include "velumo/data/json/JSONObject.h"

using namespace tarnwick;
using velumo::color_pack_bytes;

namespace {

Theme built_in() {
    Theme t;
    init_default_theme(t);
    return t;
}

class ThemeFiles : public ::testing::Test {
protected:
    velumo_test::TempDir    dir;
    velumo_test::LogCapture log;

    void SetUp() override {
        std::filesystem::create_directories(dir / "data/themes");
        velumo::set_base_path(dir.path().string() + "/");
    }
    void TearDown() override { velumo::set_base_path(""); }
    void write_theme(const std::string& name, const std::string& json) {
        velumo_test::write_file(dir / ("data/themes/" + name + ".json"), json);
    }
};

} // namespace

TEST(Theme, BuiltInValues) {
    const Theme t = built_in();
    EXPECT_EQ(t.background, color_pack_bytes(51, 51, 51, 255));
    EXPECT_EQ(t.foreground, color_pack_bytes(255, 255, 255, 255));
    EXPECT_EQ(t.glyph, color_pack_bytes(50, 50, 50, 255));
    for (const auto disc : t.disc) EXPECT_EQ(disc, color_pack_bytes(255, 255, 255, 255));
}

TEST(Theme, ColourStrings) {
    struct Case {
        const char*         text;
        bool                valid;
        velumo::PackedColor colour;
    };
    const Case cases[] = {
        {"#102030", true, color_pack_bytes(16, 32, 48, 255)},
        {"#ff000080", true, color_pack_bytes(255, 0, 0, 128)},
        {"FF0000", true, color_pack_bytes(255, 0, 0, 255)},
        {"#fff", false, 0},
        {"##ff0000", false, 0},
        {"#gg0000", false, 0},
        {"", false, 0},
        {"#ff00008", false, 0},
    };
    for (const Case& c : cases) {
        velumo_test::LogCapture log;
        velumo::JSONObject      object;
        object.setString("glyph", c.text);
        velumo::PackedColor out = 7;
        read_theme_color(object, "glyph", out);
        if (c.valid) {
            EXPECT_EQ(out, c.colour) << c.text;
            EXPECT_TRUE(log.warnings().empty()) << c.text;
        } else {
            EXPECT_EQ(out, 7u) << c.text;
            ASSERT_EQ(log.warnings().size(), 1u) << c.text;
            EXPECT_NE(log.warnings()[0].find(std::string("theme: 'glyph' expects '#RRGGBB' or '#RRGGBBAA', got '") +
                                             c.text + "'. using default."),
                      std::string::npos);
        }
    }
}

TEST(Theme, MissingMemberIsSilentAndNonStringWarnsTwice) {
    velumo_test::LogCapture log;
    velumo::JSONObject      object;
    object.setInt("background", 3);
    Theme t = built_in();
    apply_theme_object(object, t);
    EXPECT_EQ(t.background, built_in().background);
    EXPECT_EQ(log.warnings().size(), 2u); // the JSON getter's, then the theme's with an empty text
    EXPECT_TRUE(log.contains("got ''. using default."));
}

TEST_F(ThemeFiles, OnlyTheNamedColoursChange) {
    write_theme("glyph-only", R"({"glyph": "#102030", "disc": {"generator": "#00ff00"}, "other": 1})");
    Theme t = built_in();
    ASSERT_TRUE(load_theme("glyph-only", t));
    EXPECT_EQ(t.glyph, color_pack_bytes(16, 32, 48, 255));
    EXPECT_EQ(t.background, color_pack_bytes(51, 51, 51, 255));
    EXPECT_EQ(t.disc[2], color_pack_bytes(0, 255, 0, 255));
    for (const int kind : {0, 1, 3, 4, 5}) EXPECT_EQ(t.disc[static_cast<size_t>(kind)], built_in().disc[0]);
    EXPECT_EQ(log.console().back().substr(log.console().back().find("theme:")), "theme: glyph-only");
}

TEST_F(ThemeFiles, FailuresKeepTheThemeWithTheirMessage) {
    write_theme("broken", "{ not json");
    write_theme("array", "[1, 2]");
    write_theme("bad-disc", R"({"disc": "red", "foreground": "#000000"})");
    const std::string themes = dir.path().string() + "/data/themes/";
    struct Case {
        std::string name;
        std::string message;
    };
    // a name from the command line, on one line and cut (its file's name too)
    const std::string long_name(3000, 't');
    const Case        cases[] = {
        {"nowhere", "theme 'nowhere' not found at '" + themes + "nowhere.json'. using default theme."},
        {"a\nb", "theme 'a\\x0Ab' not found at '" + themes + "a\\x0Ab.json'. using default theme."},
        {long_name, "theme '" + long_name.substr(0, 120) + "… ( 3000 bytes )' not found at '"},
        {"broken", "theme 'broken' could not be read from '" + themes + "broken.json'. using default theme."},
        {"array", "theme 'array' could not be read from '" + themes + "array.json'. using default theme."},
        {"../themes/bad-disc", "theme '../themes/bad-disc' is not a plain name"},
        {"sub/x", "theme 'sub/x' is not a plain name"},
        {"a\\b", "theme 'a\\b' is not a plain name"},
        {"..", "theme '..' is not a plain name"},
    };
    for (const Case& c : cases) {
        log.clear();
        Theme t = built_in();
        EXPECT_FALSE(load_theme(c.name, t)) << c.name;
        EXPECT_EQ(t.background, built_in().background);
        EXPECT_TRUE(log.contains(c.message)) << c.name;
    }
    log.clear();
    Theme t = built_in();
    EXPECT_TRUE(load_theme("bad-disc", t));
    EXPECT_EQ(t.foreground, color_pack_bytes(0, 0, 0, 255));
    EXPECT_EQ(t.disc, built_in().disc);
    EXPECT_TRUE(log.contains("'disc' not an object"));
}

TEST(Theme, ShippedThemesParseWithoutWarnings) {
    for (const char* name : {"midnight", "paper"}) {
        velumo_test::LogCapture log;
        velumo::set_base_path(velumo_test::source_dir().string() + "/");
        Theme t = built_in();
        EXPECT_TRUE(load_theme(name, t)) << name;
        EXPECT_TRUE(log.warnings().empty()) << name;
        EXPECT_NE(t.disc[2], built_in().disc[2]) << name;
        velumo::set_base_path("");
    }
}
