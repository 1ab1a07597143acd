// The offline render of the shipped benchmark project (64 oscillators, four
// stereo listeners, two circle transporters carrying listeners, four
// manipulators, reverb on): 60 s at 48 kHz, as fast as it goes. Reported as
// counters: "x_realtime" (rendered seconds per second of wall time; the goal
// is at least 16) and "allocations" (counted inside the render loop; the goal
// is 0).
//
// With the `tarnwick` program built, it runs the real command line
//   tarnwick --render-offline <project> --seconds 60 --sample-rate 48000 --report <file>
// and reads the counts from the report; without it, the same render runs in
// this process.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tarnwick/engine/AudioDeviceSettings.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/project/OfflineRender.h"
#include "velumo/core/Logging.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

extern char** environ;

namespace {

constexpr float render_seconds = 60.0f;

#ifdef TARNWICK_PROGRAM
// runs the program; the allocation count comes from its report
bool render_with_program(uint64_t& allocations) {
    const std::string report = (std::filesystem::temp_directory_path() / "tarnwick-bench-report.json").string();
    std::vector<std::string> args = {TARNWICK_PROGRAM, "--render-offline", TARNWICK_BENCH_PROJECT, "--seconds", "60",
                                     "--sample-rate",  "48000",            "--report",             report};
    std::vector<char*>       argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid    = 0;
    int   status = -1;
    const bool started = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    if (!started || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    auto json = velumo::loadJSONObject(report);
    std::filesystem::remove(report);
    if (!json || json->getJSONObject("allocations") == nullptr) return false;
    allocations = static_cast<uint64_t>(json->getJSONObject("allocations")->getInt("audio_thread"));
    return true;
}
#else
// the same render in this process
bool render_in_process(uint64_t& allocations) {
    tarnwick::benchmark.reset();
    tarnwick::benchmark.project = TARNWICK_BENCH_PROJECT;
    tarnwick::benchmark.seconds = render_seconds;
    tarnwick::audio_sample_rate = 48000;
    tarnwick::audio_buffer_size = -1;
    // the printed report and the log lines stay out of the benchmark's table
    std::fflush(stdout);
    const int saved_stdout = dup(1);
    const int null_fd      = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    velumo::set_console_sink([](const std::string&) {});
    velumo::set_warning_sink([](const std::string&) {}); // an empty sample library
    const int status = tarnwick::run_offline_render();
    velumo::set_console_sink(nullptr);
    velumo::set_warning_sink(nullptr);
    std::fflush(stdout);
    dup2(saved_stdout, 1);
    close(saved_stdout);
    close(null_fd);
    allocations = tarnwick::benchmark.audio_allocations.load();
    return status == 0;
}
#endif

void BM_RenderOfflineBenchmarkProject(benchmark::State& state) {
    uint64_t allocations = 0;
    double   wall        = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
#ifdef TARNWICK_PROGRAM
        const bool ok = render_with_program(allocations);
#else
        const bool ok = render_in_process(allocations);
#endif
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("the offline render failed");
            return;
        }
    }
    state.counters["x_realtime"]  = render_seconds * static_cast<double>(state.iterations()) / wall;
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_RenderOfflineBenchmarkProject)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
