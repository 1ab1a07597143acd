// Reading and writing tables of growing size. The time per row should stay
// flat as the row count grows: a rise means some step has become quadratic
// (row re-binding on every append was the one to watch).
#include <benchmark/benchmark.h>

#include <string>

#include "velumo/data/table/Table.h"

namespace {

std::string sample_csv(int rows) {
    std::string text = "id,name,value,note\n";
    for (int i = 0; i < rows; ++i) {
        text += std::to_string(i) + ",name " + std::to_string(i) + "," + std::to_string(i * 0.5) +
                ",\"a, quoted \"\"note\"\"\"\n";
    }
    return text;
}

void BM_ParseCsv(benchmark::State& state) {
    const std::string text = sample_csv(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        velumo::Table table(text, "header");
        benchmark::DoNotOptimize(table.getRowCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseCsv)->RangeMultiplier(10)->Range(1000, 100000);

void BM_WriteCsv(benchmark::State& state) {
    const velumo::Table table(sample_csv(static_cast<int>(state.range(0))), "header");
    for (auto _ : state) benchmark::DoNotOptimize(table.toString("header"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteCsv)->RangeMultiplier(10)->Range(1000, 100000);

void BM_AddRows(benchmark::State& state) {
    const std::vector<std::string> values = {"1", "two", "3.5", "four"};
    for (auto _ : state) {
        velumo::Table table;
        for (int64_t i = 0; i < state.range(0); ++i) table.addRow(values);
        benchmark::DoNotOptimize(table.getRowCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddRows)->RangeMultiplier(10)->Range(1000, 100000);

} // namespace
