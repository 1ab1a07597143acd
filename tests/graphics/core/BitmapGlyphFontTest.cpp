// Fonts whose glyphs cost FreeType far more than their bytes: colour fonts
// whose glyphs are PNG images (sbix and CBDT tables), which FreeType decodes
// itself, outside the image gate, and composite glyphs, bitmap or outline,
// made of other glyphs nested many levels deep. Such a glyph must cost no
// more than a small one on any road into a font. The fonts are built table
// by table, here and in CraftedFont.h: one glyph, 'A', in one strike of 16
// pixels, whose PNG declares the size of the case and holds the data of at
// most 8 rows of 1100 pixels (libpng checks checksums, so they are real);
// composites of one strike; TrueType outlines. Each font is then used as a sketch would: its
// atlas alone, or a text with a combining mark after the glyph, which the
// shaper places by the base glyph's extents, through every path that shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CraftedFont.h"
#include "FontTestSupport.h"
#include "RecordingRenderer.h"
#include "support/Base64.h"
#include "support/ChildMemory.h"
#include "support/LogCapture.h"
#include "support/MediaRoads.h"
#include "support/TestPaths.h"
#include "velumo/core/PathUtils.h"
#include "velumo/graphics/FontData.h"
#include "velumo/graphics/MediaLoading.h"
#include "velumo/graphics/PFont.h"

namespace {

using namespace velumo;
using namespace velumo_test::crafted;
using velumo_test::base64;
using velumo_test::kRoads;
using velumo_test::Road;
using velumo_test::TestGraphics;

constexpr int64_t kMemoryCap = int64_t{100} << 20;
constexpr int     kStrike    = 16; // pixels per em of the one strike, and the font size asked for

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}
uint32_t adler32(const std::string& bytes) {
    uint32_t a = 1, b = 0;
    for (const char c : bytes) {
        a = (a + static_cast<uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}
std::string png_chunk(const std::string& type, const std::string& data) {
    return u32(static_cast<uint32_t>(data.size())) + type + data + u32(crc32(type + data));
}
// An RGBA PNG declaring width x height, whose data is opaque white rows, at
// most 8 of at most 1100 pixels, in one stored deflate block.
std::string png(uint32_t width, uint32_t height) {
    std::string rows;
    for (uint32_t y = 0; y < std::min<uint32_t>(height, 8); ++y) {
        rows += std::string(1, '\0') + std::string(std::min<uint32_t>(width, 1100) * 4, '\xff');
    }
    const uint32_t    n    = static_cast<uint32_t>(rows.size());
    const std::string zlib = "\x78\x01\x01" + u8(n) + u8(n >> 8) + u8(~n) + u8(~n >> 8) + rows + u32(adler32(rows));
    return "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", u32(width) + u32(height) + u8(8) + u8(6) + std::string(3, '\0')) +
           png_chunk("IDAT", zlib) + png_chunk("IEND", "");
}

// Apple's sbix: one strike, 'A' a PNG glyph, .notdef empty.
std::string sbix_font(uint32_t width, uint32_t height) {
    const std::string glyph  = u16(0) + u16(0) + "png " + png(width, height);
    const uint32_t    start  = 4 + 4 * 3; // the strike's header and three offsets
    const std::string strike = u16(kStrike) + u16(72) + u32(start) + u32(start) + u32(start + glyph.size()) + glyph;
    auto tables = common_tables();
    tables.emplace_back("sbix", u16(1) + u16(1) + u32(1) + u32(12) + strike);
    return sfnt(tables);
}

// Google's CBLC/CBDT: one strike of glyph 1, image format 17 (small metrics
// of 8 x 8, then the PNG).
std::string cbdt_font(uint32_t width, uint32_t height) {
    const std::string image = u8(8) + u8(8) + u8(0) + u8(8) + u8(8) + u32(0) + png(width, height);
    std::string       data  = image;
    data.replace(5, 4, u32(static_cast<uint32_t>(image.size() - 9)));
    const std::string cbdt    = u32(0x00030000) + data;
    const std::string metrics = u8(16) + u8(0x100 - 4) + u8(16) + u8(0) + u8(0) + u8(0) + u8(0) + u8(0) + u8(16) +
                                u8(0x100 - 4) + u8(0) + u8(0);
    const uint32_t    array   = 8 + 48; // the header and one size record
    const std::string subtable = u16(1) + u16(17) + u32(4) + u32(0) + u32(static_cast<uint32_t>(data.size()));
    const std::string cblc    = u32(0x00030000) + u32(1) + u32(array) + u32(8 + static_cast<uint32_t>(subtable.size())) +
                             u32(1) + u32(0) + metrics + metrics + u16(1) + u16(1) + u8(kStrike) + u8(kStrike) +
                             u8(32) + u8(1) + u16(1) + u16(1) + u32(8) + subtable;
    auto tables = common_tables();
    tables.emplace_back("CBLC", cblc);
    tables.emplace_back("CBDT", cbdt);
    return sfnt(tables);
}

// An EBLC/EBDT font (CBLC/CBDT when colour) of one strike whose glyphs from
// 1 on are the given images (image format, data), each in an index subtable
// of its own (format 1).
std::string bitmap_strike_font(const std::vector<std::pair<uint32_t, std::string>>& images, bool colour) {
    const uint32_t version = colour ? 0x00030000 : 0x00020000;
    const auto     count   = static_cast<uint32_t>(images.size());
    std::string    data    = u32(version);
    std::string    array, subtables;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t glyph = i + 1;
        array += u16(glyph) + u16(glyph) + u32(8 * count + static_cast<uint32_t>(subtables.size()));
        subtables += u16(1) + u16(images[i].first) + u32(static_cast<uint32_t>(data.size())) + u32(0) +
                     u32(static_cast<uint32_t>(images[i].second.size()));
        data += images[i].second;
    }
    const std::string metrics = u8(16) + u8(0x100 - 4) + u8(16) + u8(0) + u8(0) + u8(0) + u8(0) + u8(0) + u8(16) +
                                u8(0x100 - 4) + u8(0) + u8(0);
    const std::string location = u32(version) + u32(1) + u32(8 + 48) +
                                 u32(static_cast<uint32_t>(array.size() + subtables.size())) + u32(count) + u32(0) +
                                 metrics + metrics + u16(1) + u16(count) + u8(kStrike) + u8(kStrike) +
                                 u8(colour ? 32 : 1) + u8(1) + array + subtables;
    auto tables = common_tables(count + 1);
    tables.emplace_back(colour ? "CBLC" : "EBLC", location);
    tables.emplace_back(colour ? "CBDT" : "EBDT", data);
    return sfnt(tables);
}

