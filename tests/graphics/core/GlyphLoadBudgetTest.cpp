// A font's glyph loads have one budget across every PFont made from its
// bytes. The costly fonts of CostlyHintingFonts.h (letters of 64 hinted
// loads over a tree of function calls, one glyph of 32,000 points whose
// program interpolates them in a call tree, a CFF font calling a tree of
// subroutines) are used as a sketch uses a font: opened by loadFont or from
// bytes, at 30 sizes, at two pixel densities, for outlines, and all of it
// at once. Fonts from the distribution beside them keep their hinting at
// every size: DejaVu Sans and JetBrains Mono, hinted by their programs, and
// a CJK font of 44,960 glyphs hinted by FreeType's auto-hinter (the
// distribution's AR PL UMing is drawn at every size further down).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CostlyHintingFonts.h"
#include "CraftedFont.h"
#include "FontTestSupport.h"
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

constexpr int64_t kMemoryCap = int64_t{300} << 20;
constexpr int     kStrike    = 16; // the font size asked for, in pixels
constexpr int     kSizes     = 30; // the sizes of the road of sizes, from kStrike up

// What a font's glyphs may be: hinted as FreeType hints them alone (real
// fonts); loaded until the budget is spent and missing after, the last
// letter missing on every road that loads it (fonts whose every glyph is
// costly); never hinted (a glyph of more points than is hinted).
enum class Rule { hinted, cut, unhinted };

struct CostlyFont {
    const char* what;
    std::string bytes;
    std::string probe; // UTF-8: the letters whose glyphs are looked at, the last letter last
    Rule        rule;
    bool        outlines_cut; // the last of twenty letters' outlines is past the budget
    // false for the fonts of megabytes: they take the road of all of them
    // alone, which holds every other road's PFonts to one budget
    bool        roads_apart = true;
    std::string characters  = default_character_set; // of every PFont made
};

enum class Road { load_font, bytes, sizes, densities, outlines, all };
constexpr Road kRoadsOfFont[] = {Road::load_font, Road::bytes, Road::sizes, Road::densities, Road::outlines, Road::all};

std::string road_name(Road road) {
    switch (road) {
        case Road::load_font: return "loadFont(name)";
        case Road::bytes: return "PFont(bytes, n)";
        case Road::sizes: return std::to_string(kSizes) + " sizes";
        case Road::densities: return "two densities";
        case Road::outlines: return "outlines";
        default: return "all of them";
    }
}

double process_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CJK fonts from the distribution: AR PL UMing has no hinting programs, so
// FreeType hints it with its auto-hinter; WenQuanYi Zen Hei's glyphs have
// programs of their own (which the table disowns)
const std::string kUming      = "/usr/share/fonts/truetype/arphic/uming.ttc"; // fonts-arphic-uming
const std::string kZenHei     = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"; // fonts-wqy-zenhei
const std::string kCjkLetters = "\xE6\xB0\xB8\xE5\xAD\x97\xE5\x85\xAB\xE6\xB3\x95"; // four ideographs
const std::string kCjkProbe   = "A\xE6\xB0\xB8g";

uint32_t big_endian(const std::string& bytes, size_t at, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
    return value;
}

// The font (or collection) with its glyph programs disowned: each face's
// maxp says no glyph has instructions, so FreeType, finding no font or
// control program either, hints it with its auto-hinter, as it does the
// font with its hinting removed.
std::string without_hinting(std::string bytes) {
    std::vector<size_t> faces{0};
    if (bytes.compare(0, 4, "ttcf") == 0) {
        faces.clear();
        for (uint32_t i = 0; i < big_endian(bytes, 8, 4); ++i) faces.push_back(big_endian(bytes, 12 + 4 * i, 4));
    }
    for (const size_t face : faces) {
        for (uint32_t table = 0; table < big_endian(bytes, face + 4, 2); ++table) {
            const size_t record = face + 12 + 16 * table;
            if (bytes.compare(record, 4, "maxp") != 0) continue;
            const size_t max_size_of_instructions = big_endian(bytes, record + 8, 4) + 26;
            bytes.at(max_size_of_instructions) = bytes.at(max_size_of_instructions + 1) = 0;
        }
    }
    return bytes;
}

