// PFont loading, size records and glyph atlases: the atlas of a small
// character set compared glyph by glyph with an independent FreeType face,
// the packing rules, pixel densities, and font sources that fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H

#include "FontTestSupport.h"
#include "support/LogCapture.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/FontData.h"
#include "velumo/graphics/GlyphAtlas.h"
#include "velumo/graphics/PFont.h"

using namespace velumo;
using namespace velumo_test;

namespace {

// Clearing the lowest set bit leaves 0 only for a power of two: 512 & 511 is 0, while 72 & 71 is
// 64. The test for value > 0 rejects 0, which would otherwise pass, and 1 counts as a power, which
// an atlas of height 1 relies on.
bool is_power_of_two(int value) { return value > 0 && (value & (value - 1)) == 0; }

// The string serves as a plain byte container here. Converting char to uint8_t works modulo 256,
// so bytes of 0x80 and above keep their bit pattern even where char is signed.
std::vector<uint8_t> file_bytes(const std::string& path) {
    const std::string content = read_file(path);
    return std::vector<uint8_t>(content.begin(), content.end());
}

} // namespace

TEST(FontAtlas, HoldsEveryGlyphOfTheCharacterSetAsFreeTypeRendersIt) {
    const std::string characters = "Hg.A1 ~";
    const float       size       = 24.0f;
    PFont             font(jetbrains_mono_path(), characters, size);
    // The argument is the pixel density. At density 1 the 24-unit font is rendered at 24 pixels,
    // the size the reference face is opened at; with any other density the two could not be
    // compared pixel by pixel.
    FontSize*         record = font.get_font_size(1);
    ASSERT_NE(record, nullptr);

    ReferenceFace reference(jetbrains_mono_path(), 24);
    ASSERT_NE(reference.face, nullptr);
    const FT_Size_Metrics& metrics = reference.face->size->metrics;
    // FreeType gives these metrics in 1/64 pixel, so >> 6 leaves whole pixels. The descender is
    // negative below the baseline and is negated before the shift: -352 becomes 352 and then 5,
    // while shifting first would round down to -6 and give 6.
    EXPECT_EQ(record->ascent, metrics.ascender >> 6);
    EXPECT_EQ(record->descent, (-metrics.descender) >> 6);
    EXPECT_GT(record->ascent, 0);
    EXPECT_GT(record->descent, 0);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(reference.face, FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    // FT_MulFix turns font units into 1/64 pixel through the 16.16 scale. Dividing by 64.0f keeps
    // the fraction, so cap_height is not cut to whole pixels as ascent and descent are.
    EXPECT_FLOAT_EQ(record->cap_height, FT_MulFix(os2->sCapHeight, metrics.y_scale) / 64.0f);
    EXPECT_GT(record->cap_height, 0.5f * record->ascent);

    EXPECT_TRUE(is_power_of_two(record->atlas_width));
    EXPECT_TRUE(is_power_of_two(record->atlas_height));
    ASSERT_EQ(record->atlas.size(), static_cast<size_t>(record->atlas_width) * record->atlas_height);
    // The seven characters are all different, so one record per character is expected here; a
    // repeated character would make this comparison fail.
    EXPECT_EQ(record->glyphs.size(), characters.size());

    for (char c : characters) {
        SCOPED_TRACE(std::string("character '") + c + "'");
        // Records are keyed by FreeType's glyph index, not by character code. Index 0 stands for a
        // missing glyph, so it is excluded before the lookup.
        const FT_UInt index = FT_Get_Char_Index(reference.face, static_cast<FT_ULong>(c));
        ASSERT_NE(index, 0u);
        // Each load overwrites the face's single glyph slot, so the bitmap reference taken below
        // holds only until the next pass of the loop.
        ASSERT_EQ(FT_Load_Glyph(reference.face, index, FT_LOAD_RENDER), 0);
        const FT_Bitmap& bitmap = reference.face->glyph->bitmap;
        auto             found  = record->glyphs.find(index);
        ASSERT_NE(found, record->glyphs.end());
        const GlyphInfo& glyph = found->second;
        EXPECT_EQ(glyph.width, bitmap.width);
        EXPECT_EQ(glyph.rows, bitmap.rows);
        EXPECT_EQ(glyph.left, reference.face->glyph->bitmap_left);
        EXPECT_EQ(glyph.top, reference.face->glyph->bitmap_top);
        // A space has a record but no pixels. It leaves the loop here because the checks below
        // demand a visible bitmap and some coverage.
        if (c == ' ') {
            EXPECT_EQ(glyph.width * glyph.rows, 0u);
            continue;
        }
        ASSERT_GT(glyph.width * glyph.rows, 0u);
        // These bounds are asserted, not merely expected, because the pixel loop indexes the atlas
        // with them and would read outside the vector if they failed.
        ASSERT_LE(glyph.x + static_cast<int>(glyph.width), record->atlas_width);
        ASSERT_LE(glyph.y + static_cast<int>(glyph.rows), record->atlas_height);
        int covered = 0;
        for (unsigned i = 0; i < bitmap.rows; ++i) {
            for (unsigned j = 0; j < bitmap.width; ++j) {
                // The two buffers have different row strides: FreeType's rows lie pitch bytes
                // apart, which may exceed the width, and the atlas rows lie atlas_width apart. For
                // a glyph at (12, 32) in a 512-wide atlas, its pixel (3, 1) is at 33 * 512 + 15.
                const uint8_t expected = bitmap.buffer[i * bitmap.pitch + j];
                const uint8_t atlas    = record->atlas[(glyph.y + i) * record->atlas_width + glyph.x + j];
                ASSERT_EQ(atlas, expected) << "pixel " << j << ", " << i;
                covered += expected > 0;
            }
        }
        // Two blank bitmaps would also compare equal, so at least one pixel must have coverage.
        EXPECT_GT(covered, 0);
    }

    // the texture copy: white, with the coverage in alpha
    PImage* image = font.get_atlas_image(1);
    ASSERT_EQ(image, record->atlas_image.get());
    EXPECT_TRUE(image->use_mipmaps);
    ASSERT_EQ(static_cast<int>(image->width), record->atlas_width);
    ASSERT_EQ(static_cast<int>(image->height), record->atlas_height);
    std::vector<uint8_t> rgba(record->atlas.size() * 4);
    record->copy_atlas_rgba(rgba.data());
    for (size_t i = 0; i < record->atlas.size(); ++i) {
        // The image packs alpha into the top byte, so coverage 0x80 becomes 0x80FFFFFF. The copy
        // in rgba is ordered by bytes instead, with red at 4 * i and alpha at 4 * i + 3.
        ASSERT_EQ(image->pixels[i], (static_cast<uint32_t>(record->atlas[i]) << 24) | 0x00FFFFFFu);
        ASSERT_EQ(rgba[4 * i + 3], record->atlas[i]);
        ASSERT_EQ(rgba[4 * i], 255);
    }
}

TEST(FontAtlas, GlyphsDoNotOverlapAndKeepTheirGap) {
    PFont     font(jetbrains_mono_path(), 40.0f);
    FontSize* record = font.get_font_size(1);
    ASSERT_NE(record, nullptr);
    std::vector<const GlyphInfo*> glyphs;
    // The pointers refer to values inside the record's map and stay valid because nothing changes
    // the map during the test.
    for (const auto& entry : record->glyphs) glyphs.push_back(&entry.second);
    // widened by the 2-pixel gap, no two glyph rectangles meet
    for (size_t a = 0; a < glyphs.size(); ++a) {
        for (size_t b = a + 1; b < glyphs.size(); ++b) {
            const GlyphInfo& p = *glyphs[a];
            const GlyphInfo& q = *glyphs[b];
            // A glyph without pixels has no area to bleed into a neighbour, so pairs containing
            // one are left out.
            if (p.width * p.rows == 0 || q.width * q.rows == 0) continue;
            // One separating side is enough. If p starts at x 0 and is 10 wide, q is clear of it
            // from x 12 onwards, since 0 + 10 + 2 <= 12; failing that, the other side or the
            // vertical distance may still separate them.
            const bool apart = p.x + static_cast<int>(p.width) + 2 <= q.x || q.x + static_cast<int>(q.width) + 2 <= p.x ||
                               p.y + static_cast<int>(p.rows) + 2 <= q.y || q.y + static_cast<int>(q.rows) + 2 <= p.y;
            ASSERT_TRUE(apart) << "glyphs at (" << p.x << ", " << p.y << ") and (" << q.x << ", " << q.y << ")";
        }
    }
}

TEST(FontAtlas, DefaultCharacterSetGivesOneRecordPerDistinctGlyph) {
    // This counts bytes, not characters: 93 single-byte characters followed by two dashes of three
    // UTF-8 bytes each.
    EXPECT_EQ(std::strlen(default_character_set), 99u);
    PFont     font(jetbrains_mono_path(), 16.0f);
    FontSize* record = font.get_font_size(1);
    ASSERT_NE(record, nullptr);
    ReferenceFace        reference(jetbrains_mono_path(), 16);
    // A set is used because several characters may map to the same glyph, and the font keeps one
    // record per glyph.
    std::set<FT_UInt>    indices;
    const std::string    set = default_character_set;
    // The loop stops before the last six bytes, at i = 92, because looking up the separate bytes
    // of the UTF-8 dashes would add wrong glyphs. The dashes are added by code point below.
    for (size_t i = 0; i + 6 < set.size(); ++i) indices.insert(FT_Get_Char_Index(reference.face, set[i]));
    indices.insert(FT_Get_Char_Index(reference.face, 0x2014));
    indices.insert(FT_Get_Char_Index(reference.face, 0x2013));
    EXPECT_EQ(record->glyphs.size(), indices.size());

    PFont repeated(jetbrains_mono_path(), "AAAAAAAA", 16.0f);
    ASSERT_NE(repeated.get_font_size(1), nullptr);
    EXPECT_EQ(repeated.get_font_size(1)->glyphs.size(), 1u);
}

TEST(FontAtlas, CharacterSetsWithoutVisibleGlyphsGiveA512By1Atlas) {
    struct Case {
        const char* characters;
        size_t      glyphs;
    };
    // No characters give no records, and four spaces give one, as repeats share a glyph. Neither
    // adds any height, yet the atlas keeps one row and so is not empty.
    for (const Case& c : {Case{"", 0}, Case{"    ", 1}}) {
        SCOPED_TRACE(std::string("characters '") + c.characters + "'");
        PFont     font(jetbrains_mono_path(), c.characters, 20.0f);
        FontSize* record = font.get_font_size(1);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->atlas_width, 512);
        EXPECT_EQ(record->atlas_height, 1);
        EXPECT_EQ(record->glyphs.size(), c.glyphs);
        for (const auto& entry : record->glyphs) EXPECT_EQ(entry.second.width * entry.second.rows, 0u);
    }
}

