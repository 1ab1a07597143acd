// Colour fonts whose glyphs are PNG images (sbix and CBDT tables), which
// FreeType decodes itself, outside the image gate: a glyph declaring a huge
// size must cost no more than a small one on any road into a font. The
// fonts are built here, table by table: one glyph, 'A', in one strike of 16
// pixels, whose PNG declares the size of the case and holds the data of at
// most 8 rows of 1100 pixels (libpng checks checksums, so they are real).
// Each font is then used as a sketch would: its atlas alone, or a text with
// a combining mark after the bitmap glyph, which the shaper places by the
// base glyph's extents, through every path that shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
using velumo_test::base64;
using velumo_test::kRoads;
using velumo_test::Road;
using velumo_test::TestGraphics;

constexpr int64_t kMemoryCap = int64_t{100} << 20;
constexpr int     kStrike    = 16; // pixels per em of the one strike, and the font size asked for

std::string u8(uint32_t v) { return std::string(1, static_cast<char>(v & 0xff)); }
std::string u16(uint32_t v) { return u8(v >> 8) + u8(v); }
std::string u32(uint32_t v) { return u16(v >> 16) + u16(v); }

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

// An sfnt of the given tables (tag, bytes), sorted by tag as FreeType wants.
std::string sfnt(std::vector<std::pair<std::string, std::string>> tables) {
    std::sort(tables.begin(), tables.end());
    const auto  count  = static_cast<uint32_t>(tables.size());
    std::string header = u32(0x00010000) + u16(count) + u16(0) + u16(0) + u16(0);
    std::string body;
    uint32_t    offset = 12 + 16 * count;
    for (auto& [tag, bytes] : tables) {
        while (bytes.size() % 4 != 0) bytes += '\0';
        header += tag + u32(0) + u32(offset) + u32(static_cast<uint32_t>(bytes.size()));
        offset += static_cast<uint32_t>(bytes.size());
        body += bytes;
    }
    return header + body;
}

// head, hhea, maxp, hmtx and cmap of glyph_count glyphs (.notdef, 'A' as
// glyph 1, then unmapped ones), 1000 units per em.
std::vector<std::pair<std::string, std::string>> common_tables(uint32_t glyph_count = 2) {
    const std::string head = u32(0x00010000) + u32(0x00010000) + u32(0) + u32(0x5f0f3cf5) + u16(0) + u16(1000) +
                             std::string(16, '\0') + u16(0) + u16(0) + u16(1000) + u16(1000) + u16(0) + u16(8) +
                             u16(2) + u16(0) + u16(0);
    const std::string hhea = u32(0x00010000) + u16(800) + u16(0x10000 - 200) + u16(0) + u16(1000) + u16(0) + u16(0) +
                             u16(1000) + u16(1) + u16(0) + u16(0) + std::string(8, '\0') + u16(0) + u16(glyph_count);
    const std::string maxp = u32(0x00005000) + u16(glyph_count);
    std::string       hmtx;
    for (uint32_t i = 0; i < glyph_count; ++i) hmtx += u16(1000) + u16(0);
    // format 4: 'A' to glyph 1, and the closing segment
    const std::string format4 = u16(4) + u16(32) + u16(0) + u16(4) + u16(4) + u16(1) + u16(0) + u16(0x41) +
                                u16(0xffff) + u16(0) + u16(0x41) + u16(0xffff) + u16(1 - 0x41 + 0x10000) + u16(1) +
                                u16(0) + u16(0);
    const std::string cmap = u16(0) + u16(1) + u16(3) + u16(1) + u32(12) + format4;
    return {{"head", head}, {"hhea", hhea}, {"maxp", maxp}, {"hmtx", hmtx}, {"cmap", cmap}};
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

} // namespace