// image format 9: big metrics of a side x side glyph and its components
// (glyph, x, y), placed from its top-left corner
std::pair<uint32_t, std::string> composite(uint32_t side, const std::vector<std::array<uint32_t, 3>>& components) {
    std::string image = u8(side) + u8(side) + u8(0) + u8(side) + u8(side) + u8(0) + u8(0) + u8(side) +
                        u16(static_cast<uint32_t>(components.size()));
    for (const auto& [glyph, x, y] : components) image += u16(glyph) + u8(x) + u8(y);
    return {9, image};
}

// 'A' made of `fan_out` copies of glyph 2, which is made of as many of
// glyph 3, and so on `depth` levels down to a 1 x 1 pixel (a PNG in colour):
// fan_out to the power depth pixels for FreeType to load.
std::string composite_bomb(uint32_t fan_out, uint32_t depth, bool colour) {
    std::vector<std::pair<uint32_t, std::string>> images;
    for (uint32_t level = 1; level <= depth; ++level) {
        images.push_back(composite(8, std::vector<std::array<uint32_t, 3>>(fan_out, {level + 1, 0, 0})));
    }
    const std::string small = u8(1) + u8(1) + u8(0) + u8(1) + u8(1); // small metrics of 1 x 1
    const std::string pixel = png(1, 1);
    images.emplace_back(colour ? 17u : 1u, colour ? small + u32(static_cast<uint32_t>(pixel.size())) + pixel
                                                   : small + "\x80");
    return bitmap_strike_font(images, colour);
}

// 'A' of 8 x 8 made of glyph 2 twice on its diagonal, glyph 2 made of a
// 2 x 2 square (glyph 3) twice on its own: four squares on the diagonal.
std::string small_composite() {
    const std::string square = u8(2) + u8(2) + u8(0) + u8(2) + u8(2) + "\xc0\xc0";
    return bitmap_strike_font({composite(8, {{{2, 0, 0}}, {{2, 4, 4}}}), composite(4, {{{3, 0, 0}}, {{3, 2, 2}}}),
                               {1, square}},
                              false);
}

