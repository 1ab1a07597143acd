#pragma once
// What hinting may cost one face: its hinted glyph loads share one budget of
// the loading thread's processor time, START_SECONDS and SECONDS_PER_LOAD
// more for each hinted load. Real fonts hint a glyph in microseconds
// (DejaVu Sans and JetBrains Mono: 6 to 35 us a glyph, rendering included),
// so they keep their hinting whatever their character set; past the budget
// every glyph of the face loads unhinted, and one warning names the font.
//
// FreeType stops one run of a TrueType program after a million
// instructions, but bounds neither how many runs a load asks for (one for
// every outline a composite loads) nor how many a face does: a letter of
// 64 outlines over a leaf whose program calls a 20-level tree of functions
// costs half a second of hinting, and the atlas loads 96 such letters twice.
// So a load is stopped within: FreeType lets a program wrap its TrueType
// interpreter (FT_Set_Debug_Hook, the wrapper calling FreeType's own main
// loop, TT_RunIns), and the wrapper runs each program (the font program,
// the control value program, each outline's) only while the face is within
// budget, timing each. A hinted load thus costs at most what the budget has
// left and one run; a load during which the budget ran out is loaded again
// unhinted, as a refused run fails the load or leaves it hinted in part.
// One run is the unit FreeType will not cut: a million instructions, each
// of which may touch every point of the glyph.
//
// A TrueType load is charged what its programs took, not the allocations
// and page faults around them, which a machine short of memory stretches.
// Other hinting runs inside FreeType's load, and such a load is charged what
// it took whole, between loads: FreeType's auto-hinter, and the CFF engine,
// which hints as it runs the whole charstring, subroutines included, so an
// unhinted CFF load costs about what a hinted one does.
#include <cstdint>
#include <string>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace velumo {

class HintingBudget {
public:
    // processor time, in seconds, the face's hinted loads may take before
    // any, and what each hinted load adds to it
    static constexpr double START_SECONDS    = 0.25;
    static constexpr double SECONDS_PER_LOAD = 0.0005;

    // Wraps the TrueType interpreter of the library's faces; call it before
    // the first face is opened. Without FreeType's main loop among the
    // process's symbols the interpreter stays FreeType's own, and hinted
    // loads are counted whole.
    static void watch(FT_Library library);

    // how the warning names the font (its path, or its family and style)
    void name_font(std::string name) { font_ = std::move(name); }

    // FT_Load_Glyph(face, glyph, flags), hinted as flags ask while the face
    // is within its budget and unhinted once it is past it
    FT_Error load_glyph(FT_Face face, uint32_t glyph, FT_Int32 flags);

    // for the interpreter's wrapper: false, and from then on always, once
    // the face's hinted loads with the one in progress cost more than the
    // budget; ran counts a program of the load in progress that ran so long
    bool within();
    void ran(double seconds);

private:
    void warn();

    std::string font_;
    double      seconds_          = 0.0; // the hinted loads before the one in progress
    double      limit_            = START_SECONDS;
    double      load_run_seconds_ = 0.0; // the programs the load in progress ran
    uint32_t    load_runs_        = 0;
    bool        spent_            = false;
    bool        warned_           = false;
};

} // namespace velumo
