// Parse and indented write of a ~10 MB document of a few thousand
// entity-like objects, for the JSON module, nlohmann-json and RapidJSON
// (full-precision floats) in the same run. Goals: parse within 1.5x of
// RapidJSON, write at least as fast as RapidJSON.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <string>

#include "velumo/data/json/JSON.h"

namespace {

// A scene-like document: entities with a name, a few numbers, flags, a
// nested position and a path of points, about 10 MB written with indent 2.
const std::string& document_text() {
    // The lambda runs once, on the first call, and later calls return the same string. Each
    // benchmark calls this before its timed loop, so building the document is not measured.
    static const std::string text = [] {
        velumo::JSONArray entities;
        uint32_t          seed = 12345;
        // A linear congruential generator with a fixed seed, wrapping modulo 2^32, so each run
        // gets the same document. The top 24 bits fit a float exactly, which keeps the result
        // below 1. The first call turns 12345 into 87628868, the shift gives 342300, and the
        // result is about 0.0204, so the first radius is about 54.08.
        auto              next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < 4000; ++i) {
            velumo::JSONObject entity;
            entity.setInt("id", i);
            entity.setString("type", i % 3 == 0 ? "oscillator" : (i % 3 == 1 ? "sampler" : "listener"));
            // The quotes make the writers escape and the parsers unescape.
            entity.setString("name", "entity number " + std::to_string(i) + " with a \"quoted\" label");
            entity.setFloat("radius", 50.0f + 200.0f * next());
            entity.setFloat("frequency", 110.0f * (1.0f + 7.0f * next()));
            entity.setFloat("volume", next());
            entity.setBoolean("muted", i % 7 == 0);
            entity.setInt("wave", i % 5);
            velumo::JSONObject position;
            position.setFloat("x", 1920.0f * next());
            position.setFloat("y", 1080.0f * next());
            entity.setJSONObject("position", position);
            velumo::JSONArray path;
            // These 60 floats outnumber the five others in an entity, so number conversion weighs
            // heavily in the results.
            for (int p = 0; p < 30; ++p) {
                velumo::JSONObject point;
                point.setFloat("x", 1000.0f * next() - 500.0f);
                point.setFloat("y", 1000.0f * next() - 500.0f);
                path.append(point);
            }
            entity.setJSONArray("path", path);
            entities.append(entity);
        }
        velumo::JSONObject root;
        root.setInt("version", 4);
        root.setJSONArray("generators", entities);
        return root.serialize(2);
    }();
    return text;
}

// Call it after the loop, when the iteration count is final. Write benchmarks also count the size
// of the shared text, not of their own output, so that all rates have the same base.
void report_size(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document_text().size()));
}

void BM_Parse_Velumo(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        // The result goes out of scope within the iteration, so its destructor is timed too.
        auto object = velumo::parse_json_object(text, "bench");
        benchmark::DoNotOptimize(object);
    }
    report_size(state);
}

void BM_Parse_RapidJSON(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        // A new document each time: one parsed into repeatedly would keep adding to its memory
        // pool.
        rapidjson::Document document;
        // The flag asks for correctly rounded doubles, which costs more than the library's default
        // conversion.
        document.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str(), text.size());
        benchmark::DoNotOptimize(document.HasParseError());
    }
    report_size(state);
}

void BM_Parse_Nlohmann(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        auto document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    report_size(state);
}

void BM_WriteIndented_Velumo(benchmark::State& state) {
    // Parsed ahead of the loop, so only serialising is timed.
    const auto object = velumo::parse_json_object(document_text(), "bench");
    for (auto _ : state) {
        std::string text = object->serialize(2);
        benchmark::DoNotOptimize(text);
    }
    report_size(state);
}

void BM_WriteIndented_RapidJSON(benchmark::State& state) {
    const std::string&  source = document_text();
    rapidjson::Document document;
    document.Parse<rapidjson::kParseFullPrecisionFlag>(source.c_str(), source.size());
    for (auto _ : state) {
        rapidjson::StringBuffer                          buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        // PrettyWriter indents by four spaces unless told otherwise; two matches the other
        // writers.
        writer.SetIndent(' ', 2);
        document.Accept(writer);
        // The copy is deliberate work: the other two writers also end with a std::string.
        std::string text(buffer.GetString(), buffer.GetSize());
        benchmark::DoNotOptimize(text);
    }
    report_size(state);
}

void BM_WriteIndented_Nlohmann(benchmark::State& state) {
    const auto document = nlohmann::json::parse(document_text());
    for (auto _ : state) {
        std::string text = document.dump(2);
        benchmark::DoNotOptimize(text);
    }
    report_size(state);
}

} // namespace

BENCHMARK(BM_Parse_Velumo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_RapidJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteIndented_Velumo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteIndented_RapidJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteIndented_Nlohmann)->Unit(benchmark::kMillisecond);

// Defines main, so this source needs a program of its own.
BENCHMARK_MAIN();
