// A font's glyph loads have one budget across every PFont made from its
// bytes. The costly fonts of CostlyHintingFonts.h (letters of 64 hinted
// loads over a tree of function calls, one glyph of 32,000 points whose
// program interpolates them in a call tree, a CFF font calling a tree of
// subroutines) are used as a sketch uses a font: opened by loadFont or from
// bytes, at 20 sizes, at two pixel densities, for outlines, and all of it
// at once; DejaVu Sans and JetBrains Mono beside them keep their hinting.
#include <gtest/gtest.h>

#include <time.h>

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
};

enum class Road { load_font, bytes, sizes, densities, outlines, all };
constexpr Road kRoadsOfFont[] = {Road::load_font, Road::bytes, Road::sizes, Road::densities, Road::outlines, Road::all};

std::string road_name(Road road) {
    switch (road) {
        case Road::load_font: return "loadFont(name)";
        case Road::bytes: return "PFont(bytes, n)";
        case Road::sizes: return "20 sizes";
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
                std::unique_ptr<PFont> font(loadFont(c.name, kStrike));
                if (font != nullptr) look(*font, 1);
                break;
            }
            case Road::bytes: {
                PFont font(bytes, c.bytes.size(), kStrike);
                look(font, 1);
                break;
            }
            case Road::sizes:
                for (int size = kStrike; size < kStrike + 20; ++size) {
                    PFont font(bytes, c.bytes.size(), static_cast<float>(size));
                    look(font, 1);
                }
                break;
            case Road::densities: {
                PFont font(bytes, c.bytes.size(), kStrike);
                look(font, 1);
                look(font, 2);
                break;
            }
            default: {
                PFont font(c.path, kStrike);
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
    ASSERT_TRUE(std::filesystem::exists(dejavu)) << dejavu << " is missing: run scripts/install-deps";
    const std::vector<CostlyFont> fonts = {
        {"10 letters of 64 hinted loads", call_tree_font(10), first_and_last(10), Rule::cut, false},
        {"96 letters of 64 hinted loads", call_tree_font(96), first_and_last(96), Rule::cut, false},
        {"a glyph of 32,000 points interpolated in an 18-level call tree", interpolation_tree_font(32000, 18), "A",
         Rule::unhinted, false},
        {"CFF, 96 letters calling a 13-level tree of subroutines of 600 sums", subroutine_tree_font(96, 13, 600),
         first_and_last(96), Rule::cut, true},
        {"DejaVu Sans", file_bytes(dejavu), "Ag~", Rule::hinted, false},
        {"JetBrains Mono", file_bytes(velumo_test::jetbrains_mono_path()), "Ag~", Rule::hinted, false},
    };
    std::vector<References> references(fonts.size());
    std::vector<Case>       cases;
    for (size_t f = 0; f < fonts.size(); ++f) {
        const CostlyFont& font = fonts[f];
        for (const Road road : kRoadsOfFont) {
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
        for (const int pixels : {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}) {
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
// costs FreeType alone several times what one run does, and well past the
// budget's start, to load hinted. The warning tells what the font's loads
// had cost when the budget ran out: about the budget, not the budget and
// the whole letter, which is what it tells when each run is let through.
TEST_F(GlyphLoadBudgetTest, AHintedLoadStopsWithinOneRunOfTheBudget) {
    const std::string bytes = interpolation_tree_font(32, 18, 63);
    const std::string path  = (base_ / "data" / "uses.ttf").string();
    velumo_test::write_file(base_ / "data" / "uses.ttf", bytes);
    double uncut = 0.0; // FreeType's own processor time for the letter, hinted
    {
        velumo_test::ReferenceFace reference(path, kStrike);
        ASSERT_NE(reference.face, nullptr);
        const double start = process_seconds();
        ASSERT_EQ(FT_Load_Glyph(reference.face, FT_Get_Char_Index(reference.face, 'A'), FT_LOAD_DEFAULT), 0);
        uncut = process_seconds() - start;
    }
    ASSERT_GT(uncut, 1.5 * GlyphLoadBudget::START_SECONDS) << "the letter is not costly enough to show the cut";
    const std::vector<velumo_test::PieceMemory> runs = velumo_test::measure_in_child(
        {[&] {
            velumo_test::LogCapture log;
            PFont                   font(path, kStrike);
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
    EXPECT_LT(ms / 1000.0, GlyphLoadBudget::START_SECONDS + (uncut - GlyphLoadBudget::START_SECONDS) / 2)
        << "the letter alone costs " << uncut << " s hinted";
    std::printf("the letter alone: %.3f s hinted; the font's loads when the budget ran out: %.0f ms\n", uncut, ms);
}

} // namespace
