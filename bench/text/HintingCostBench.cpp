// What a font whose hinting costs far more than its bytes costs a sketch:
// the 96-letter font of CostlyHintingFonts.h (every letter half a second of
// FreeType's hinting, were it all run), and the CFF font of 96 letters
// calling a tree of subroutines, each opened by loadFont, from a file and
// from bytes with the default character set and measured by textWidth("A"),
// which builds its atlas. peak_mb is the process's peak resident memory
// during the run.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "graphics/core/CostlyHintingFonts.h"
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

enum class Source { load_font, file, bytes };

const char* source_name(Source source) {
    switch (source) {
        case Source::load_font: return "loadFont(path)";
        case Source::file: return "PFont(path)";
        default: return "PFont(bytes, n)";
    }
}

void open_and_measure(benchmark::State& state, const std::string& bytes, const char* name) {
    const auto source = static_cast<Source>(state.range(0));
    // a folder of this run's own, so no one else's file stands at the name
    std::string folder = (std::filesystem::temp_directory_path() / "velumo-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = folder + "/" + name;
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    reset_peak_resident();
    for (auto _ : state) {
        std::unique_ptr<velumo::PFont> font;
        switch (source) {
            case Source::load_font: font.reset(velumo::loadFont(path, 16.0f)); break;
            case Source::file: font = std::make_unique<velumo::PFont>(path, 16.0f); break;
            case Source::bytes:
                font = std::make_unique<velumo::PFont>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                       16.0f);
                break;
        }
        if (font == nullptr) {
            state.SkipWithError("the font did not load");
            break;
        }
        benchmark::DoNotOptimize(font->get_text_width("A", 1));
    }
    state.counters["peak_mb"] = peak_resident_mb();
    state.SetLabel(source_name(source));
    std::filesystem::remove_all(folder);
}

void BM_CallTreeFontTextWidth(benchmark::State& state) {
    open_and_measure(state, call_tree_font(96), "call-tree.ttf");
}
BENCHMARK(BM_CallTreeFontTextWidth)->DenseRange(0, 2)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SubroutineTreeFontTextWidth(benchmark::State& state) {
    open_and_measure(state, subroutine_tree_font(96, 13, 40), "subroutine-tree.otf");
}
BENCHMARK(BM_SubroutineTreeFontTextWidth)->DenseRange(0, 2)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