// the 20 letters get_text_contours is asked for
std::string twenty_letters() {
    std::string text;
    for (const uint32_t point : letters(20)) text += utf8(point);
    return text;
}

// What a font's glyphs are as FreeType gives them alone.
struct References {
    // glyph summaries by "<letter> <pixels>": hinted, unhinted
    std::map<std::string, std::pair<std::string, std::string>> glyphs;
    std::string outlines; // the twenty letters' outlines
};

// A font used on one road, from contents of its own (the font's bytes and a
// tail no reader looks at), so each case starts a budget of its own.
struct Case {
    const CostlyFont* font;
    Road              road;
    std::string       bytes, name, path;
    const References* references; // the font's
};

// '#' a glyph drawn with points, '.' one drawn without (a space), 'x' none
std::string outline_marks(PFont& font, const std::string& text) {
    std::string marks;
    for (const uint32_t point : code_points(text)) {
        TextContours contours;
        font.get_text_contours(utf8(point), contours);
        size_t points = 0;
        for (const auto& contour : contours) points += contour.size();
        marks += contours.empty() ? 'x' : points == 0 ? '.' : '#';
    }
    return marks;
}

// The case as a report of lines: "<letter> <pixels> <hinted|unhinted|missing|drawn>"
// for each probe letter of each PFont and density used, "outlines <marks>"
// for each call of get_text_contours, "warnings <n>", "misnamed <n>",
// "ms <the warning's figure>" and "cpu <seconds of processor time>".
std::string run_case(const Case& c) {
    velumo_test::LogCapture log;
    const double            start = process_seconds();
    std::ostringstream      report;
    const auto              bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    const auto look = [&](PFont& font, int density) {
        font.get_text_width("A", density);
        FontSize* record = font.get_font_size(density);
        for (const uint32_t point : code_points(c.font->probe)) {
            const std::string key = utf8(point) + " " + std::to_string(static_cast<int>(font.font_size) * density);
            const auto        glyph =
                record == nullptr ? decltype(record->glyphs.end()){} : record->glyphs.find(FT_Get_Char_Index(font.font_data->face, point));
            std::string state = "missing";
            if (record != nullptr && glyph != record->glyphs.end() && glyph->second.width != 0) {
                const std::string summary = glyph_summary(glyph->second.width, glyph->second.rows, glyph->second.left,
                                                          glyph->second.top, glyph->second.bitmap.data());
                const auto& reference = c.references->glyphs.at(key);
                state = summary == reference.first ? "hinted" : summary == reference.second ? "unhinted" : "drawn";
            }
            report << key << " " << state << "\n";
        }
    };
    const auto one_font = [&](Road road) {
        switch (road) {
            case Road::load_font: {
                std::unique_ptr<PFont> font(loadFont(c.name, c.font->characters, kStrike));
                if (font != nullptr) look(*font, 1);
                break;
            }
            case Road::bytes: {
                PFont font(bytes, c.bytes.size(), c.font->characters, kStrike);
                look(font, 1);
                break;
            }
            case Road::sizes:
                for (int size = kStrike; size < kStrike + kSizes; ++size) {
                    PFont font(bytes, c.bytes.size(), c.font->characters, static_cast<float>(size));
                    look(font, 1);
                }
                break;
            case Road::densities: {
                PFont font(bytes, c.bytes.size(), c.font->characters, kStrike);
                look(font, 1);
                look(font, 2);
                break;
            }
            default: {
                PFont font(c.path, c.font->characters, kStrike);
                for (int call = 0; call < 3; ++call) report << "outlines " << outline_marks(font, twenty_letters()) << "\n";
                break;
            }
        }
    };
    if (c.road == Road::all) {
        for (const Road road : kRoadsOfFont) {
            if (road != Road::all) one_font(road);
        }
    } else {
        one_font(c.road);
    }
    int warnings = 0, misnamed = 0;
    for (const std::string& line : log.warnings()) {
        const size_t at = line.find("loading the glyphs of ");
        if (at == std::string::npos) continue;
        ++warnings;
        const bool named = line.find("of 'data/" + c.name + "' ") != std::string::npos ||
                           line.find("of '" + c.path + "' ") != std::string::npos ||
                           line.find("of a font of " + std::to_string(c.bytes.size()) + " bytes ") != std::string::npos;
        if (!named) ++misnamed;
        const size_t taken = line.find("has taken ");
        if (taken != std::string::npos) report << "ms " << std::stol(line.substr(taken + 10)) << "\n";
    }
    report << "warnings " << warnings << "\nmisnamed " << misnamed << "\ncpu " << process_seconds() - start << "\n";
    return report.str();
}

