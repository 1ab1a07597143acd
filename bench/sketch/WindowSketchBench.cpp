// A steady sketch on the window canvas, as a user's runs: the framework's own
// start-up and frame loop, a 1280 x 720 window with its default canvas, and
// each frame N filled rects and N filled circles with a 1 px stroke (the
// scene of bench_shape_renderer, default drawing order). It first lets the
// process settle: at least 5 frames, and on until its resident memory has
// not grown for 5 frames in a row (at most 200 frames). Mesa's software
// rasteriser allocates the work it has queued and frees it once drawn; when
// its threads fall behind the thread that submits (two cores, a loaded
// machine) more work waits at once, and the heap's high-water mark climbs
// over the first 20 or so frames of 10,000 shapes: pages faulted in once,
// not every frame (the heap grows, nothing is handed back), which a fixed
// 5-frame settle counted as steady. Then it counts 15 frames, each from one
// draw() to the next (so the buffer swap and the rest of the frame loop are
// in), and prints one line:
//   window sketch N=<n>: <f> faults a frame, <t> ms a frame (median), peak <m> MB, settled in <s> frames
// then ends ("not settled" after 200 frames of growth). Faults are the
// process's minor page faults (getrusage); peak is its resident high-water
// mark. `--shapes=N` sets N (1 to 1,000,000; default 10,000).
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

constexpr int MIN_SETTLE_FRAMES = 5;
constexpr int MAX_SETTLE_FRAMES = 200;
constexpr int FLAT_FRAMES       = 5; // frames in a row without growth that count as settled
constexpr int TIMED_FRAMES      = 15;

int                 shape_count = 10000;
std::vector<float>  rects;   // x, y, w, h
std::vector<float>  circles; // x, y, diameter
std::vector<double> frame_ms;
long                faults       = 0;
long                faults_start = 0;
int64_t             frame_start  = 0;
int                 frames_seen  = 0;  // frames drawn so far
int                 settle_end   = -1; // the frame the timed ones start after, once settled
int                 flat_frames  = 0;  // settle frames in a row that grew no resident memory
long                last_resident_kb = 0;

long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// a field of /proc/self/status in kB, 0 when it cannot be read
long status_kb(const char* field) {
    std::ifstream     status("/proc/self/status");
    std::string       line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return 0;
}

double peak_resident_mb() { return static_cast<double>(status_kb("VmHWM")) / 1024.0; }

// Whether the settle frames are over, given the frame that just ended.
bool settled_after_frame() {
    const long resident = status_kb("VmRSS");
    flat_frames         = resident <= last_resident_kb ? flat_frames + 1 : 0;
    last_resident_kb    = std::max(last_resident_kb, resident);
    return (frames_seen >= MIN_SETTLE_FRAMES && flat_frames >= FLAT_FRAMES) || frames_seen >= MAX_SETTLE_FRAMES;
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
    if (settle_end >= 0 && frames_seen > settle_end) {
        faults += minor_faults() - faults_start;
        frame_ms.push_back(static_cast<double>(millis() - frame_start));
    } else if (frames_seen > 0 && settled_after_frame()) {
        settle_end = frames_seen;
    }
    if (settle_end >= 0 && frames_seen == settle_end + TIMED_FRAMES) {
        std::sort(frame_ms.begin(), frame_ms.end());
        const bool settled = flat_frames >= FLAT_FRAMES;
        std::printf("window sketch N=%d: %.1f faults a frame, %.1f ms a frame (median), peak %.0f MB, %s %d frames\n",
                    shape_count, static_cast<double>(faults) / TIMED_FRAMES, frame_ms[frame_ms.size() / 2],
                    peak_resident_mb(), settled ? "settled in" : "not settled after", settle_end);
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
