#pragma once
// How many outlines FreeType loads to load one TrueType glyph's: a
// composite glyph (glyf) is made of other glyphs' outlines, and FreeType
// loads each use of a component anew, at any depth, so a font of a kilobyte
// whose glyph nests two uses 24 levels deep costs FreeType a minute and
// gigabytes, and one 40 levels deep never ends. FreeType 2.12 refuses a
// cycle but bounds neither the count nor the depth (a chain of 20,000
// composites overflows its stack), so the count is taken here, before any
// reader loads the glyph: the atlas, the cap height, the shaper (placing a
// mark by its base's extents) and glyph outlines.
//
// One reader is FreeType's own: a TrueType font without hinting programs is
// hinted by FreeType's auto-hinter, which first loads, whole, the glyphs of
// reference letters of the script ('o', 'H' and others), whatever glyph was
// asked for. So the first hinted load of such a face counts every glyph of
// it, once for the font's contents and the face's index, whichever PFont
// asks (a few microseconds a glyph of a real font; a glyph of thousands of
// components costs its component list's reading, 75 us for 4,000), and
// when any is over the budget the face is hinted without the auto-hinter
// (hinted_flags). The reading has an allowance of its own, kept with the
// contents' GlyphLoadBudget, and is not paid from the loads' budget.
//
// Within the budget a hinted load still runs the glyph's TrueType programs
// once for every outline it loads: a leaf whose instructions call a long
// font-program function thousands of times, used 2,048 times by a glyph of
// 4,095 loads, keeps the interpreter busy for ten seconds. Real composites
// use two to four components a level and nest at most four levels, a few
// dozen loads at most, so a glyph of more than HINTED_LOAD_BUDGET loads is
// loaded without hinting (load_flags) by the atlas and the cap height: its
// outline stays exact and costs what the unhinted load does. The shaper and
// glyph outlines load every glyph unhinted already.
//
// One run of a program is what FreeType will not cut (a million
// instructions), and an instruction may touch every point of the glyph
// (IUP, SHZ): a glyph of 32,000 points whose program interpolates them a
// sixth of a million times takes 4.5 s for one run. So a TrueType glyph of
// more than HINTED_POINT_BUDGET points, its components' included, is loaded
// without hinting too, its points counted by an unhinted load first (once
// a glyph); one run of a glyph within costs at most 0.3 s. Real glyphs are
// far smaller (DejaVu Sans at most 852 points, JetBrains Mono 440). What a
// font's loads cost across all its glyphs is its GlyphLoadBudget's.
//
// Each glyph's component list is read through FreeType itself, loading the
// glyph alone without its components (FT_LOAD_NO_RECURSE), so it is found
// where FreeType finds it; the count is a GlyphComponentTally. Real fonts
// nest a few levels (DejaVu Sans at most four), so MAX_DEPTH levels leave
// room for any and keep FreeType's recursion short. A face without a glyf
// table holds no such composites. One object serves one face; a glyph is
// the same at every size, so one count serves all of them.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "velumo/graphics/GlyphComponentTally.h"
#include "velumo/graphics/GlyphLoadBudget.h"

namespace velumo {

class OutlineGlyphCost {
public:
    // outlines (the glyph's own and every component use) FreeType may load for one glyph
    static constexpr uint32_t COMPONENT_BUDGET = GlyphComponentTally::COMPONENT_BUDGET;
    // the levels of components a glyph may nest
    static constexpr uint32_t MAX_DEPTH = 64;
    // outline loads a glyph may cost and still be hinted
    static constexpr uint32_t HINTED_LOAD_BUDGET = 64;
    // points a glyph may have and still be hinted
    static constexpr uint32_t HINTED_POINT_BUDGET = 2048;

    // false, with one warning per face, when loading `glyph`'s outline would
    // take more than COMPONENT_BUDGET outline loads or nests past MAX_DEPTH
    // or in a cycle; true for a face without a glyf table
    bool within_budget(FT_Face face, uint32_t glyph);

    // the flags of a load of `glyph`, asked after within_budget: hinted_flags,
    // and FT_LOAD_NO_HINTING added when the glyph costs more than
    // HINTED_LOAD_BUDGET outline loads or has more than HINTED_POINT_BUDGET
    // points; loads the glyph unhinted to count them, once. `contents` is
    // the budget of the face's font, named `font` as its warnings say it.
    FT_Int32 load_flags(FT_Face face, uint32_t glyph, FT_Int32 flags, GlyphLoadBudget& contents,
                        const std::string& font);

private:
    // the flags of a hinted load of any glyph of the face: FT_LOAD_NO_AUTOHINT
    // added when FreeType would auto-hint the face and a glyph of it is over,
    // or reading its glyphs ran past its allowance
    bool     auto_hinter_safe(FT_Face face, GlyphLoadBudget& contents, const std::string& font);
    FT_Int32 hinted_flags(FT_Face face, FT_Int32 flags, GlyphLoadBudget& contents, const std::string& font) {
        return auto_hinter_safe(face, contents, font) ? flags : flags | FT_LOAD_NO_AUTOHINT;
    }

    // the glyph's component glyph ids, as FreeType reads them
    static bool components(FT_Face face, uint32_t glyph, std::vector<uint32_t>& ids);

    uint32_t points(FT_Face face, uint32_t glyph);
    void     read_tables(FT_Face face);
    void warn(uint32_t glyph);

    bool                read_           = false;
    bool                glyf_           = false; // the face has a glyf table
    bool                auto_hinted_    = false; // FreeType auto-hints the face's hinted loads
    bool                warned_         = false;
    GlyphComponentTally tally_{MAX_DEPTH};
    std::unordered_map<uint32_t, uint32_t> points_; // of the glyphs counted
};

} // namespace velumo