std::string road_name(Road road) { return velumo_test::road_name(road, "loadFont", "PFont"); }

struct Crafted {
    const char* what;
    std::string bytes;
    const char* glyph; // the size of 'A' in the atlas; 0 x 0 when it is not drawn
};

// What is done with the font once loaded, after its atlas is made.
enum class Use { atlas, text_width, text, text_box, outlines };
constexpr Use kUses[] = {Use::atlas, Use::text_width, Use::text, Use::text_box, Use::outlines};

// 'A', a combining acute accent and 'B': ordinary decomposed text
const char* const kMarked = "A\xCC\x81"
                            "B";

std::string use_name(Use use) {
    switch (use) {
        case Use::atlas: return "the atlas";
        case Use::text_width: return "textWidth(A + U+0301 + B)";
        case Use::text: return "text(A + U+0301 + B)";
        case Use::text_box: return "text(A + U+0301 + B, x, y, w, h)";
        default: return "outlines of A + U+0301 + B";
    }
}

void use_font(PFont& font, Use use) {
    TestGraphics graphics(200, 200);
    graphics.textFont(&font);
    graphics.textSize(kStrike);
    switch (use) {
        case Use::atlas: font.get_text_width("AAA", 1); break;
        case Use::text_width: graphics.textWidth(kMarked); break;
        case Use::text: graphics.text(kMarked, 10, 100); break;
        case Use::text_box: graphics.text((std::string(kMarked) + " " + kMarked).c_str(), 10, 10, 180, 180); break;
        case Use::outlines: {
            TextContours contours;
            font.get_text_contours(kMarked, contours);
            break;
        }
    }
}

struct Case {
    const Crafted* font;
    Road           road;
    Use            use;
    std::string    name, path, uri;
    bool           pixels = false; // the report shows the glyph's coverage too
};

// rows of the glyph's coverage, '#' where set, separated by '/'
std::string coverage_rows(const GlyphInfo& glyph) {
    std::string rows;
    for (uint32_t y = 0; y < glyph.rows && glyph.bitmap.size() == size_t{glyph.width} * glyph.rows; ++y) {
        rows += y == 0 ? " " : "/";
        for (uint32_t x = 0; x < glyph.width; ++x) rows += glyph.bitmap[y * glyph.width + x] != 0 ? '#' : '.';
    }
    return rows;
}

// "<glyph width> x <glyph rows>" of 'A' at the strike's size, or "no font".
std::string run_road(const Case& c) {
    std::unique_ptr<PFont> font;
    switch (c.road) {
        case Road::data_folder: font.reset(loadFont(c.name, "A", kStrike)); break;
        case Road::file_url: font.reset(loadFont("file://" + c.path, "A", kStrike)); break;
        case Road::data_uri: font.reset(loadFont(c.uri, "A", kStrike)); break;
        case Road::file_path: font = std::make_unique<PFont>(c.path, "A", kStrike); break;
        case Road::memory:
            font = std::make_unique<PFont>(reinterpret_cast<const uint8_t*>(c.font->bytes.data()),
                                           c.font->bytes.size(), "A", kStrike);
            break;
    }
    FontSize* record = font != nullptr ? font->get_font_size(1) : nullptr;
    if (record == nullptr) return "no font";
    const auto glyph = record->glyphs.find(1);
    if (glyph == record->glyphs.end()) return "no glyph";
    use_font(*font, c.use);
    return std::to_string(glyph->second.width) + " x " + std::to_string(glyph->second.rows) +
           (c.pixels ? coverage_rows(glyph->second) : "");
}

using BitmapGlyphFontTest = velumo_test::DataFolderTest;