// what is wrong with a case's report by its font's rule; empty when nothing
std::string judge(const Case& c, const std::string& report) {
    std::istringstream lines(report);
    std::string        line, wrong;
    int                warnings = 0, misnamed = 0, fonts = 0;
    std::vector<std::string> outline_calls;
    const std::vector<uint32_t> probe = code_points(c.font->probe);
    const std::string           last  = utf8(probe.back()), first = utf8(probe.front());
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string        head, value, state;
        words >> head >> value >> state;
        if (head == "warnings") warnings = std::stoi(value);
        if (head == "misnamed") misnamed = std::stoi(value);
        if (head == "outlines") outline_calls.push_back(value);
        if (state.empty()) continue;
        const bool is_first = head == first && fonts++ == 0;
        bool       allowed  = false;
        switch (c.font->rule) {
            case Rule::hinted: allowed = state == "hinted"; break;
            case Rule::cut: allowed = head == last ? state == "missing" : state != "unhinted"; break;
            case Rule::unhinted: allowed = state == "unhinted" || (!is_first && state == "missing"); break;
        }
        if (!allowed) wrong += line + "; ";
    }
    // every road builds an atlas (outlines are shaped on one), so every
    // costly font spends its budget; then its outlines are missing too
    for (const std::string& marks : outline_calls) {
        if (marks != outline_calls.front()) wrong += "outlines differ from one call to the next; ";
        for (size_t i = 0; i < marks.size() && i < c.references->outlines.size(); ++i) {
            if (marks[i] != c.references->outlines[i] && (c.font->rule == Rule::hinted || marks[i] != 'x')) {
                wrong += "outline of letter " + std::to_string(i) + " is '" + marks[i] + "'; ";
            }
        }
        if (c.font->outlines_cut && marks.back() != 'x') wrong += "the last outline is drawn; ";
    }
    const bool in_budget = c.font->rule == Rule::hinted ? warnings == 0
                           : c.font->rule == Rule::cut  ? warnings == 1
                                                        : warnings <= 1;
    if (!in_budget) wrong += std::to_string(warnings) + " budget warnings; ";
    if (misnamed != 0) wrong += std::to_string(misnamed) + " warnings not naming the font; ";
    return wrong;
}

using GlyphLoadBudgetTest = velumo_test::DataFolderTest;