TEST(AtlasPacker, PacksRowsWithTwoPixelGapsAndWidensForWideGlyphs) {
    {
        AtlasPacker packer; // zero-size glyphs still take two pixels of their row
        int32_t     x = -1, y = -1;
        // Each empty glyph advances x by the gap alone, so 256 of them use exactly 2 * 256 = 512
        // pixels. The next one wraps to y = 2, which is a row height of 0 plus the gap.
        for (int i = 0; i < 256; ++i) {
            packer.place(0, 0, x, y);
            ASSERT_EQ(x, 2 * i);
            ASSERT_EQ(y, 0);
        }
        packer.place(0, 0, x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 2);
        EXPECT_EQ(packer.width(), 512);
        EXPECT_EQ(packer.height(), 2);
    }
    {
        AtlasPacker packer; // 510 pixels plus the gap still fit 512
        int32_t     x, y;
        packer.place(510, 30, x, y);
        EXPECT_EQ(packer.width(), 512);
        // The new row starts at 30 + 2 = 32 and ends at 32 + 40 = 72. The height is then rounded
        // to a power of two, with no gap counted under the last row.
        packer.place(10, 40, x, y); // starts a new row below the tallest glyph
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 32);
        EXPECT_EQ(packer.height(), 128); // 72 rounded up
    }
    {
        AtlasPacker packer;
        int32_t     x, y;
        // With its gap this glyph needs 513 pixels, so the width doubles to 1024. The current row
        // is kept, and the next glyph follows at x = 513 instead of wrapping.
        packer.place(511, 5, x, y);
        EXPECT_EQ(packer.width(), 1024);
        EXPECT_EQ(x, 0);
        packer.place(100, 5, x, y); // the widened row has room left
        EXPECT_EQ(x, 513);
        EXPECT_EQ(y, 0);
    }
    EXPECT_EQ(AtlasPacker().height(), 1);
}