TEST_F(BitmapGlyphFontTest, AGlyphDeclaringAHugeSizeCostsLittleOnEveryRoad) {
    const std::vector<Crafted> fonts = {
        {"sbix, a glyph of 8 x 8", sbix_font(8, 8), "8 x 8"},
        {"sbix, a glyph declaring 16000 x 16000", sbix_font(16000, 16000), "0 x 0"},
        {"sbix, a glyph of 1024 x 1", sbix_font(1024, 1), "1024 x 1"},
        {"sbix, a glyph of 1025 x 1", sbix_font(1025, 1), "0 x 0"},
        {"cbdt, a glyph of 8 x 8", cbdt_font(8, 8), "8 x 8"},
        // FreeType takes the size from the strike's own metrics, at most 255
        // a side, and leaves a PNG of another size undecoded: blank 8 x 8
        {"cbdt, a glyph declaring 16000 x 16000", cbdt_font(16000, 16000), "8 x 8"},
    };
    std::vector<Case> cases;
    for (size_t i = 0; i < fonts.size(); ++i) {
        const std::string name = "font-" + std::to_string(i) + ".ttf";
        velumo_test::write_file(base_ / "data" / name, fonts[i].bytes);
        const std::string uri = "data:font/ttf;base64," + base64(fonts[i].bytes);
        for (Road road : kRoads) {
            for (Use use : kUses) cases.push_back({&fonts[i], road, use, name, (base_ / "data" / name).string(), uri});
        }
    }
    std::vector<std::function<std::string()>> pieces;
    for (const Case& c : cases) pieces.push_back([&c] { return run_road(c); });
    const std::vector<velumo_test::PieceMemory> runs = velumo_test::measure_in_child(pieces, kMemoryCap, 30.0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string where =
            std::string(cases[i].font->what) + ", " + road_name(cases[i].road) + ", " + use_name(cases[i].use);
        if (!runs[i].completed) {
            ADD_FAILURE() << where << ": " << runs[i].ending;
            continue;
        }
        EXPECT_EQ(runs[i].report, cases[i].font->glyph) << where;
        EXPECT_LT(runs[i].peak_growth, kMemoryCap) << where << ": " << (runs[i].peak_growth >> 20) << " MiB";
        std::printf("%s: %s, %lld KiB\n", where.c_str(), runs[i].report.c_str(),
                    static_cast<long long>(runs[i].peak_growth >> 10));
    }
}

// A composite bitmap glyph (EBDT/CBDT image formats 8 and 9) is made of
// other glyphs' bitmaps, and those of others in turn: FreeType loads every
// use of a component, however many times it is shared. A font of a kilobyte
// must not make it load 2 to the power 40 of them, on any road; an ordinary
// composite glyph still draws.
TEST_F(BitmapGlyphFontTest, ACompositeBitmapGlyphCostsLittleOnEveryRoad) {
    const std::string diagonal = "8 x 8 ##....../##....../..##..../..##..../....##../....##../......##/......##";
    const std::vector<Crafted> fonts = {
        {"ebdt, composite of depth 2 and fan-out 2", small_composite(), diagonal.c_str()},
        {"ebdt, composite of depth 40 and fan-out 2", composite_bomb(2, 40, false), "0 x 0"},
        {"ebdt, composite of depth 3 and fan-out 1000", composite_bomb(1000, 3, false), "0 x 0"},
        {"cbdt, composite of depth 40 and fan-out 2", composite_bomb(2, 40, true), "0 x 0"},
        {"cbdt, composite of depth 3 and fan-out 1000", composite_bomb(1000, 3, true), "0 x 0"},
    };
    std::vector<Case> cases;
    for (size_t i = 0; i < fonts.size(); ++i) {
        const std::string name = "composite-" + std::to_string(i) + ".ttf";
        velumo_test::write_file(base_ / "data" / name, fonts[i].bytes);
        const std::string uri = "data:font/ttf;base64," + base64(fonts[i].bytes);
        // the atlas is made on every road before any use, and nothing else
        // reads bitmaps: one use that draws is enough
        for (Road road : kRoads) cases.push_back({&fonts[i], road, Use::text, name, (base_ / "data" / name).string(), uri, true});
    }
    std::vector<std::function<std::string()>> pieces;
    for (const Case& c : cases) pieces.push_back([&c] { return run_road(c); });
    const std::vector<velumo_test::PieceMemory> runs = velumo_test::measure_in_child(pieces, kMemoryCap, 30.0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string where = std::string(cases[i].font->what) + ", " + road_name(cases[i].road);
        if (!runs[i].completed) {
            ADD_FAILURE() << where << ": " << runs[i].ending;
            continue;
        }
        EXPECT_EQ(runs[i].report, cases[i].font->glyph) << where;
        std::printf("%s: %s, %.2f s\n", where.c_str(), runs[i].report.c_str(), runs[i].seconds);
    }
}

// ---- TrueType outlines ----------------------------------------------------------

