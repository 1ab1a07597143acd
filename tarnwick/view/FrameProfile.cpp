// Frame pacing statistics: see FrameProfile.h.
#include "tarnwick/view/FrameProfile.h"

#include <algorithm>
#include <cstdio>

#include "tarnwick/engine/Benchmark.h"
#include "velumo/core/Logging.h"

namespace tarnwick {

// Collects two series of frame timings and condenses them into a printed summary. frame_begin_at
// adds the interval since the previous start; frame_end_at adds the draw time and, once enough
// intervals are held, reports and empties both series. Calls must therefore come in begin and end
// pairs, and an end before the first begin is ignored. The versions without a time argument only
// supply the monotonic clock.
FrameProfile frame_profile;

namespace {

float milliseconds(int64_t ns) { return static_cast<float>(ns) / 1000000.0f; }

float mean_of(const std::vector<float>& values) {
    if (values.empty()) return 0.0f;
    float sum = 0.0f;
    for (const float v : values) sum += v;
    return sum / static_cast<float>(values.size());
}

// the value at int(p x n) (at most n - 1) of the sorted values; 0 when empty
float percentile_of(const std::vector<float>& sorted, float p) {
    if (sorted.empty()) return 0.0f;
    const size_t n     = sorted.size();
    size_t       index = static_cast<size_t>(p * static_cast<float>(n));
    // With 300 values, p 0.5 reads index 150, while p 1.0 gives 300 and is pulled back to 299, the
    // largest value. statistics gets its maxima this way.
    if (index > n - 1) index = n - 1;
    return sorted[index];
}

std::string one_decimal(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    return text;
}

} // namespace

FrameProfile::FrameProfile() {
    intervals.reserve(300);
    draw_times.reserve(300);
}

void FrameProfile::frame_begin() { frame_begin_at(static_cast<int64_t>(monotonic_ns())); }
void FrameProfile::frame_end() { frame_end_at(static_cast<int64_t>(monotonic_ns())); }

void FrameProfile::frame_begin_at(int64_t now_ns) {
    // The subtraction is done in 64-bit integers before the conversion, because a float could not
    // hold a large nanosecond time precisely enough.
    if (has_frame_start) intervals.push_back(milliseconds(now_ns - frame_start_ns));
    frame_start_ns  = now_ns;
    has_frame_start = true;
}

void FrameProfile::frame_end_at(int64_t now_ns) {
    if (!has_frame_start) return;
    draw_times.push_back(milliseconds(now_ns - frame_start_ns));
    if (static_cast<int64_t>(intervals.size()) >= frames_per_report) {
        report_frame_profile();
        // frame_start_ns and has_frame_start are kept, so the next begin still yields an interval,
        // one that includes the time spent printing the report.
        intervals.clear();
        draw_times.clear();
    }
}

FrameProfileStats FrameProfile::statistics() const {
    FrameProfileStats s;
    for (const float f : intervals) {
        // Adding 0.5 rounds to the nearest period: 40 ms is 2.4 periods and counts as 2. 5 ms
        // comes to 0 and is raised to 1, and 100 ms comes to 6 and is lowered to 4.
        int k = static_cast<int>(f / 16.666666f + 0.5f);
        k     = std::min(k, 4);
        if (k <= 0) k = 1;
        ++s.periods[k - 1];
    }
    const float mean_interval = mean_of(intervals);
    // The rate comes from the mean interval, not from averaging per-frame rates: 10 ms and 30 ms
    // average 20 ms, so 50 fps.
    s.fps                     = mean_interval > 0.0f ? 1000.0f / mean_interval : 0.0f;

    // Sorting a copy leaves the recorded series in frame order.
    std::vector<float> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    s.p50          = percentile_of(sorted, 0.5f);
    s.p95          = percentile_of(sorted, 0.95f);
    s.p99          = percentile_of(sorted, 0.99f);
    s.interval_max = percentile_of(sorted, 1.0f);

    std::vector<float> draws = draw_times;
    std::sort(draws.begin(), draws.end());
    s.draw_mean = mean_of(draw_times);
    s.draw_max  = percentile_of(draws, 1.0f);
    return s;
}

std::string format_frame_profile(const FrameProfileStats& s) {
    return "FRAMES fps(avg) " + one_decimal(s.fps) + " | interval ms p50 " + one_decimal(s.p50) + " p95 " +
           one_decimal(s.p95) + " p99 " + one_decimal(s.p99) + " max " + one_decimal(s.interval_max) +
           " | draw ms avg " + one_decimal(s.draw_mean) + " max " + one_decimal(s.draw_max) + " | vblanks 1:" +
           std::to_string(s.periods[0]) + " 2:" + std::to_string(s.periods[1]) + " 3:" +
           std::to_string(s.periods[2]) + " 4+:" + std::to_string(s.periods[3]);
}

// Clears nothing, so it can also be called between the regular reports.
void FrameProfile::report_frame_profile() const { velumo::console(format_frame_profile(statistics())); }

} // namespace tarnwick