TEST(FontAtlas, PixelDensityTwoDoublesTheAtlasResolution) {
    PFont     font(jetbrains_mono_path(), "H", 30.0f);
    FontSize* one = font.get_font_size(1);
    FontSize* two = font.get_font_size(2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Each density has its own record in font_data->sizes. Pointers to earlier records must
    // survive the addition of another, since the test goes on using one after two has been
    // created.
    EXPECT_NE(one, two);
    EXPECT_EQ(font.font_data->sizes.size(), 2u);
    EXPECT_EQ(font.get_font_size(1), one); // kept, not rebuilt
    ASSERT_EQ(one->glyphs.size(), 1u);
    const GlyphInfo& small = one->glyphs.begin()->second;
    const GlyphInfo& large = two->glyphs.begin()->second;
    // A bitmap covers whole pixels, so partly covered edges are rounded separately at each
    // density. Doubling the small size can therefore miss the large one by a pixel or two.
    EXPECT_NEAR(static_cast<float>(large.rows), 2.0f * small.rows, 2.0f);
    EXPECT_NEAR(static_cast<float>(large.width), 2.0f * small.width, 2.0f);
    EXPECT_NEAR(static_cast<float>(two->ascent), 2.0f * one->ascent, 1.0f);
    // in user units the metrics stay (up to the rounding of whole pixels)
    EXPECT_NEAR(font.get_ascent(2), font.get_ascent(1), 0.5f);
    EXPECT_NEAR(font.get_descent(2), font.get_descent(1), 0.5f);
    EXPECT_NEAR(font.get_cap_height(2), font.get_cap_height(1), 0.5f);
}

TEST(FontDensity, OverrideThenRequestThenCurrentGraphicsThenOne) {
    PFont font(jetbrains_mono_path(), "A", 12.0f);
    EXPECT_EQ(font.resolve_pixel_density(0), 1); // no g
    EXPECT_EQ(font.resolve_pixel_density(3), 3);
    {
        TestGraphics graphics(10, 10, false);
        g                        = &graphics;
        graphics.pixel_density   = 2;
        EXPECT_EQ(font.resolve_pixel_density(0), 2);
        // A density of 0 in the current graphics does not count as a value, so the resolution goes
        // on to the last resort, 1.
        graphics.pixel_density = 0;
        EXPECT_EQ(font.resolve_pixel_density(0), 1);
        // The global must be cleared before graphics goes out of scope, or it would dangle. The
        // checks in this block are EXPECTs, which continue after a failure, so this line is still
        // reached.
        g = nullptr;
    }
    font.set_pixel_density(4);
    EXPECT_EQ(font.resolve_pixel_density(3), 4);
    // A negative override is stored as 0, which means no override. The next resolution then falls
    // through to 1, since g is null again.
    font.set_pixel_density(-5);
    EXPECT_EQ(font.pixel_density, 0);
    EXPECT_EQ(font.resolve_pixel_density(0), 1);
}

TEST(FontLoading, BothSourcesLoadAndSetSizeAndLeading) {
    const std::vector<uint8_t> bytes = file_bytes(jetbrains_mono_path());
    ASSERT_FALSE(bytes.empty());
    PFont from_memory(bytes.data(), bytes.size(), 20.0f);
    PFont from_file(jetbrains_mono_path(), 20.0f);
    for (PFont* font : {&from_memory, &from_file}) {
        EXPECT_EQ(font->characters, default_character_set);
        EXPECT_FLOAT_EQ(font->text_size, 20.0f);
        // The leading follows from the size given to the constructor: 24 for a size of 20, a ratio
        // of 1.2.
        EXPECT_FLOAT_EQ(font->text_leading, 24.0f);
        EXPECT_EQ(font->text_align_x, LEFT);
        EXPECT_EQ(font->text_align_y, BASELINE);
        EXPECT_FALSE(font->pixel_snap);
        EXPECT_GT(font->get_ascent(1), 0.0f);
    }
    EXPECT_EQ(from_memory.get_font_size(1)->glyphs.size(), from_file.get_font_size(1)->glyphs.size());
}

TEST(FontLoading, BadSourcesLogOnceAndGiveAnEmptyFont) {
    TempDir                    dir;
    const std::vector<uint8_t> real = file_bytes(jetbrains_mono_path());
    // The head keeps the genuine start of a font and loses the rest, so it tests a different
    // failure from bytes that never resemble a font.
    const std::vector<uint8_t> head(real.begin(), real.begin() + 2000);
    const std::string          garbage_path   = (dir / "garbage.ttf").string();
    const std::string          truncated_path = (dir / "truncated.ttf").string();
    write_file(garbage_path, "this is not a font at all, only words");
    write_file(truncated_path, std::string(head.begin(), head.end()));
    const std::string missing_path = (dir / "missing.ttf").string();
    const uint8_t     garbage[]    = {1, 2, 3, 4, 5, 6, 7, 8};

    struct Case {
        const char*                 name;
        // Construction is deferred to a callable because the error is logged in the constructor. A
        // font built directly in the table would log before the loop's LogCapture exists.
        std::function<PFont*()>     make;
        std::string                 message;
    };
    const Case cases[] = {
        {"missing file", [&] { return new PFont(missing_path, 16.0f); },
         "PFont / file not found: '" + missing_path + "'"},
        {"folder", [&] { return new PFont(dir.path().string(), 16.0f); },
         "PFont / file not found: '" + dir.path().string() + "'"},
        {"garbage file", [&] { return new PFont(garbage_path, 16.0f); }, "PFont / FT_New_Face failed: " + garbage_path},
        {"truncated file", [&] { return new PFont(truncated_path, 16.0f); },
         "PFont / FT_New_Face failed: " + truncated_path},
        {"null bytes", [&] { return new PFont(nullptr, 10, 16.0f); }, "PFont / No font source provided"},
        {"no bytes", [&] { return new PFont(real.data(), 0, 16.0f); }, "PFont / No font source provided"},
        {"empty path", [&] { return new PFont(std::string(), "abc", 16.0f); }, "PFont / No font source provided"},
        {"garbage bytes", [&] { return new PFont(garbage, sizeof garbage, 16.0f); }, "PFont / FT_New_Memory_Face failed"},
        {"truncated bytes", [&] { return new PFont(head.data(), head.size(), 16.0f); },
         "PFont / FT_New_Memory_Face failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the font so that it captures the constructor's message, and created anew
        // for each case so that the count of one belongs to that case alone.
        LogCapture             log;
        std::unique_ptr<PFont> font(c.make());
        ASSERT_EQ(log.errors().size(), 1u);
        EXPECT_NE(log.errors()[0].find(c.message), std::string::npos) << log.errors()[0];
        // The data object exists even after a failed load. The queries below must then give null,
        // zero or nothing, so callers can use such a font without checking first.
        EXPECT_TRUE(font->font_data != nullptr);
        EXPECT_FLOAT_EQ(font->text_size, 1.0f);
        EXPECT_FLOAT_EQ(font->text_leading, 0.0f);
        EXPECT_EQ(font->get_font_size(1), nullptr);
        EXPECT_EQ(font->get_atlas_image(1), nullptr);
        EXPECT_EQ(font->get_ascent(1), 0.0f);
        EXPECT_EQ(font->get_descent(1), 0.0f);
        EXPECT_EQ(font->get_cap_height(1), 0.0f);
        EXPECT_EQ(font->get_text_width("abc", 1), 0.0f);
        TextContours contours;
        font->get_text_contours("abc", contours);
        EXPECT_TRUE(contours.empty());

        FontGraphics graphics;
        graphics.textFont(font.get());
        graphics.text("abc", 10, 20);
        // No shape was begun and no matrix left pushed, so text() with an empty font leaves the
        // graphics state as it was.
        EXPECT_EQ(graphics.begin_count, 0);
        EXPECT_TRUE(graphics.matrix_stack.empty());
        EXPECT_EQ(graphics.textWidth("abc"), 0.0f);
        EXPECT_EQ(log.errors().size(), 1u); // the queries add nothing to the log
    }
}

TEST(FontLoading, FontOfSizeZeroHasNoSizeRecord) {
    PFont font(jetbrains_mono_path(), 0.0f);
    // The font source is valid here; the size alone prevents a record. Both draw calls must then
    // return without drawing, including the one that has no graphics to draw on.
    EXPECT_EQ(font.get_font_size(1), nullptr);
    FontGraphics graphics;
    font.draw(&graphics, "abc", 0, 0, 0);
    font.draw(nullptr, "abc", 0, 0, 0);
    EXPECT_EQ(graphics.begin_count, 0);
}

namespace {

// Font files are big-endian, so bytes 00 01 00 00 read as 65536. Each byte is widened to uint32_t
// first, as a promoted int would overflow when 0x80 or more is shifted by 24. There is no bounds
// check: at + 3 must lie within the vector.
uint32_t read_u32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
uint16_t read_u16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }

// offset of a table in a TrueType file, 0 when it has none
size_t table_offset(const std::vector<uint8_t>& font, const char* tag) {
    // The table count is at byte 4 of the header. The directory starts at byte 12 with 16 bytes
    // per table: a four-byte tag, a checksum, the offset and the length. The third record is thus
    // at 44 and its offset field at 52.
    const uint16_t tables = read_u16(font, 4);
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * i;
        if (std::memcmp(&font[record], tag, 4) == 0) return read_u32(font, record + 8);
    }
    // 0 can mark a missing table because the file header occupies that position, so no table
    // starts there.
    return 0;
}

// the font with one glyph's contour count made impossible, so that
// FreeType refuses to load that glyph
std::vector<uint8_t> with_broken_glyph(std::vector<uint8_t> font, FT_UInt glyph) {
    // The font is taken by value, so the caller's bytes stay intact. An empty vector reports a
    // missing table, which the test checks before going on.
    const size_t head = table_offset(font, "head");
    const size_t loca = table_offset(font, "loca");
    const size_t glyf = table_offset(font, "glyf");
    if (head == 0 || loca == 0 || glyf == 0) return {};
    // This field of head selects the format of loca: nonzero means 32-bit byte offsets, zero means
    // 16-bit values holding half the offset. A short entry of 100 therefore points to byte 200 of
    // glyf.
    const bool   long_offsets = read_u16(font, head + 50) != 0;
    const size_t offset       = long_offsets ? read_u32(font, loca + 4 * glyph) : 2u * read_u16(font, loca + 2 * glyph);
    // A glyph begins with its contour count as a signed 16-bit number. 0x7FFF is the largest
    // positive value, 32767; a negative one would mark a composite glyph and take a different
    // path.
    font[glyf + offset]     = 0x7F;
    font[glyf + offset + 1] = 0xFF;
    return font;
}

} // namespace