// A TrueType font of the given glyf entries from glyph 0 on, with long loca
// offsets: 'A' and 'H' (which the cap height is measured on when OS/2 lacks
// it) map to glyph 1, 'B' to the last glyph.
// `instructions`: the longest glyph program, in bytes.
std::string outline_font(const std::vector<std::string>& glyphs, uint32_t depth, uint32_t fan_out,
                         uint32_t instructions = 0) {
    const auto count = static_cast<uint32_t>(glyphs.size());
    // version 1.0: points, contours, composite points and contours, zones,
    // twilight points, storage, function and instruction definitions, stack,
    // instructions, then the components per glyph and the nesting depth
    const std::string maxp = u32(0x00010000) + u16(count) + u16(4) + u16(1) + u16(4) + u16(1) + u16(2) +
                             std::string(10, '\0') + u16(instructions) + u16(fan_out) + u16(depth);
    return sfnt(outline_tables(glyphs, maxp, character_map({{'A', 1}, {'B', count - 1}, {'H', 1}})));
}

// 'A' made of `fan_out` references to glyph 2, which is made of as many to
// glyph 3, and so on `depth` levels down to an empty glyph (or a square):
// fan_out to the power depth glyph loads for FreeType, which counts none of
// them; 'B' a square.
std::string outline_composite_bomb(uint32_t fan_out, uint32_t depth, bool square_below = false) {
    std::vector<std::string> glyphs{""};
    for (uint32_t level = 1; level <= depth; ++level) {
        glyphs.push_back(composite_outline(std::vector<uint32_t>(fan_out, level + 1)));
    }
    glyphs.push_back(square_below ? square_outline() : "");
    glyphs.push_back(square_outline());
    return outline_font(glyphs, depth, fan_out);
}

// as outline_composite_bomb, down to a square with a glyph program: a
// hinted load runs it once for each of the fan_out to the power depth uses
std::string hinted_composite(uint32_t fan_out, uint32_t depth) {
    std::vector<std::string> glyphs{""};
    for (uint32_t level = 1; level <= depth; ++level) {
        glyphs.push_back(composite_outline(std::vector<uint32_t>(fan_out, level + 1)));
    }
    glyphs.push_back(square_outline(kLiftFirstPoint));
    glyphs.push_back(square_outline());
    return outline_font(glyphs, depth, fan_out, static_cast<uint32_t>(kLiftFirstPoint.size()));
}

// 'A' made of glyph 2, which is made of 'A'
std::string outline_composite_cycle() {
    return outline_font({"", composite_outline({2}), composite_outline({1}), square_outline()}, 2, 1);
}

// one font of the outline table: crafted bytes, or a real font's file
struct OutlineFont {
    const char* what;
    std::string bytes;
    std::string probe;        // UTF-8: the characters whose glyphs are compared
    std::string not_drawn;    // UTF-8: those of them that must draw nothing
    std::string unhinted;     // UTF-8: those of them drawn without hinting
};

enum class OutlineUse { text_width, text, text_box, outlines, default_set };
constexpr OutlineUse kOutlineUses[] = {OutlineUse::text_width, OutlineUse::text, OutlineUse::text_box,
                                       OutlineUse::outlines, OutlineUse::default_set};

std::string outline_use_name(OutlineUse use) {
    switch (use) {
        case OutlineUse::text_width: return "textWidth";
        case OutlineUse::text: return "text";
        case OutlineUse::text_box: return "a text box";
        case OutlineUse::outlines: return "glyph outlines";
        default: return "text(B) with the default character set";
    }
}

// the probe characters that the character set of the use holds: the
// default set has ASCII only
std::string probed(const OutlineFont& font, OutlineUse use) {
    if (use != OutlineUse::default_set) return font.probe;
    std::string ascii;
    for (const char c : font.probe) {
        if (static_cast<uint8_t>(c) < 0x80) ascii += c;
    }
    return ascii;
}

