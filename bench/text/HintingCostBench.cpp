// What a font whose glyphs cost far more than their bytes costs a sketch in
// all, on each road a sketch takes: opened by loadFont (a data URI) or from
// bytes and measured by textWidth("A"), which builds its atlas; from bytes
// at 20 sizes; at two pixel densities; get_text_contours of 20 letters,
// called 5 times; and all of those one after another from the same bytes.
// The fonts are the costly ones of CostlyHintingFonts.h: 10 letters of 64
// hinted loads over a 20-level call tree (4.5 KB), one glyph of 32,000
// points interpolated in an 18-level call tree, and a CFF font of 96
// letters calling a 13-level tree of subroutines of 600 sums (9 KB).
// Beside them, a font whose glyphs read slowly: 32,767 glyphs without hinting
// programs, each of 32,000 points (260 KB), which must all be read before
// FreeType's auto-hinter may hint the font. And the
// everyday road: AR PL UMing (fonts-arphic-uming, 21 MB, 27,123 glyphs
// without hinting programs), which the auto-hinter hints; skipped when it is
// not installed. Each iteration opens contents of its own (the font's bytes
// and a tail no reader looks at), as a font's budget is kept for the
// process's life.
// cpu_s is the process's processor time for the road, peak_mb its peak
// resident memory during the run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <fstream>
#include <memory>
#include <string>

#include "graphics/core/CostlyHintingFonts.h"
#include "support/Base64.h"
#include "velumo/graphics/MediaLoading.h"
#include "velumo/graphics/PFont.h"

namespace {

using namespace velumo_test::costly_hinting;

void reset_peak_resident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

double peak_resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string   line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

double process_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

enum Road { load_font, bytes, sizes, densities, outlines, all };

const char* road_name(int road) {
    switch (road) {
        case load_font: return "loadFont(data URI)";
        case bytes: return "PFont(bytes, n)";
        case sizes: return "20 sizes";
        case densities: return "two densities";
        case outlines: return "outlines x5";
        default: return "all of them";
    }
}

void use(const std::string& font_bytes, int road) {
    const auto data = reinterpret_cast<const uint8_t*>(font_bytes.data());
    switch (road) {
        case load_font: {
            std::unique_ptr<velumo::PFont> font(
                velumo::loadFont("data:font/ttf;base64," + velumo_test::base64(font_bytes), 16.0f));
            if (font != nullptr) benchmark::DoNotOptimize(font->get_text_width("A", 1));
            break;
        }
        case bytes: {
            velumo::PFont font(data, font_bytes.size(), 16.0f);
            benchmark::DoNotOptimize(font.get_text_width("A", 1));
            break;
        }
        case sizes:
            for (int size = 16; size < 36; ++size) {
                velumo::PFont font(data, font_bytes.size(), static_cast<float>(size));
                benchmark::DoNotOptimize(font.get_text_width("A", 1));
            }
            break;
        case densities: {
            velumo::PFont font(data, font_bytes.size(), 16.0f);
            benchmark::DoNotOptimize(font.get_text_width("A", 1));
            benchmark::DoNotOptimize(font.get_text_width("A", 2));
            break;
        }
        case outlines: {
            velumo::PFont font(data, font_bytes.size(), 16.0f);
            std::string   text;
            for (const uint32_t point : letters(20)) text += utf8(point);
            for (int call = 0; call < 5; ++call) {
                velumo::TextContours contours;
                font.get_text_contours(text, contours);
                benchmark::DoNotOptimize(contours.data());
            }
            break;
        }
        default:
            for (int each = load_font; each < all; ++each) use(font_bytes, each);
            break;
    }
}

void run(benchmark::State& state, const std::string& font_bytes) {
    static int tail = 0; // across every run of the process
    const auto road = static_cast<int>(state.range(0));
    double     cpu  = 0.0;
    reset_peak_resident();
    for (auto _ : state) {
        const std::string contents = font_bytes + "iteration " + std::to_string(tail++);
        const double      start    = process_seconds();
        use(contents, road);
        cpu += process_seconds() - start;
    }
    state.counters["cpu_s"]   = cpu / static_cast<double>(state.iterations());
    state.counters["peak_mb"] = peak_resident_mb();
    state.SetLabel(road_name(road));
}

void BM_CallTreeFont(benchmark::State& state) { run(state, call_tree_font(10)); }
BENCHMARK(BM_CallTreeFont)->DenseRange(load_font, all)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InterpolationTreeFont(benchmark::State& state) { run(state, interpolation_tree_font(32000, 18)); }
BENCHMARK(BM_InterpolationTreeFont)->DenseRange(load_font, all)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SubroutineTreeFont(benchmark::State& state) { run(state, subroutine_tree_font(96, 13, 600)); }
BENCHMARK(BM_SubroutineTreeFont)->DenseRange(load_font, all)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SlowReadingFont(benchmark::State& state) { run(state, slow_reading_font(32767, 32000)); }
BENCHMARK(BM_SlowReadingFont)->DenseRange(load_font, all)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UnhintedDistributionFont(benchmark::State& state) {
    static const std::string bytes = velumo_test::crafted::file_bytes("/usr/share/fonts/truetype/arphic/uming.ttc");
    if (bytes.empty()) {
        state.SkipWithError("uming.ttc is missing: run scripts/install-deps");
        for (auto _ : state) {
        }
        return;
    }
    run(state, bytes);
}
BENCHMARK(BM_UnhintedDistributionFont)->DenseRange(load_font, all)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
