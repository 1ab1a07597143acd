// A window at 60 frames per second on the OpenGL renderer. Whether the
// buffer swap or the frame timer paces the frames (the start-up report's
// "frame pacing" line says which), draw() should come every 1/60 s: the
// sketch prints the median interval over 120 frames and quits.
#include <algorithm>
#include <chrono>
#include <vector>

#include "velumo/Velumo.h"

namespace {

constexpr size_t FRAMES_MEASURED = 120;
constexpr double EXPECTED_MS     = 1000.0 / 60.0;
constexpr double TOLERANCE_MS    = 2.0;

std::vector<double>                   intervals_ms;
std::chrono::steady_clock::time_point previous;
bool                                  has_previous = false;

} // namespace

void settings() {
    velumo::size(160, 120);
    velumo::frameRate(60);
}

void draw() {
    velumo::background(static_cast<float>(velumo::frameCount % 256));
    const auto now = std::chrono::steady_clock::now();
    if (has_previous) intervals_ms.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
    previous     = now;
    has_previous = true;
    if (intervals_ms.size() < FRAMES_MEASURED) return;

    std::vector<double> sorted = intervals_ms;
    std::sort(sorted.begin(), sorted.end());
    const double middle = sorted[sorted.size() / 2];
    velumo::console("median frame interval over ", FRAMES_MEASURED, " frames: ", middle, " ms");
    const bool ok = middle > EXPECTED_MS - TOLERANCE_MS && middle < EXPECTED_MS + TOLERANCE_MS;
    velumo::console(ok ? "frame interval within tolerance" : "frame interval OUT OF TOLERANCE");
    velumo::exit();
}
