// What a font whose hinting costs far more than its bytes costs a sketch:
// the 96-letter font of CostlyHintingFonts.h (every letter half a second of
// FreeType's hinting, were it all run), and the CFF font of 96 letters
// calling a tree of subroutines, each opened from a file and from bytes with
// the default character set and measured by textWidth("A"), which builds its
// atlas. peak_mb is the process's peak resident memory during the run.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "graphics/core/CostlyHintingFonts.h"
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

enum class Source { file, bytes };

void open_and_measure(benchmark::State& state, const std::string& bytes, const char* name) {
    const bool from_file = static_cast<Source>(state.range(0)) == Source::file;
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
        const auto font = from_file ? std::make_unique<velumo::PFont>(path, 16.0f)
                                    : std::make_unique<velumo::PFont>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                                      bytes.size(), 16.0f);
        benchmark::DoNotOptimize(font->get_text_width("A", 1));
    }
    state.counters["peak_mb"] = peak_resident_mb();
    state.SetLabel(from_file ? "PFont(path)" : "PFont(bytes, n)");
    std::filesystem::remove_all(folder);
}

void BM_CallTreeFontTextWidth(benchmark::State& state) {
    open_and_measure(state, call_tree_font(96), "call-tree.ttf");
}
BENCHMARK(BM_CallTreeFontTextWidth)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SubroutineTreeFontTextWidth(benchmark::State& state) {
    open_and_measure(state, subroutine_tree_font(96, 13, 40), "subroutine-tree.otf");
}
BENCHMARK(BM_SubroutineTreeFontTextWidth)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
