// A steady sketch on the window canvas, as a user's runs: the framework's own
// start-up and frame loop, a 1280 x 720 window with its default canvas, and
// each frame N filled rects and N filled circles with a 1 px stroke (the
// scene of bench_shape_renderer, default drawing order). After 5 frames to
// settle, it counts 15 frames, each from one draw() to the next (so the
// buffer swap and the rest of the frame loop are in), and prints one line:
//   window sketch N=<n>: <f> faults a frame, <t> ms a frame (median), peak <m> MB
// then ends. Faults are the process's minor page faults (getrusage); peak is
// its resident high-water mark. `--shapes=N` sets N (1 to 1,000,000;
// default 10,000).
// Needs a display (DISPLAY).
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "velumo/Velumo.h"

using namespace velumo;

namespace {

constexpr int SETTLE_FRAMES = 5;
constexpr int TIMED_FRAMES  = 15;

int                 shape_count = 10000;
std::vector<float>  rects;   // x, y, w, h
std::vector<float>  circles; // x, y, diameter
std::vector<double> frame_ms;
long                faults       = 0;
long                faults_start = 0;
int64_t             frame_start  = 0;
int                 frames_seen  = 0;

long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double peak_resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string   line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

} // namespace

void arguments(const std::vector<std::string>& args) {
    for (const std::string& argument : args) {
        if (argument.rfind("--shapes=", 0) != 0) continue;
        const long n = std::strtol(argument.c_str() + 9, nullptr, 10);
        if (n >= 1 && n <= 1000000) shape_count = static_cast<int>(n);
    }
}

void settings() {
    size(1280, 720);
}

void setup() {
    std::mt19937                          random(20261212);
    std::uniform_real_distribution<float> x(0.0f, 1280.0f), y(0.0f, 720.0f), extent(4.0f, 24.0f);
    for (int i = 0; i < shape_count; ++i) rects.insert(rects.end(), {x(random), y(random), extent(random), extent(random)});
    for (int i = 0; i < shape_count; ++i) circles.insert(circles.end(), {x(random), y(random), extent(random)});
}

void draw() {
    // the frame that ended here, from the previous draw() on
    if (frames_seen > SETTLE_FRAMES) {
        faults += minor_faults() - faults_start;
        frame_ms.push_back(static_cast<double>(millis() - frame_start));
    }
    if (frames_seen == SETTLE_FRAMES + TIMED_FRAMES) {
        std::sort(frame_ms.begin(), frame_ms.end());
        std::printf("window sketch N=%d: %.1f faults a frame, %.1f ms a frame (median), peak %.0f MB\n", shape_count,
                    static_cast<double>(faults) / TIMED_FRAMES, frame_ms[frame_ms.size() / 2], peak_resident_mb());
        std::fflush(stdout);
        exit();
        return;
    }
    ++frames_seen;
    faults_start = minor_faults();
    frame_start  = millis();
    background(25);
    stroke(255);
    strokeWeight(1.0f);
    fill(200, 80, 40);
    for (size_t i = 0; i < rects.size(); i += 4) rect(rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
    fill(40, 120, 220);
    for (size_t i = 0; i < circles.size(); i += 3) circle(circles[i], circles[i + 1], circles[i + 2]);
}