// One piece: the font on its road, used, then each probe character's glyph
// as the atlas holds it.
std::string run_outline_road(const OutlineFont& font, Road road, OutlineUse use, const std::string& name,
                             const std::string& path, const std::string& uri) {
    const bool  default_set = use == OutlineUse::default_set;
    const auto* bytes       = reinterpret_cast<const uint8_t*>(font.bytes.data());
    std::unique_ptr<PFont> loaded;
    switch (road) {
        case Road::data_folder:
            loaded.reset(default_set ? loadFont(name, kStrike) : loadFont(name, font.probe, kStrike));
            break;
        case Road::file_url:
            loaded.reset(default_set ? loadFont("file://" + path, kStrike) : loadFont("file://" + path, font.probe, kStrike));
            break;
        case Road::data_uri: loaded.reset(default_set ? loadFont(uri, kStrike) : loadFont(uri, font.probe, kStrike)); break;
        case Road::file_path:
            loaded = default_set ? std::make_unique<PFont>(path, kStrike) : std::make_unique<PFont>(path, font.probe, kStrike);
            break;
        case Road::memory:
            loaded = default_set ? std::make_unique<PFont>(bytes, font.bytes.size(), kStrike)
                                 : std::make_unique<PFont>(bytes, font.bytes.size(), font.probe, kStrike);
            break;
    }
    FontSize* record = loaded != nullptr ? loaded->get_font_size(1) : nullptr;
    if (record == nullptr) return "no font";
    {
        TestGraphics graphics(200, 200);
        graphics.textFont(loaded.get());
        graphics.textSize(kStrike);
        const std::string marked = font.probe + "A\xCC\x81"; // and a combining mark after 'A'
        switch (use) {
            case OutlineUse::text_width: graphics.textWidth(marked); break;
            case OutlineUse::text: graphics.text(marked, 10, 100); break;
            case OutlineUse::text_box: graphics.text((marked + " " + marked).c_str(), 10, 10, 180, 180); break;
            case OutlineUse::outlines: {
                TextContours contours;
                loaded->get_text_contours(marked, contours);
                break;
            }
            case OutlineUse::default_set: graphics.text("B", 10, 100); break;
        }
    }
    std::string report;
    for (const uint32_t point : code_points(probed(font, use))) {
        const auto glyph = record->glyphs.find(FT_Get_Char_Index(loaded->font_data->face, point));
        report += glyph == record->glyphs.end() ? "absent"
                                                : glyph_summary(glyph->second.width, glyph->second.rows, glyph->second.left,
                                                                glyph->second.top, glyph->second.bitmap.data());
        report += "; ";
    }
    return report;
}

// What the atlas must hold: each probe glyph as FreeType renders it alone,
// or "none" for those that must draw nothing. FreeType's auto-hinter, which
// hints a font without hinting programs, loads reference letters whole
// whatever glyph is asked for: a font with a glyph that draws nothing is
// hinted without it.
std::string expected_outline_report(const OutlineFont& font, OutlineUse use, const std::string& path) {
    const FT_Int32 flags = font.not_drawn.empty() ? FT_LOAD_RENDER : FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    velumo_test::ReferenceFace  reference(path, kStrike);
    const std::vector<uint32_t> hidden = code_points(font.not_drawn);
    const std::vector<uint32_t> loose  = code_points(font.unhinted);
    std::string                 report;
    for (const uint32_t point : code_points(probed(font, use))) {
        if (std::find(hidden.begin(), hidden.end(), point) != hidden.end()) {
            report += "none; ";
            continue;
        }
        const bool unhinted = std::find(loose.begin(), loose.end(), point) != loose.end();
        if (reference.face == nullptr ||
            FT_Load_Glyph(reference.face, FT_Get_Char_Index(reference.face, point),
                          unhinted ? flags | FT_LOAD_NO_HINTING : flags) != 0) {
            return "no reference";
        }
        report += slot_summary(*reference.face->glyph) + "; ";
    }
    return report;
}