TEST(FontAtlas, GlyphThatFreeTypeCannotLoadIsRecordedWithZeroSize) {
    ReferenceFace        reference(jetbrains_mono_path(), 30);
    const FT_UInt        a     = FT_Get_Char_Index(reference.face, 'A');
    const FT_UInt        b     = FT_Get_Char_Index(reference.face, 'B');
    std::vector<uint8_t> bytes = with_broken_glyph(file_bytes(jetbrains_mono_path()), a);
    ASSERT_FALSE(bytes.empty());
    {   // the damage is what FreeType refuses
        FT_Face face = nullptr;
        // The face must still open, so that the failure below belongs to the glyph and not to the
        // whole font. FreeType reads from the caller's memory, so bytes has to outlive the face.
        ASSERT_EQ(FT_New_Memory_Face(reference.library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
        FT_Set_Pixel_Sizes(face, 0, 30);
        EXPECT_NE(FT_Load_Glyph(face, a, FT_LOAD_RENDER), 0);
        FT_Done_Face(face);
    }
    PFont     font(bytes.data(), bytes.size(), "BA", 30.0f); // B first: its bitmap is in the slot
    FontSize* record = font.get_font_size(1);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->glyphs.count(a), 1u);
    // Without handling of the failed load, A could take over the size and pixels of B left in the
    // slot. Zero sizes and an empty bitmap show that it did not.
    EXPECT_EQ(record->glyphs.at(a).width, 0u);
    EXPECT_EQ(record->glyphs.at(a).rows, 0u);
    EXPECT_TRUE(record->glyphs.at(a).bitmap.empty());
    EXPECT_GT(record->glyphs.at(b).width * record->glyphs.at(b).rows, 0u);
    // it draws nothing but still takes its room
    EXPECT_FLOAT_EQ(font.get_text_width("AB", 1), font.get_text_width("BB", 1));
}

TEST(AtlasPacker, RefusesAGlyphThatWouldTakeTheAtlasBeyondItsLimit) {
    AtlasPacker packer(512);
    int32_t     x = -1, y = -1;
    EXPECT_FALSE(packer.place(511, 5, x, y)); // would widen the atlas to 1024
    EXPECT_FALSE(packer.place(10, 513, x, y));
    // Adding the gap to these values in 32 bits would wrap to 1 and seem to fit, so the limit
    // check must not overflow.
    EXPECT_FALSE(packer.place(0xFFFFFFFFu, 0xFFFFFFFFu, x, y));
    // A refused glyph leaves the output position untouched, still at its initial -1, and the
    // packer's own size unchanged.
    EXPECT_EQ(x, -1);
    EXPECT_EQ(packer.width(), 512);
    EXPECT_EQ(packer.height(), 1); // nothing placed
    ASSERT_TRUE(packer.place(500, 300, x, y));
    EXPECT_FALSE(packer.place(500, 211, x, y)); // the second row would end at 513
    // The second row starts at 300 + 2 = 302 and ends exactly at 512, which is allowed. That it
    // succeeds after the refusal shows that the failed attempt did not advance the packer.
    ASSERT_TRUE(packer.place(500, 210, x, y));
    EXPECT_EQ(y, 302);
    EXPECT_EQ(packer.height(), 512);
    // The row is used up to 500 + 2 = 502, and 8 more pixels with their gap reach exactly 512.
    // Having no rows, the glyph adds no height either.
    EXPECT_TRUE(packer.place(8, 0, x, y)); // room left in the last row
}

// At these sizes the glyphs of the character set used to need an atlas of
// gigabytes: the first query threw bad_alloc (10,000) or left the font
// without an atlas image (4,000). They are now rendered smaller into an
// atlas within the limit and magnified, while metrics and widths still come
// from the full size.
TEST(FontAtlas, LargeSizesFitTheAtlasLimitAndStillMeasureAtTheirFullSize) {
    struct Case {
        float size;
        int   density;
    };
    const std::string text = "Hello, World";
    // A font small enough to need no reduction serves as the yardstick for the widths and ascents
    // of the large ones.
    PFont             small(jetbrains_mono_path(), 100.0f);
    const float       small_width = small.get_text_width(text, 1);
    ASSERT_GT(small_width, 0.0f);
    // The last two cases reach the same 10000 and 4000 pixels as the first two, but through
    // density 2. This separates the pixel size, which governs the atlas, from the user units of
    // the measurements.
    for (const Case& c : {Case{10000, 1}, Case{4000, 1}, Case{5000, 2}, Case{2000, 2}}) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", density " << c.density);
        LogCapture  log;
        PFont       font(jetbrains_mono_path(), c.size);
        // Measuring comes first, so this query is what creates the record. The single warning
        // expected below also shows that get_font_size() reuses it, as a second build would warn
        // again.
        const float width = font.get_text_width(text, c.density);
        FontSize*   record = font.get_font_size(c.density);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(log.errors().empty()) << log.errors()[0];
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_NE(log.warnings()[0].find("magnified"), std::string::npos) << log.warnings()[0];

        EXPECT_LE(record->atlas_width, FONT_ATLAS_MAX_SIDE);
        EXPECT_LE(record->atlas_height, FONT_ATLAS_MAX_SIDE);
        ASSERT_NE(font.get_atlas_image(c.density), nullptr);
        EXPECT_EQ(static_cast<int>(font.get_atlas_image(c.density)->width), record->atlas_width);
        EXPECT_EQ(static_cast<int>(font.get_atlas_image(c.density)->height), record->atlas_height);
        EXPECT_GT(record->raster_scale, 1.0f);
        // the rows take the atlas's whole width, so the glyphs are not made
        // smaller than its area needs (rows of 512 pixels gave 234 here)
        const float raster_pixels = c.size * static_cast<float>(c.density) / record->raster_scale;
        EXPECT_GE(raster_pixels, 400.0f);
        EXPECT_EQ(record->atlas_width, FONT_ATLAS_MAX_SIDE);
        size_t drawn = 0;
        for (const auto& entry : record->glyphs) drawn += entry.second.width * entry.second.rows > 0 ? 1 : 0;
        EXPECT_EQ(drawn, record->glyphs.size() - 1) << "every glyph but the space has a bitmap";

        // widths: the advances of the full pixel size, and the size's multiple of a small font's
        const unsigned full = static_cast<unsigned>(c.size) * static_cast<unsigned>(c.density);
        ReferenceFace  reference(jetbrains_mono_path(), full);
        int            advances = 0;
        for (int advance : reference.shaped_advances(text)) advances += advance;
        // The reference advances are in pixels of the full size, so dividing by the density gives
        // user units. Advances taken from the reduced raster size would carry its rounding,
        // magnified.
        EXPECT_FLOAT_EQ(width, static_cast<float>(advances) / static_cast<float>(c.density));
        const float ratio = c.size / 100.0f;
        // The small font's advances may be rounded by up to a pixel per character, and scaling
        // magnifies that: 12 characters at a ratio of 100 allow a difference of 1200.
        EXPECT_NEAR(width, small_width * ratio, static_cast<float>(text.size()) * ratio);
        EXPECT_NEAR(font.get_ascent(c.density), small.get_ascent(1) * ratio, ratio);

        // the quad of H is magnified back to the glyph's full size
        std::vector<GlyphQuad> quads;
        font.layout_line(record, "H", quads);
        ASSERT_EQ(quads.size(), 1u);
        // FT_LOAD_DEFAULT loads the outline and its metrics without rendering, so no bitmap of
        // thousands of pixels is made just to measure H.
        ASSERT_EQ(FT_Load_Glyph(reference.face, FT_Get_Char_Index(reference.face, 'H'), FT_LOAD_DEFAULT), 0);
        const FT_Glyph_Metrics& h = reference.face->glyph->metrics;
        // Three pixels of the reduced raster, each magnified by raster_scale: at a scale of 10 the
        // edges may be off by 30 full-size pixels.
        const float tolerance = 3.0f * record->raster_scale;
        EXPECT_NEAR(quads[0].corners[2].x - quads[0].corners[0].x, h.width / 64.0f, tolerance);
        EXPECT_NEAR(quads[0].corners[2].y - quads[0].corners[0].y, h.height / 64.0f, tolerance);
        EXPECT_NEAR(quads[0].corners[0].x, h.horiBearingX / 64.0f, tolerance);
        // In the layout y grows downwards from the top of the line, while the bearing is measured
        // upwards from the baseline. The top of the glyph is therefore the ascent minus the
        // bearing.
        EXPECT_NEAR(quads[0].corners[0].y, record->ascent - h.horiBearingY / 64.0f, tolerance);
    }
}