// The costly fonts cost a sketch a fraction of a second on every road,
// their glyphs missing once their budget is spent, with one warning in all
// naming the font, however many PFonts, sizes and densities are made from
// the same bytes; a glyph of 32,000 points is drawn unhinted. The real
// fonts' glyphs stay hinted, as FreeType renders them alone. The child's
// time limit is a hang guard: bench_hinting_cost says what each costs.
TEST_F(GlyphLoadBudgetTest, ACostlyFontCostsLittleOnEveryRoad) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; // fonts-dejavu-core
    for (const std::string& path : {dejavu, kZenHei}) {
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing: run scripts/install-deps";
    }
    const std::string cjk = std::string(default_character_set) + kCjkLetters;
    const std::vector<CostlyFont> fonts = {
        {"10 letters of 64 hinted loads", call_tree_font(10), first_and_last(10), Rule::cut, false},
        {"96 letters of 64 hinted loads", call_tree_font(96), first_and_last(96), Rule::cut, false},
        {"a glyph of 32,000 points interpolated in an 18-level call tree", interpolation_tree_font(32000, 18), "A",
         Rule::unhinted, false},
        {"CFF, 96 letters calling a 13-level tree of subroutines of 600 sums", subroutine_tree_font(96, 13, 600),
         first_and_last(96), Rule::cut, true},
        {"DejaVu Sans", file_bytes(dejavu), "Ag~", Rule::hinted, false},
        {"JetBrains Mono", file_bytes(velumo_test::jetbrains_mono_path()), "Ag~", Rule::hinted, false},
        {"WenQuanYi Zen Hei, its glyph programs disowned", without_hinting(file_bytes(kZenHei)), kCjkProbe,
         Rule::hinted, false, false, cjk},
    };
    std::vector<References> references(fonts.size());
    std::vector<Case>       cases;
    for (size_t f = 0; f < fonts.size(); ++f) {
        const CostlyFont& font = fonts[f];
        for (const Road road : kRoadsOfFont) {
            if (!font.roads_apart && road != Road::all) continue;
            Case c{&font, road, font.bytes + "case " + std::to_string(cases.size()), "", "", &references[f]};
            c.name = "budget-" + std::to_string(cases.size()) + ".ttf";
            c.path = (base_ / "data" / c.name).string();
            velumo_test::write_file(base_ / "data" / c.name, c.bytes);
            cases.push_back(std::move(c));
        }
        // what the probe letters look like alone, hinted (real fonts only:
        // the costly ones take seconds) and unhinted, at every pixel size
        // used, once for the font: its cases differ only in their tails
        const std::string& path = cases.back().path;
        for (int pixels = kStrike; pixels < kStrike + kSizes; ++pixels) {
            velumo_test::ReferenceFace reference(path, static_cast<unsigned>(pixels));
            for (const uint32_t point : code_points(font.probe)) {
                const FT_UInt index = FT_Get_Char_Index(reference.face, point);
                auto&         entry = references[f].glyphs[utf8(point) + " " + std::to_string(pixels)];
                if (font.rule == Rule::hinted && FT_Load_Glyph(reference.face, index, FT_LOAD_RENDER) == 0) {
                    entry.first = slot_summary(*reference.face->glyph);
                }
                if (FT_Load_Glyph(reference.face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
                    entry.second = slot_summary(*reference.face->glyph);
                }
            }
        }
        // the outlines get_text_contours draws: never an embedded bitmap
        velumo_test::ReferenceFace reference(path, kStrike);
        for (const uint32_t point : code_points(twenty_letters())) {
            const bool loaded = FT_Load_Glyph(reference.face, FT_Get_Char_Index(reference.face, point),
                                              FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
            references[f].outlines += !loaded ? 'x' : reference.face->glyph->outline.n_points == 0 ? '.' : '#';
        }
    }
    std::vector<std::function<std::string()>> pieces;
    for (const Case& c : cases) pieces.push_back([&c] { return run_case(c); });
    const std::vector<velumo_test::PieceMemory> runs = velumo_test::measure_in_child(pieces, kMemoryCap, 60.0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string where = std::string(cases[i].font->what) + " (" + std::to_string(cases[i].font->bytes.size()) +
                                  " bytes), " + road_name(cases[i].road);
        if (!runs[i].completed) {
            ADD_FAILURE() << where << ": " << runs[i].ending;
            continue;
        }
        EXPECT_EQ(judge(cases[i], runs[i].report), "") << where << "\n" << runs[i].report;
        EXPECT_LT(runs[i].peak_growth, kMemoryCap) << where << ": " << (runs[i].peak_growth >> 20) << " MiB";
        const size_t cpu = runs[i].report.find("cpu ");
        std::printf("%s: %s s of processor time, %lld KiB\n", where.c_str(),
                    runs[i].report.substr(cpu + 4, runs[i].report.find('\n', cpu) - cpu - 4).c_str(),
                    static_cast<long long>(runs[i].peak_growth >> 10));
    }
}

// A hinted load stops within one program run of the budget: a letter of
// 63 uses of a glyph whose program runs a tree of interpolations, each use
// a run of its own and a last run of its own program over all their points,
// costs FreeType alone several times what one run does. PFonts of 'B', a
// letter of fewer uses of the same glyph, at other sizes, first spend the
// budget to a quarter of the letter short of its start, so the budget runs
// out early in the letter's loads however fast the processor is. The
// warning tells what the font's loads had cost when the budget ran out:
// about the budget, not the budget and most of the letter, which is what
// it tells when each run is let through.
TEST_F(GlyphLoadBudgetTest, AHintedLoadStopsWithinOneRunOfTheBudget) {
    constexpr uint32_t kUses = 63; // with the composite's own, the loads a glyph may cost and still be hinted
    const std::string  path  = (base_ / "data" / "uses.ttf").string();
    velumo_test::write_file(path, interpolation_tree_font(32, 18, kUses));
    // FreeType's own processor time for one load of the letter, hinted: the
    // less of two, as a busy machine may stretch one
    double uncut = 1e9;
    for (int load = 0; load < 2; ++load) {
        velumo_test::ReferenceFace reference(path, kStrike);
        ASSERT_NE(reference.face, nullptr);
        const double start = process_seconds();
        ASSERT_EQ(FT_Load_Glyph(reference.face, FT_Get_Char_Index(reference.face, 'A'), FT_LOAD_DEFAULT), 0);
        uncut = std::min(uncut, process_seconds() - start);
    }
    // What a PFont of 'B' of `b_uses` uses costs, shaping and drawing it (a
    // hinted load each): measured here on contents of their own, a byte
    // longer, whose budget is not the letter's.
    int        copies   = 0;
    const auto b_cost   = [&](uint32_t b_uses) {
        const std::string copy = (base_ / "data" / ("b" + std::to_string(++copies) + ".ttf")).string();
        velumo_test::write_file(copy, interpolation_tree_font(32, 18, kUses, b_uses) + std::string(1, '\0'));
        const double start = process_seconds();
        PFont(copy, "B", kStrike + 1).get_text_width("B", 1);
        return process_seconds() - start;
    };
    const double before = GlyphLoadBudget::START_SECONDS - uncut / 4; // what the PFonts of 'B' are to spend
    int          sizes  = 0;
    double       spent  = 0.0;
    uint32_t     b_uses = 0;
    if (before > 0.0) {
        constexpr uint32_t kTrial = 8; // well within the budget, on a machine several times slower than this
        const double       trial  = b_cost(kTrial);
        sizes  = static_cast<int>(std::ceil(before / (trial * kUses / kTrial)));
        b_uses = static_cast<uint32_t>(std::clamp(std::lround(kTrial * before / sizes / trial), 1L, 63L));
        spent  = sizes * b_cost(b_uses);
        velumo_test::write_file(path, interpolation_tree_font(32, 18, kUses, b_uses));
    }
    // What the loads cost when the budget runs out if the letter's runs all
    // run. A busy machine may stretch a measure here or there: the bound
    // below sits halfway between the budget and this, far from both.
    const double whole = spent + uncut;
    ASSERT_GT(whole, GlyphLoadBudget::START_SECONDS) << "the letter is not costly enough to show the cut";
    const std::vector<velumo_test::PieceMemory> runs = velumo_test::measure_in_child(
        {[&] {
            velumo_test::LogCapture log;
            for (int size = 1; size <= sizes; ++size) PFont(path, "B", kStrike + 1 + size).get_text_width("B", 1);
            PFont font(path, "A", kStrike);
            font.get_text_width("A", 1);
            std::string figures;
            for (const std::string& line : log.warnings()) {
                const size_t taken = line.find("has taken ");
                if (taken != std::string::npos) figures += line.substr(taken + 10, line.find(" ms", taken) - taken - 10) + " ";
            }
            return figures;
        }},
        kMemoryCap, 60.0);
    ASSERT_TRUE(runs[0].completed) << runs[0].ending;
    std::istringstream figures(runs[0].report);
    double             ms = 0.0;
    ASSERT_TRUE(figures >> ms) << "no budget warning";
    EXPECT_LT(ms / 1000.0, GlyphLoadBudget::START_SECONDS + (whole - GlyphLoadBudget::START_SECONDS) / 2)
        << "one load of the letter costs " << uncut << " s hinted, the PFonts before it " << spent << " s";
    std::printf("one load of the letter: %.3f s hinted, after %d PFonts of 'B' of %u uses, %.3f s; the font's "
                "loads when the budget ran out: %.0f ms\n",
                uncut, sizes, b_uses, spent, ms);
}

// A CJK font from the distribution without hinting programs, made anew at
// each size as a sketch makes it: each line drawn is one shape with a quad
// of pixels for each of its letters but the spaces, at every size, whatever
// the sizes before it cost. The cases follow one another in one process, so
// the second finds the contents' budget as the first left it. Before what
// the contents tell was learned once for them, each PFont read all 27,123
// glyphs of the face, paid from the loads' budget, and from the third to
// the fifth size on nothing was drawn.
TEST_F(GlyphLoadBudgetTest, AFontFromTheDistributionDrawsEveryLineAtEverySize) {
    ASSERT_TRUE(std::filesystem::exists(kUming)) << kUming << " is missing: run scripts/install-deps";
    const std::string characters = std::string(default_character_set) + kCjkLetters;
    const std::string line       = "Velumo " + kCjkLetters + " draws";
    const std::string paragraph  = "The quick brown fox " + kCjkLetters + " jumps over the lazy dog " + kCjkLetters;
    struct Lines {
        const char*      what;
        std::vector<int> sizes;
        bool             boxed; // the paragraph in a box six sizes wide, or the line alone
    };
    std::vector<int> thirty;
    for (int size = 10; size < 40; ++size) thirty.push_back(size);
    const std::vector<Lines> cases = {
        {"loadFont at 10, 12, 14, 16, 18, 24, 36 and 48", {10, 12, 14, 16, 18, 24, 36, 48}, false},
        {"a paragraph in a text box at 30 sizes, from the font's bytes", thirty, true},
    };
    // what is amiss, line by line: empty when every line is drawn
    const auto draw = [&](const Lines& lines) {
        velumo_test::LogCapture log;
        std::string             amiss;
        const std::string       bytes = lines.boxed ? file_bytes(kUming) : "";
        for (const int size : lines.sizes) {
            const std::string      at = "size " + std::to_string(size);
            const auto             made = reinterpret_cast<const uint8_t*>(bytes.data());
            std::unique_ptr<PFont> font(lines.boxed ? new PFont(made, bytes.size(), characters, static_cast<float>(size))
                                                    : loadFont(kUming, characters, static_cast<float>(size)));
            if (font == nullptr) return "no font at " + at;
            velumo_test::FontGraphics graphics;
            graphics.textFont(font.get());
            if (lines.boxed) {
                graphics.text(paragraph.c_str(), 0.0f, 0.0f, 6.0f * static_cast<float>(size), 1e4f);
            } else {
                graphics.text(line, 0.0f, 0.0f);
            }
            const size_t lines_drawn = graphics.text_calls.size();
            if (graphics.shapes.size() != lines_drawn || lines_drawn < (lines.boxed ? 3u : 1u)) {
                amiss += at + ": " + std::to_string(graphics.text_calls.size()) + " lines, " +
                         std::to_string(graphics.shapes.size()) + " shapes; ";
                continue;
            }
            // a quad for each letter, in order (these have no ligatures), its
            // first and third corners opposite: a space's may be empty
            for (size_t i = 0; i < graphics.text_calls.size(); ++i) {
                const std::vector<uint32_t> points   = code_points(graphics.text_calls[i].text);
                const auto&                 vertices = graphics.shapes[i].vertices;
                size_t                      missing  = 0;
                for (size_t k = 0; k < points.size() && 6 * k + 5 < vertices.size(); ++k) {
                    const auto& corner = vertices[6 * k];
                    const auto& across = vertices[6 * k + 2];
                    missing += points[k] != ' ' && (corner.x == across.x || corner.y == across.y);
                }
                if (vertices.size() != 6 * points.size() || missing != 0) {
                    amiss += at + " '" + graphics.text_calls[i].text + "': " + std::to_string(vertices.size() / 6) +
                             " quads for " + std::to_string(points.size()) + " letters, " + std::to_string(missing) +
                             " not drawn; ";
                }
            }
        }
        for (const std::string& warning : log.warnings()) amiss += warning + "; ";
        return amiss;
    };
    std::vector<std::function<std::string()>> pieces;
    for (const Lines& lines : cases) pieces.push_back([&draw, &lines] { return draw(lines); });
    const std::vector<velumo_test::PieceMemory> runs = velumo_test::measure_in_child(pieces, kMemoryCap, 120.0);
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(runs[i].completed) << cases[i].what << ": " << runs[i].ending;
        EXPECT_EQ(runs[i].report, "") << cases[i].what;
    }
}