// A composite outline glyph (glyf) is made of other glyphs' outlines, and
// those of others in turn: FreeType loads every use of a component, at any
// depth. A font of a kilobyte must not make it load 2 to the power 40 of
// them on any road, through any reader of outlines (the atlas, the cap
// height, the shaper placing a mark, glyph outlines, FreeType's auto-hinter
// hinting 'B'); composite glyphs of a few loads, and those of real fonts,
// nested up to four levels in DejaVu Sans, draw as FreeType renders them
// alone. A hinted load runs a glyph's program for every use of it: a glyph
// of more than a few dozen loads is drawn unhinted.
TEST_F(BitmapGlyphFontTest, ACompositeOutlineGlyphCostsLittleOnEveryRoadAndUse) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; // fonts-dejavu-core
    ASSERT_TRUE(std::filesystem::exists(dejavu)) << dejavu << " is missing: run scripts/install-deps";
    const std::vector<OutlineFont> fonts = {
        {"glyf, composite of depth 20 and fan-out 2", outline_composite_bomb(2, 20), "AB", "A", ""},
        {"glyf, composite of depth 24 and fan-out 2", outline_composite_bomb(2, 24), "AB", "A", ""},
        {"glyf, composite of depth 40 and fan-out 2", outline_composite_bomb(2, 40), "AB", "A", ""},
        {"glyf, composite of depth 6 and fan-out 16", outline_composite_bomb(16, 6), "AB", "A", ""},
        {"glyf, a chain of 20000 composites", outline_composite_bomb(1, 20000), "AB", "A", ""},
        {"glyf, a cycle of two composites", outline_composite_cycle(), "AB", "A", ""},
        {"glyf, composite of depth 3 and fan-out 2 over a square", outline_composite_bomb(2, 3, true), "AB", "", ""},
        {"glyf, hinted composite of depth 5 and fan-out 2 (63 loads)", hinted_composite(2, 5), "AB", "", ""},
        {"glyf, hinted composite of depth 6 and fan-out 2 (127 loads)", hinted_composite(2, 6), "AB", "", "A"},
        {"glyf, hinted composite of depth 8 and fan-out 2 (511 loads)", hinted_composite(2, 8), "AB", "", "A"},
        // accented letters, Greek with two to four levels of accents, Cyrillic
        {"DejaVu Sans", file_bytes(dejavu),
         "A\xC3\x81\xC3\xA9\xC3\xB1\xC7\xBA\xE1\xBA\xA4\xE1\xBB\x87\xD0\x99\xE1\xBC\x82\xE1\xBE\x82\xE1\xBE\x8A", "", ""},
        {"JetBrains Mono", file_bytes(velumo_test::jetbrains_mono_path()),
         "A\xC3\x81\xC3\xA9\xC3\xB1\xC3\x85\xC3\xBC\xE1\xBA\xA4\xE1\xBB\x87\xD0\x99", "", ""},
    };
    struct OutlineCase {
        const OutlineFont* font;
        Road               road;
        OutlineUse         use;
        std::string        name, path, uri;
    };
    // each case from contents of its own (the font's bytes and a tail no
    // reader looks at): what a font's glyph loads may cost is one budget
    // for its contents, and the cases measure each road's own
    std::vector<OutlineFont> contents;
    contents.reserve(fonts.size() * std::size(kRoads) * std::size(kOutlineUses));
    std::vector<OutlineCase> cases;
    for (const OutlineFont& font : fonts) {
        for (Road road : kRoads) {
            for (OutlineUse use : kOutlineUses) {
                contents.push_back(font);
                contents.back().bytes += "case " + std::to_string(cases.size());
                const std::string name = "outline-" + std::to_string(cases.size()) + ".ttf";
                const std::string path = (base_ / "data" / name).string();
                velumo_test::write_file(base_ / "data" / name, contents.back().bytes);
                const std::string uri = "data:font/ttf;base64," + base64(contents.back().bytes);
                cases.push_back({&contents.back(), road, use, name, path, uri});
            }
        }
    }
    std::vector<std::string> expected;
    for (const OutlineCase& c : cases) expected.push_back(expected_outline_report(*c.font, c.use, c.path));
    std::vector<std::function<std::string()>> pieces;
    for (const OutlineCase& c : cases) {
        pieces.push_back([&c] { return run_outline_road(*c.font, c.road, c.use, c.name, c.path, c.uri); });
    }
    const std::vector<velumo_test::PieceMemory> runs = velumo_test::measure_in_child(pieces, kMemoryCap, 30.0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string where =
            std::string(cases[i].font->what) + ", " + road_name(cases[i].road) + ", " + outline_use_name(cases[i].use);
        if (!runs[i].completed) {
            ADD_FAILURE() << where << ": " << runs[i].ending;
            continue;
        }
        EXPECT_EQ(runs[i].report, expected[i]) << where;
        EXPECT_LT(runs[i].peak_growth, kMemoryCap) << where << ": " << (runs[i].peak_growth >> 20) << " MiB";
        std::printf("%s: %s%.2f s, %lld KiB\n", where.c_str(), runs[i].report.c_str(), runs[i].seconds,
                    static_cast<long long>(runs[i].peak_growth >> 10));
    }
}

} // namespace
