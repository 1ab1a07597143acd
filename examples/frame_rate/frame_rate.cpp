// A window drawn at 30 frames per second. The sketch measures the interval
// between its draw() calls over 60 frames and prints the median, which
// should be 1/30 s (33.3 ms) whatever the sleep's small delays are: the
// frame loop keeps a steady schedule rather than waiting a full interval
// after each late frame.
#include <algorithm>
#include <chrono>
#include <vector>

#include "velumo/Velumo.h"

namespace {

constexpr size_t FRAMES_MEASURED   = 60;
constexpr double EXPECTED_MS       = 1000.0 / 30.0;
constexpr double TOLERANCE_MS      = 4.0;

std::vector<double>                   intervals_ms;
std::chrono::steady_clock::time_point previous;
bool                                  has_previous = false;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

void settings() {
    velumo::size(160, 120);
    velumo::frameRate(30);
}

void draw() {
    const auto now = std::chrono::steady_clock::now();
    if (has_previous) intervals_ms.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
    previous     = now;
    has_previous = true;
    if (intervals_ms.size() < FRAMES_MEASURED) return;

    const double middle = median(intervals_ms);
    velumo::console("median frame interval over ", FRAMES_MEASURED, " frames: ", middle, " ms");
    const bool ok = middle > EXPECTED_MS - TOLERANCE_MS && middle < EXPECTED_MS + TOLERANCE_MS;
    velumo::console(ok ? "frame interval within tolerance" : "frame interval OUT OF TOLERANCE");
    velumo::exit();
}
