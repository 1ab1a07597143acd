#pragma once
// What loading a font's glyphs may cost: one budget of processor time for
// each font's contents, shared by every PFont made from the same bytes
// (from a file or from memory, at any size and pixel density), which every
// glyph load pays from: FreeType's loads, hinted or not, TrueType or CFF,
// its rendering, the shaper's loads and the outlines of get_text_contours.
// The budget starts at START_SECONDS and each metered load adds
// SECONDS_PER_LOAD, each rendered pixel SECONDS_PER_PIXEL; real fonts load a
// glyph in 3-20 us and render it in about 1 ns a pixel at large sizes
// (DejaVu Sans, JetBrains Mono), so they never come near it. The start
// leaves room for a font's first loads, which may cost far more than its
// later ones (a face's first load of a composite glyph of 511 uses takes
// FreeType 0.1-0.4 s under AddressSanitizer's allocator, 2-4 ms without). Past the budget every glyph of the font is drawn as missing,
// and one warning in the process names the font. A budget is kept for the
// process's life, so a font made anew each frame does not start again.
//
// Processor time in user mode, not wall time: a budget is about the
// font's work, which a loaded machine stretches less than the clock, and
// not the kernel's page faults around it (GlyphLoadBudget.cpp).
//
// A FreeType load cannot be stopped from outside, so what one load may cost
// is bounded before it starts, and within it where FreeType lets a program
// in: FreeType lets a program wrap its TrueType interpreter
// (FT_Set_Debug_Hook, the wrapper calling FreeType's own main loop,
// TT_RunIns), and the wrapper runs each program of a load (the font
// program, the control value program, each outline's) only while the
// budget holds. FreeType stops one run after a million instructions, and
// what an instruction costs grows with the points it may touch, so no
// glyph of more points than OutlineGlyphCost hints is hinted: one run costs
// a few hundred milliseconds at most. A CFF charstring runs whole inside
// one load, hinted or not; what it costs is paid after, and past the budget
// no other load starts.
//
// What the contents tell of a face is learned once and kept with the
// budget, whichever PFont asks: whether FreeType's auto-hinter may hint it,
// which takes a reading of every glyph of the face (OutlineGlyphCost). A
// face of a .ttc is known by its index. The reading is no load: the meter
// open around it does not count it, and it has an allowance of its own,
// SCAN_START_SECONDS and SCAN_SECONDS_PER_GLYPH for each glyph of the face,
// SCAN_MOST_SECONDS at most: a font costly both to read and to load then
// costs no more than the two together allow.
// A real font reads a glyph in 2-7 us (AR PL UMing's 27,123 glyphs take
// 0.05 s, 0.1-0.2 s under AddressSanitizer); a hostile one may take
// milliseconds a glyph, and past the allowance its face is hinted without
// the auto-hinter.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace velumo {

class GlyphLoadBudget {
public:
    static constexpr double START_SECONDS     = 0.5;
    static constexpr double SECONDS_PER_LOAD  = 50e-6;
    static constexpr double SECONDS_PER_PIXEL = 2e-9;
    // what reading every glyph of a face may cost: 0.87 s for 32,767 glyphs
    static constexpr double SCAN_START_SECONDS     = 0.05;
    static constexpr double SCAN_SECONDS_PER_GLYPH = 25e-6;
    static constexpr double SCAN_MOST_SECONDS      = 1.0;

    // The budget of the font whose contents these are, made on first ask:
    // one for every PFont of the same bytes in the process.
    static std::shared_ptr<GlyphLoadBudget> of_contents(const uint8_t* bytes, size_t length);

    // Wraps the TrueType interpreter of the library's faces; call it before
    // the first face is opened. Without FreeType's main loop among the
    // process's symbols the interpreter stays FreeType's own, and a TrueType
    // load is paid for whole, after it.
    static void watch(FT_Library library);

    bool spent() const { return spent_; }

    // Whether FreeType's auto-hinter may hint the contents' face of
    // `face_index`: true when `glyph_within` holds for each of its `glyphs`,
    // read once for every PFont of these contents; false, with one warning
    // naming the font, when the reading runs past its allowance. Not paid
    // from the budget (see above).
    bool auto_hinter_safe(long face_index, uint32_t glyphs, const std::function<bool(uint32_t glyph)>& glyph_within,
                          const std::string& font);

    // A metered piece of glyph work, named by the font as its warning says
    // it. open() is false once the budget is spent: do nothing then. While
    // the outermost meter of a thread lives, the interpreter runs the
    // budget's programs; when it ends, the work is paid for. Each meter adds
    // SECONDS_PER_LOAD to the budget, and SECONDS_PER_PIXEL each pixel rendered().
    class Meter {
    public:
        Meter(GlyphLoadBudget& budget, const std::string& font);
        ~Meter();
        Meter(const Meter&)            = delete;
        Meter& operator=(const Meter&) = delete;

        bool open() const { return open_; }
        void rendered(uint64_t pixels) { budget_.limit_ += static_cast<double>(pixels) * SECONDS_PER_PIXEL; }
        // false once the work so far has spent the budget: its result is
        // then dropped, the glyph drawn as missing
        bool within();

    private:
        GlyphLoadBudget&   budget_;
        const std::string& font_;
        bool               pays_ = false; // the thread's outermost meter: it pays for the others
        bool               open_ = false;
    };

    // for the interpreter's wrapper: false, and from then on always, once
    // the budget is spent by what is paid and the load in progress
    bool within_now();

private:
    void pay(double seconds, const std::string& font);
    void warn(const std::string& font);

    double seconds_    = 0.0; // paid
    double limit_      = START_SECONDS;
    double load_start_ = 0.0; // of the outermost meter open, less what it does not pay for
    bool   loading_    = false;
    bool   spent_      = false;
    bool   warned_     = false;
    std::map<long, bool> auto_hinter_safe_; // by face index, of the faces read
};

} // namespace velumo
