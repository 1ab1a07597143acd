// A font's hinting has one budget across all its glyphs. Fonts of 1, 21
// and 96 letters each costing FreeType half a second of hinting, and a CFF
// font of 21 letters calling a tree of subroutines (CostlyHintingFonts.h),
// are used as a sketch uses a font, with the default character set, on every
// road; DejaVu Sans and JetBrains Mono beside them keep their hinting.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CostlyHintingFonts.h"
#include "CraftedFont.h"
#include "FontTestSupport.h"
#include "support/Base64.h"
#include "support/ChildMemory.h"
#include "support/LogCapture.h"
#include "support/MediaRoads.h"
#include "velumo/graphics/FontData.h"
#include "velumo/graphics/MediaLoading.h"
#include "velumo/graphics/PFont.h"

namespace {

using namespace velumo;
using namespace velumo_test::crafted;
using namespace velumo_test::costly_hinting;
using velumo_test::kRoads;
using velumo_test::Road;

constexpr int64_t kMemoryCap = int64_t{300} << 20;
constexpr int     kStrike    = 16; // the font size asked for, in pixels

struct HintingFont {
    const char* what;
    std::string bytes;
    std::string probe;  // UTF-8: the characters whose glyphs are compared
    bool        hinted; // they are drawn hinted; else unhinted, after one warning
};

enum class Use { text_width, text, text_box };
constexpr Use kUsesOfFont[] = {Use::text_width, Use::text, Use::text_box};

std::string use_name(Use use) {
    switch (use) {
        case Use::text_width: return "textWidth(A)";
        case Use::text: return "text(A)";
        default: return "text(A A, x, y, w, h)";
    }
}

struct Case {
    const HintingFont* font;
    Road               road;
    Use                use;
    std::string        name, path, uri;
};

// One piece: the font on its road with the default character set, used,
// then each probe character's glyph as the atlas holds it, and how many
// warnings told of its hinting.
std::string run_case(const Case& c) {
    velumo_test::LogCapture log;
    std::unique_ptr<PFont>  font;
    switch (c.road) {
        case Road::data_folder: font.reset(loadFont(c.name, kStrike)); break;
        case Road::file_url: font.reset(loadFont("file://" + c.path, kStrike)); break;
        case Road::data_uri: font.reset(loadFont(c.uri, kStrike)); break;
        case Road::file_path: font = std::make_unique<PFont>(c.path, kStrike); break;
        case Road::memory:
            font = std::make_unique<PFont>(reinterpret_cast<const uint8_t*>(c.font->bytes.data()), c.font->bytes.size(),
                                           kStrike);
            break;
    }
    if (font == nullptr) return "no font";
    {
        velumo_test::TestGraphics graphics(200, 200);
        graphics.textFont(font.get());
        graphics.textSize(kStrike);
        switch (c.use) {
            case Use::text_width: graphics.textWidth("A"); break;
            case Use::text: graphics.text("A", 10, 100); break;
            case Use::text_box: graphics.text("A A", 10, 10, 180, 180); break;
        }
    }
    FontSize* record = font->get_font_size(1);
    if (record == nullptr) return "no atlas";
    std::string report;
    for (const uint32_t point : code_points(c.font->probe)) {
        const auto glyph = record->glyphs.find(FT_Get_Char_Index(font->font_data->face, point));
        report += glyph == record->glyphs.end() ? "absent"
                                                : glyph_summary(glyph->second.width, glyph->second.rows, glyph->second.left,
                                                                glyph->second.top, glyph->second.bitmap.data());
        report += "; ";
    }
    // a font from bytes is named by its size, these fonts naming none
    const std::string name = c.road == Road::file_path ? "'" + c.path + "'"
                                                       : "a font of " + std::to_string(c.font->bytes.size()) + " bytes";
    int warnings = 0;
    for (const std::string& line : log.warnings()) {
        if (line.find("the hinting of") == std::string::npos) continue;
        ++warnings;
        if (line.find("the hinting of " + name + " ") == std::string::npos) report += "a warning not naming " + name + "; ";
    }
    return report + std::to_string(warnings) + " hinting warnings";
}

// each probe character as FreeType renders it alone, hinted or not
std::string expected_report(const HintingFont& font, const std::string& path) {
    velumo_test::ReferenceFace reference(path, kStrike);
    std::string                report;
    for (const uint32_t point : code_points(font.probe)) {
        const FT_Int32 flags = font.hinted ? FT_LOAD_RENDER : FT_LOAD_RENDER | FT_LOAD_NO_HINTING;
        if (reference.face == nullptr || FT_Load_Glyph(reference.face, FT_Get_Char_Index(reference.face, point), flags) != 0) {
            return "no reference";
        }
        report += slot_summary(*reference.face->glyph) + "; ";
    }
    return report + (font.hinted ? "0" : "1") + " hinting warnings";
}

using FontHintingCostTest = velumo_test::DataFolderTest;

// A face's hinting has one budget across all its glyphs: the fonts whose
// every letter costs half a second of hinting draw unhinted on every road,
// with one warning each naming the font, within the child's time limit
// (a hang guard: each piece needs a fraction of it, the benchmark says how
// much); the real fonts' glyphs stay hinted, as FreeType renders them alone.
TEST_F(FontHintingCostTest, AFontsHintingCostsLittleOnEveryRoad) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; // fonts-dejavu-core
    ASSERT_TRUE(std::filesystem::exists(dejavu)) << dejavu << " is missing: run scripts/install-deps";
    const std::vector<HintingFont> fonts = {
        {"1 letter of 64 hinted loads", call_tree_font(1), first_and_last(1), false},
        {"21 letters of 64 hinted loads", call_tree_font(21), first_and_last(21), false},
        {"96 letters of 64 hinted loads", call_tree_font(96), first_and_last(96), false},
        // its letters cost as much unhinted: the last one drawn is past the budget
        {"CFF, 21 letters calling a tree of subroutines", subroutine_tree_font(21, 13, 150), utf8(letters(21).back()), false},
        {"DejaVu Sans", file_bytes(dejavu), "Ag~", true},
        {"JetBrains Mono", file_bytes(velumo_test::jetbrains_mono_path()), "Ag~", true},
    };
    std::vector<Case> cases;
    for (size_t i = 0; i < fonts.size(); ++i) {
        const std::string name = "hinting-" + std::to_string(i) + ".ttf";
        const std::string path = (base_ / "data" / name).string();
        velumo_test::write_file(base_ / "data" / name, fonts[i].bytes);
        const std::string uri = "data:font/ttf;base64," + velumo_test::base64(fonts[i].bytes);
        for (Road road : kRoads) {
            for (Use use : kUsesOfFont) cases.push_back({&fonts[i], road, use, name, path, uri});
        }
    }
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(expected_report(*c.font, c.path));
    std::vector<std::function<std::string()>> pieces;
    for (const Case& c : cases) pieces.push_back([&c] { return run_case(c); });
    const std::vector<velumo_test::PieceMemory> runs = velumo_test::measure_in_child(pieces, kMemoryCap, 60.0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string where = std::string(cases[i].font->what) + " (" + std::to_string(cases[i].font->bytes.size()) +
                                  " bytes), " + velumo_test::road_name(cases[i].road, "loadFont", "PFont") + ", " +
                                  use_name(cases[i].use);
        if (!runs[i].completed) {
            ADD_FAILURE() << where << ": " << runs[i].ending;
            continue;
        }
        EXPECT_EQ(runs[i].report, expected[i]) << where;
        EXPECT_LT(runs[i].peak_growth, kMemoryCap) << where << ": " << (runs[i].peak_growth >> 20) << " MiB";
        std::printf("%s: %.2f s, %lld KiB\n", where.c_str(), runs[i].seconds,
                    static_cast<long long>(runs[i].peak_growth >> 10));
    }
}

} // namespace
