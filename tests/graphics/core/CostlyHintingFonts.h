#pragma once
// Fonts whose hinting costs far more than their bytes, for the font tests
// and benchmarks. TrueType: each letter a composite of 63 uses of one square
// (64 outline loads, as many as OutlineGlyphCost lets a glyph hint), whose
// program lifts its first point, so hinted and unhinted glyphs draw apart,
// and then calls the top of a binary tree of 20 levels of functions from
// the font program: FreeType stops the run at its limit of a million
// instructions, once for each of the 63 uses. TrueType too: a glyph of
// thousands of points (a few hundred bytes) whose program interpolates them
// in a tree of function calls, alone or used by a composite. CFF: each
// letter a square whose charstring calls the top of a binary tree of
// global subroutines. And a TrueType font without hinting programs whose
// glyphs take long to read, which FreeType must do before its auto-hinter
// may hint it.
// Letters are the default character set's characters but the space, 'A' first.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CraftedFont.h"

namespace velumo_test::costly_hinting {

using namespace velumo_test::crafted;

// the default character set's characters but the space, 'A' first
inline std::vector<uint32_t> letters(size_t count) {
    std::vector<uint32_t> points{'A'};
    for (uint32_t c = 0x21; c < 0x7f; ++c) {
        if (c != 'A') points.push_back(c);
    }
    points.push_back(0x2013);
    points.push_back(0x2014);
    points.resize(count);
    return points;
}

inline std::string utf8(uint32_t point) {
    if (point < 0x80) return u8(point);
    return u8(0xe0 | point >> 12) + u8(0x80 | (point >> 6 & 0x3f)) + u8(0x80 | (point & 0x3f));
}

// the first and the last letter of a font of `count` letters
inline std::string first_and_last(size_t count) { return utf8(letters(count).front()) + utf8(letters(count).back()); }

// TrueType instructions: PUSHB[0], CALL, FDEF, ENDF
inline const std::string kPush = "\xB0", kCall = "\x2B", kDefine = "\x2C", kEnd = "\x2D";
inline constexpr uint32_t kTreeLevels = 20;
inline constexpr uint32_t kUses       = 63;

// `count` letters, each a composite of kUses uses of glyph 1, a square whose
// program lifts its first point and calls function 0; function n < 20 calls
// function n + 1 twice, function 20 returns
inline std::string call_tree_font(size_t count) {
    std::string font_program;
    for (uint32_t level = 0; level < kTreeLevels; ++level) {
        font_program += kPush + u8(level) + kDefine + kPush + u8(level + 1) + kCall + kPush + u8(level + 1) + kCall + kEnd;
    }
    font_program += kPush + u8(kTreeLevels) + kDefine + kEnd;
    const std::string program = kLiftFirstPoint + kPush + u8(0) + kCall;

    std::vector<std::string> glyphs{"", square_outline(program)};
    for (size_t i = 0; i < count; ++i) glyphs.push_back(composite_outline(std::vector<uint32_t>(kUses, 1)));
    const auto glyph_count = static_cast<uint32_t>(glyphs.size());
    // version 1.0: points, contours, composite points and contours, zones,
    // twilight points, storage, function and instruction definitions, stack,
    // instructions, then the components per glyph and the nesting depth
    const std::string maxp = u32(0x00010000) + u16(glyph_count) + u16(4) + u16(1) + u16(4 * kUses) + u16(kUses) +
                             u16(2) + u16(0) + u16(0) + u16(kTreeLevels + 1) + u16(0) + u16(16) +
                             u16(static_cast<uint32_t>(program.size())) + u16(kUses) + u16(1);
    std::vector<std::pair<uint32_t, uint32_t>> mapping;
    const std::vector<uint32_t>                points = letters(count);
    for (size_t i = 0; i < points.size(); ++i) mapping.emplace_back(points[i], static_cast<uint32_t>(i + 2));
    auto tables = outline_tables(glyphs, maxp, character_map(mapping));
    tables.emplace_back("fpgm", font_program);
    return sfnt(tables);
}

// TrueType instructions: INSTCTRL, IUP[y]
inline const std::string kInstructionControl = "\x8E", kInterpolateY = "\x30";

// A contour of `points` points (a square, the rest on its last corner, so a
// few hundred bytes hold them) with the glyph program given.
inline std::string many_point_outline(uint32_t points, const std::string& program) {
    // flags: on the curve (1), x the same (0x10), y the same (0x20), a word
    // for the other; repeated (8) by the next byte's count
    std::string flags = u8(0x31) + u8(0x11) + u8(0x21) + u8(0x11);
    for (uint32_t left = points - 4; left > 0;) {
        const uint32_t run = std::min<uint32_t>(left, 256);
        flags += run == 1 ? u8(0x31) : u8(0x39) + u8(run - 1);
        left -= run;
    }
    return u16(1) + u16(0) + u16(0) + u16(500) + u16(500) + u16(points - 1) +
           u16(static_cast<uint32_t>(program.size())) + program + flags + u16(500) + u16(500) + u16(0x10000 - 500);
}

// One letter, 'A': a glyph of `points` points whose program turns
// FreeType's backward compatibility off (so IUP runs in full however often
// it is asked), lifts its first point and calls the top of a binary tree of
// `levels` levels of functions whose leaves interpolate the glyph's
// untouched points: one run, cut at a million instructions, asks for a
// sixth of a million interpolations of every point. With `uses`, 'A' is a
// composite of that many uses of such a glyph, each use a run of its own,
// and a last run of the composite's own program over all their points;
// with `b_uses` too, 'B' is such a composite of that many uses.
inline std::string interpolation_tree_font(uint32_t points, uint32_t levels, uint32_t uses = 0,
                                           uint32_t b_uses = 0) {
    std::string font_program;
    for (uint32_t level = 0; level < levels; ++level) {
        font_program += kPush + u8(level) + kDefine + kPush + u8(level + 1) + kCall + kPush + u8(level + 1) + kCall + kEnd;
    }
    font_program += kPush + u8(levels) + kDefine + kInterpolateY + kEnd;
    const std::string program = "\xB1\x04\x03" + kInstructionControl + kLiftFirstPoint + kPush + u8(0) + kCall;

    std::vector<std::string> glyphs{"", many_point_outline(points, program)};
    // the composite runs the program too, over all its uses' points: the
    // last component says instructions follow (WE_HAVE_INSTRUCTIONS)
    const auto composite_of = [&](uint32_t count) {
        std::string composite = composite_outline(std::vector<uint32_t>(count, 1));
        composite[composite.size() - 6] |= 0x01;
        return composite + u16(static_cast<uint32_t>(program.size())) + program;
    };
    std::vector<std::pair<uint32_t, uint32_t>> letters{{'A', uses > 0 ? 2 : 1}};
    if (uses > 0) glyphs.push_back(composite_of(uses));
    if (b_uses > 0) {
        letters.emplace_back('B', static_cast<uint32_t>(glyphs.size()));
        glyphs.push_back(composite_of(b_uses));
    }
    const uint32_t    most = std::max(uses, b_uses);
    const std::string maxp = u32(0x00010000) + u16(static_cast<uint32_t>(glyphs.size())) + u16(points) + u16(1) +
                             u16(points * most) + u16(most) + u16(2) + u16(0) + u16(0) + u16(levels + 1) + u16(0) +
                             u16(16) + u16(static_cast<uint32_t>(program.size())) + u16(most) + u16(most > 0 ? 1 : 0);
    auto tables = outline_tables(glyphs, maxp, character_map(letters));
    tables.emplace_back("fpgm", font_program);
    return sfnt(tables);
}

// A font without hinting programs of `count` glyphs: 'B' (and 'H') a
// square, glyph 1, and every glyph from the third on one of `points` points
// (as many_point_outline makes it), in a few hundred kilobytes: the loca
// table's entries alternate between the start and the end of one such
// record, and FreeType reads a glyph whose entry points back from it to the
// glyf table's end, where a second copy of the record lies.
inline std::string slow_reading_font(uint32_t count, uint32_t points) {
    const auto padded = [](std::string glyph) {
        while (glyph.size() % 4 != 0) glyph += '\0';
        return glyph;
    };
    const std::string square = padded(square_outline()), many = padded(many_point_outline(points, ""));
    const auto        start = static_cast<uint32_t>(square.size());
    const auto        end   = static_cast<uint32_t>(square.size() + many.size());
    std::string       loca  = u32(0) + u32(0);
    for (uint32_t glyph = 2; glyph <= count; ++glyph) loca += u32(glyph % 2 == 0 ? start : end);
    // version 1.0: points and contours, then nothing composite, zones,
    // nothing of the interpreter's
    const std::string maxp = u32(0x00010000) + u16(count) + u16(points) + u16(1) + u16(0) + u16(0) + u16(2) +
                             std::string(16, '\0');
    auto tables = outline_tables({}, maxp, character_map({{'B', 1}, {'H', 1}}));
    for (auto& [tag, bytes] : tables) {
        if (tag == "loca") bytes = loca;
        if (tag == "glyf") bytes = square + many + many;
        if (tag == "hhea") bytes.replace(34, 2, u16(count));
        if (tag == "hmtx") {
            bytes.clear();
            for (uint32_t glyph = 0; glyph < count; ++glyph) bytes += u16(1000) + u16(0);
        }
    }
    return sfnt(tables);
}

// ---- CFF ------------------------------------------------------------------------

// a number in a charstring or a DICT, from -32768 to 32767
inline std::string cff_number(int32_t value) {
    if (value >= -107 && value <= 107) return u8(static_cast<uint32_t>(value + 139));
    // appended: GCC 12 at -O2 takes "\x1c" + a std::string for an overlapping copy (-Wrestrict)
    std::string number = "\x1c";
    number += u16(static_cast<uint32_t>(value) & 0xffff);
    return number;
}

// a CFF INDEX of four-byte offsets
inline std::string cff_index(const std::vector<std::string>& items) {
    std::string offsets = u32(1), data;
    for (const std::string& item : items) {
        data += item;
        offsets += u32(static_cast<uint32_t>(data.size() + 1));
    }
    return u16(static_cast<uint32_t>(items.size())) + u8(4) + offsets + data;
}

// `count` letters, each a square whose charstring calls global subroutine
// 0 of a binary tree of `levels` levels; the leaves add two numbers and drop
// the sum `sums` times
inline std::string subroutine_tree_font(size_t count, int32_t levels, int32_t sums) {
    const int32_t            bias = 107; // of an INDEX of fewer than 1240 subroutines
    const std::string        call = "\x1d", ret = "\x0b", add_drop = "\x0c\x0a\x0c\x12";
    std::vector<std::string> subroutines;
    for (int32_t level = 0; level < levels; ++level) {
        subroutines.push_back(cff_number(level + 1 - bias) + call + cff_number(level + 1 - bias) + call + ret);
    }
    std::string leaf;
    for (int32_t i = 0; i < sums; ++i) leaf += cff_number(1) + cff_number(2) + add_drop;
    subroutines.push_back(leaf + ret);
    // a stem of 400 from 130 up and from 130 right (hstem, vstem), so hinting
    // moves the square's edges off their fractional pixels; 130 130 rmoveto,
    // the tree, the square of 400 by rlineto, endchar
    const std::string stems = cff_number(130) + cff_number(400) + "\x01" + cff_number(130) + cff_number(400) + "\x03";
    const std::string glyph = stems + cff_number(130) + cff_number(130) + "\x15" + cff_number(-bias) + call +
                              cff_number(400) + cff_number(0) + "\x05" + cff_number(0) + cff_number(400) + "\x05" +
                              cff_number(-400) + cff_number(0) + "\x05" + "\x0e";
    std::vector<std::string> charstrings{"\x0e"};
    charstrings.resize(count + 1, glyph);

    const std::string header = u8(1) + u8(0) + u8(4) + u8(4), names = cff_index({"X"}), strings = u16(0);
    const std::string global = cff_index(subroutines), glyphs = cff_index(charstrings);
    // CharStrings and Private (an empty one) at offsets known once the Top DICT's size is
    const auto top = [](uint32_t charstrings_at, uint32_t private_at) {
        // appended, as cff_number's: "\x1d" + a std::string is an overlapping copy to GCC 12 (-Wrestrict)
        std::string dict = "\x1d";
        dict += u32(charstrings_at) + "\x11" + "\x1d" + u32(0) + "\x1d" + u32(private_at) + "\x12";
        return dict;
    };
    const size_t      top_size = cff_index({top(0, 0)}).size();
    const auto        at  = static_cast<uint32_t>(header.size() + names.size() + top_size + strings.size() + global.size());
    const std::string cff = header + names + cff_index({top(at, at + static_cast<uint32_t>(glyphs.size()))}) + strings +
                            global + glyphs;

    std::vector<std::pair<uint32_t, uint32_t>> mapping;
    const std::vector<uint32_t>                points = letters(count);
    for (size_t i = 0; i < points.size(); ++i) mapping.emplace_back(points[i], static_cast<uint32_t>(i + 1));
    auto tables = common_tables(static_cast<uint32_t>(count + 1));
    for (auto& [tag, bytes] : tables) {
        if (tag == "cmap") bytes = character_map(mapping);
    }
    tables.emplace_back("CFF ", cff);
    return "OTTO" + sfnt(tables).substr(4);
}

} // namespace velumo_test::costly_hinting
