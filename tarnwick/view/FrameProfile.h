#pragma once
// The frame profiler behind --profile-frames: the time between the starts of
// consecutive frames and the time each frame's drawing took, summed up in
// one console line every 300 frames.
//
// Both series have their capacity reserved up front and are emptied (never
// shrunk) after each report, so a profiled frame allocates nothing after the
// first report. The first profiled frame has no interval: the first report
// therefore covers 300 intervals and 301 draw times. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// Frames per refresh count: an interval of f ms counts as
// max(1, min(4, int(f / 16.666666 + 0.5))) periods of 60 Hz.
struct FrameProfileStats {
    float fps = 0.0f;
    float p50 = 0.0f, p95 = 0.0f, p99 = 0.0f, interval_max = 0.0f;
    float draw_mean = 0.0f, draw_max = 0.0f;
    int   periods[4] = {0, 0, 0, 0}; // 1, 2, 3, 4+
};

struct FrameProfile {
    int                frames_per_report = 300;
    std::vector<float> intervals;  // ms between frame starts
    std::vector<float> draw_times; // ms from a frame's start to the end of its drawing
    int64_t            frame_start_ns  = 0;
    bool               has_frame_start = false;

    FrameProfile();

    void frame_begin();
    void frame_end();
    // the same at a given monotonic time in nanoseconds
    void frame_begin_at(int64_t now_ns);
    void frame_end_at(int64_t now_ns);

    FrameProfileStats statistics() const;
    // prints the summary line of the present series on the console
    void report_frame_profile() const;
};

// The console text of a summary: "FRAMES fps(avg) ... | vblanks 1:.. 2:.. 3:.. 4+:..".
std::string format_frame_profile(const FrameProfileStats& stats);

// the one profiler of the process, fed by the draw hook while `profile_frames` is set
extern FrameProfile frame_profile;

} // namespace tarnwick