// the thread's processor time in user mode, as the budget counts it
double thread_user_seconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

// the clock moves in ticks of a few milliseconds: a reading spends its time
// up to points from its start, so what one tick adds does not add up
void spend_until(double until) {
    volatile uint64_t sink = 0;
    while (thread_user_seconds() < until) {
        for (uint64_t i = 0; i < 20000; ++i) sink = sink + i;
    }
}

// What a face's glyphs tell is learned once for the font's contents and the
// face's index, whichever PFont asks. Reading every glyph is no glyph load:
// the meter open around it does not pay for it, and it has an allowance of
// its own, in proportion to the glyph count up to a most, past which the
// face is hinted without the auto-hinter, with one warning naming the font.
// The readings follow one another on one budget, inside one meter.
TEST_F(GlyphLoadBudgetTest, AReadingOfEveryGlyphHasAnAllowanceOfItsOwn) {
    const auto allowance = [](uint32_t glyphs) {
        return std::min(GlyphLoadBudget::SCAN_START_SECONDS + GlyphLoadBudget::SCAN_SECONDS_PER_GLYPH * glyphs,
                        GlyphLoadBudget::SCAN_MOST_SECONDS);
    };
    struct Reading {
        const char* what;
        long        face;
        uint32_t    glyphs;
        double      seconds; // what reading them all takes
        uint32_t    refused; // the first glyph the reader finds over; glyphs: none
        bool        safe;
        uint32_t    read_at_most; // glyphs the reader is asked about
        int         warnings;
    };
    const std::vector<Reading> readings = {
        {"40,000 glyphs, more than the loads' budget in all", 0, 40000, 0.6 * allowance(40000), 40000, true, 40000, 0},
        {"the same face again", 0, 40000, 0.0, 0, true, 0, 0},
        {"another face of the contents, its eighth glyph over", 1, 100, 0.0, 7, false, 8, 0},
        {"200 glyphs that read at half the pace allowed", 2, 200, 2.0 * allowance(200), 200, false, 199, 1},
        {"the slow face again", 2, 200, 0.0, 200, false, 0, 0},
        // in proportion it would allow 1.55 s: a font costly to load too would pass 2 s in all
        {"60,000 glyphs that read at half the pace, past the most allowed", 3, 60000,
         2.0 * GlyphLoadBudget::SCAN_MOST_SECONDS, 60000, false, 59999, 1},
    };
    ASSERT_GT(readings[0].seconds, GlyphLoadBudget::START_SECONDS) << "the reading would fit the loads' budget";
    const std::string                name   = "'the read font'";
    const std::string                bytes  = "contents of the allowance test";
    std::shared_ptr<GlyphLoadBudget> budget = GlyphLoadBudget::of_contents(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    velumo_test::LogCapture log;
    {
        GlyphLoadBudget::Meter meter(*budget, name);
        for (const Reading& reading : readings) {
            SCOPED_TRACE(reading.what);
            // the time is spent in steps of 100 glyphs
            const double step  = reading.seconds / reading.glyphs * 100;
            uint32_t     read  = 0;
            const double start = thread_user_seconds();
            const bool   safe  = budget->auto_hinter_safe(reading.face, reading.glyphs, [&](uint32_t glyph) {
                if (read++ % 100 == 0) spend_until(start + step * (read / 100 + 1));
                return glyph != reading.refused;
            }, name);
            const double taken = thread_user_seconds() - start;
            EXPECT_EQ(safe, reading.safe);
            EXPECT_LE(read, reading.read_at_most);
            if (reading.warnings != 0) {
                // the reader looks once a wall millisecond at a clock that moves in ticks
                EXPECT_LT(taken, allowance(reading.glyphs) + 2 * step + 0.01) << read << " glyphs read";
            }
        }
    }
    EXPECT_FALSE(budget->spent()) << "the meter paid for the reading";
    size_t warnings = 0;
    for (const std::string& warning : log.warnings()) {
        EXPECT_NE(warning.find("reading the glyphs of " + name + " has taken "), std::string::npos) << warning;
        ++warnings;
    }
    EXPECT_EQ(warnings, 2u);
}

// A hostile font whose every glyph must be read before FreeType's
// auto-hinter may hint it, and whose reading takes FreeType seconds (32,767
// glyphs of 32,000 points each, in 260 KB):
// the reading stops at its allowance, with one warning, and the font is
// hinted without the auto-hinter, its text drawn, from the first PFont on;
// the next PFont of the same bytes reads nothing. Before the reading had an
// allowance of its own it was paid from the loads' budget, and spent it.
TEST_F(GlyphLoadBudgetTest, AFontWhoseGlyphsReadSlowlyIsHintedWithoutTheAutoHinter) {
    const uint32_t    count = 32767, points = 32000;
    const std::string bytes = slow_reading_font(count, points);
    const std::string path  = (base_ / "data" / "slow.ttf").string();
    velumo_test::write_file(base_ / "data" / "slow.ttf", bytes);
    std::string reference;      // 'B' as FreeType hints it without the auto-hinter
    double      one_read = 0.0; // FreeType's time for one glyph of many points
    {
        velumo_test::ReferenceFace face(path, kStrike);
        ASSERT_NE(face.face, nullptr);
        ASSERT_EQ(face.face->num_glyphs, static_cast<FT_Long>(count));
        ASSERT_EQ(FT_Load_Glyph(face.face, 1, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT), 0);
        reference = slot_summary(*face.face->glyph);
        const double start = process_seconds();
        ASSERT_EQ(FT_Load_Glyph(face.face, 2, FT_LOAD_NO_RECURSE), 0);
        one_read = process_seconds() - start;
        for (const FT_UInt glyph : {2u, 3u, count - 1}) {
            ASSERT_EQ(FT_Load_Glyph(face.face, glyph, FT_LOAD_NO_RECURSE), 0) << glyph;
            ASSERT_EQ(face.face->glyph->outline.n_points, static_cast<short>(points)) << glyph;
        }
    }
    const double allowance =
        GlyphLoadBudget::SCAN_START_SECONDS + GlyphLoadBudget::SCAN_SECONDS_PER_GLYPH * static_cast<double>(count);
    const std::vector<velumo_test::PieceMemory> runs = velumo_test::measure_in_child(
        {[&] {
            velumo_test::LogCapture log;
            std::string             report;
            for (int font = 0; font < 2; ++font) {
                PFont font_of_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "AB", kStrike);
                font_of_bytes.get_text_width("B", 1);
                FontSize* record = font_of_bytes.get_font_size(1);
                const auto glyph = record == nullptr ? decltype(record->glyphs.end()){} : record->glyphs.find(1);
                const bool drawn = record != nullptr && glyph != record->glyphs.end() && glyph->second.width != 0;
                report += "B " + (drawn ? glyph_summary(glyph->second.width, glyph->second.rows, glyph->second.left,
                                                        glyph->second.top, glyph->second.bitmap.data())
                                        : std::string("missing")) + "\n";
            }
            for (const std::string& warning : log.warnings()) report += warning + "\n";
            return report;
        }},
        kMemoryCap, 60.0);
    ASSERT_TRUE(runs[0].completed) << runs[0].ending;
    const std::string& report = runs[0].report;
    EXPECT_EQ(report.find("B " + reference + "\nB " + reference + "\n"), 0u) << report;
    EXPECT_EQ(report.find("past its budget"), std::string::npos) << report;
    const size_t warning = report.find("reading the glyphs of ");
    ASSERT_NE(warning, std::string::npos) << report;
    EXPECT_EQ(report.find("reading the glyphs of ", warning + 1), std::string::npos) << report;
    const double ms = std::stod(report.substr(report.find("has taken ", warning) + 10));
    // past the allowance by a glyph's reading and the millisecond between two
    // looks at the processor's clock at most
    EXPECT_LT(ms / 1000.0, allowance + 2 * one_read + 0.05) << report;
    std::printf("%u glyphs read in %.0f ms of an allowance of %.0f ms; one alone: %.1f ms\n", count, ms,
                allowance * 1000.0, one_read * 1000.0);
}

} // namespace
