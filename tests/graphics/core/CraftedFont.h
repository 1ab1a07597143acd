#pragma once
// TrueType fonts built table by table for the font tests: the sfnt
// wrapper, the tables every font needs, character maps, simple and
// composite outlines and a glyph program that moves a point (so a hinted
// glyph draws apart from an unhinted one), and what a test compares of a
// glyph: its size, bearings and a hash of its coverage.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace velumo_test::crafted {

inline std::string u8(uint32_t v) { return std::string(1, static_cast<char>(v & 0xff)); }
inline std::string u16(uint32_t v) { return u8(v >> 8) + u8(v); }
inline std::string u32(uint32_t v) { return u16(v >> 16) + u16(v); }

// An sfnt of the given tables (tag, bytes), sorted by tag as FreeType wants.
inline std::string sfnt(std::vector<std::pair<std::string, std::string>> tables) {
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
inline std::vector<std::pair<std::string, std::string>> common_tables(uint32_t glyph_count = 2) {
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

// A format 4 character map of single characters, each its own segment.
inline std::string character_map(std::vector<std::pair<uint32_t, uint32_t>> mapping) {
    std::sort(mapping.begin(), mapping.end());
    mapping.emplace_back(0xffff, 0); // the closing segment, mapped to .notdef
    const auto  segments = static_cast<uint32_t>(mapping.size());
    uint32_t    power    = 1, selector = 0;
    while (power * 2 <= segments) {
        power *= 2;
        ++selector;
    }
    std::string ends, starts, deltas, ranges;
    for (const auto& [character, glyph] : mapping) {
        ends += u16(character);
        starts += u16(character);
        deltas += u16((glyph - character) & 0xffff);
        ranges += u16(0);
    }
    const std::string body = u16(2 * segments) + u16(2 * power) + u16(selector) + u16(2 * (segments - power)) + ends +
                             u16(0) + starts + deltas + ranges;
    const std::string format4 = u16(4) + u16(6 + static_cast<uint32_t>(body.size())) + u16(0) + body;
    return u16(0) + u16(1) + u16(3) + u16(1) + u32(12) + format4;
}

// The tables of a TrueType font of the given glyf entries from glyph 0 on,
// with long loca offsets, its maxp and character map given.
inline std::vector<std::pair<std::string, std::string>> outline_tables(const std::vector<std::string>& glyphs,
                                                                       const std::string& maxp,
                                                                       const std::string& cmap) {
    std::string glyf, loca = u32(0);
    for (const std::string& glyph : glyphs) {
        glyf += glyph;
        while (glyf.size() % 4 != 0) glyf += '\0';
        loca += u32(static_cast<uint32_t>(glyf.size()));
    }
    auto tables = common_tables(static_cast<uint32_t>(glyphs.size()));
    for (auto& [tag, bytes] : tables) {
        if (tag == "head") bytes.replace(50, 2, u16(1)); // long loca offsets
        if (tag == "maxp") bytes = maxp;
        if (tag == "cmap") bytes = cmap;
    }
    tables.emplace_back("loca", loca);
    tables.emplace_back("glyf", glyf);
    return tables;
}

// a composite outline glyph: the components' glyph ids, each placed at 0, 0
inline std::string composite_outline(const std::vector<uint32_t>& components) {
    std::string glyph = u16(0xffff) + u16(0) + u16(0) + u16(1000) + u16(1000); // -1 contours, then the box
    for (size_t i = 0; i < components.size(); ++i) {
        const uint32_t more = i + 1 < components.size() ? 0x20 : 0;   // MORE_COMPONENTS
        glyph += u16(more | 0x02) + u16(components[i]) + u8(0) + u8(0); // ARGS_ARE_XY_VALUES, two bytes
    }
    return glyph;
}

// a square of 500 units: one contour of four points on the curve, with
// the glyph program given
inline std::string square_outline(const std::string& instructions = "") {
    return u16(1) + u16(0) + u16(0) + u16(500) + u16(500) + u16(3) + u16(static_cast<uint32_t>(instructions.size())) +
           instructions + u8(1) + u8(1) + u8(1) + u8(1) + u16(0) + u16(500) + u16(0) + u16(0x10000 - 500) + u16(0) +
           u16(0) + u16(500) + u16(0);
}

// a glyph program that moves the first point two pixels up, so the hinted
// glyph draws apart from the unhinted: SVTCA[y], PUSHB[0] 0, MDAP[0] (FreeType
// lets a glyph shift only a point it has touched), PUSHB[1] 0 128, SHPIX
inline const std::string kLiftFirstPoint = std::string("\x00\xB0\x00\x2E\xB1\x00\x80\x38", 8);

inline std::vector<uint32_t> code_points(const std::string& utf8) {
    std::vector<uint32_t> points;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead   = static_cast<uint8_t>(utf8[i]);
        const int  length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        uint32_t   point  = length == 1 ? lead : lead & (0x7f >> length);
        for (int k = 1; k < length && i + k < utf8.size(); ++k) point = point << 6 | (utf8[i + k] & 0x3f);
        points.push_back(point);
        i += length;
    }
    return points;
}

// "none" for a glyph that draws nothing; else its size, bearings and a hash
// of its coverage
inline std::string glyph_summary(uint32_t width, uint32_t rows, int32_t left, int32_t top, const uint8_t* coverage) {
    if (width == 0 || rows == 0) return "none";
    uint64_t hash = 1469598103934665603u; // FNV-1a
    for (size_t i = 0; i < size_t{width} * rows; ++i) hash = (hash ^ coverage[i]) * 1099511628211u;
    std::ostringstream out;
    out << width << " x " << rows << " at (" << left << ", " << top << "), coverage " << std::hex << hash;
    return out.str();
}

// glyph_summary of the glyph a face's slot holds rendered: 8-bit coverage,
// or an embedded bitmap of one bit a pixel as 0 and 255
inline std::string slot_summary(const FT_GlyphSlotRec& slot) {
    std::vector<uint8_t> coverage;
    for (uint32_t y = 0; y < slot.bitmap.rows; ++y) {
        const uint8_t* row = slot.bitmap.buffer + static_cast<ptrdiff_t>(y) * slot.bitmap.pitch;
        for (uint32_t x = 0; x < slot.bitmap.width; ++x) {
            const bool mono = slot.bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
            coverage.push_back(mono ? ((row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0) : row[x]);
        }
    }
    return glyph_summary(slot.bitmap.width, slot.bitmap.rows, slot.bitmap_left, slot.bitmap_top, coverage.data());
}

inline std::string file_bytes(const std::string& path) {
    std::ifstream      in(path, std::ios::binary);
    std::ostringstream bytes; // whole, not a character at a time: fonts of megabytes are read
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace velumo_test::crafted
