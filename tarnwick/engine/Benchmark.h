#pragma once
// The benchmark record: the run's configuration from the command line, the
// measurement window, the pre-sized series of frame and audio timings, the
// underrun events, the allocation count of the audio path, and the JSON
// report that a benchmark run and an offline render print at the end.
//
// All storage is sized once by `reserve` before measuring starts and does
// not depend on the run's length (a 24-hour offline render measures in the
// same memory as a 10-second one); recording a value is a few stores and
// increments, so the audio thread never allocates here. The audio thread writes the audio side, the main
// thread the frame side, without a lock; the counters that the main thread
// reads while the audio thread may still write (the series' counts, the
// start time, the phase, the underrun and allocation counts) are atomics, so
// a report taken mid-run sees whole values, never torn ones.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

enum BenchmarkPhase : uint32_t {
    PHASE_STARTUP     = 0, // before the first frame
    PHASE_FIRST_FRAME = 1,
    PHASE_STEADY      = 2,
};

// "startup", "first_frame", "steady"; "startup" for anything else
const char* benchmark_phase_name(uint32_t phase);

// Milliseconds, in storage that does not grow with the run's length: the
// first values as they came (at most `max_exact_values`), a fixed histogram
// of every value and running count, sum, minimum and maximum. While a run
// fits the kept values its percentiles are exact; past that they come from
// the histogram, whose buckets are 1/128 of an octave wide, and are within
// 0.4 % of the exact value (count, max and mean stay exact).
struct SampleSeries {
    static constexpr size_t max_exact_values = 65536;
    // bucket 0 holds zero (and anything below 2^-24 ms); then 128 buckets
    // per octave from 2^-24 ms to 2^24 ms (4.6 hours), the last one open
    static constexpr int    octave_buckets_bits = 7;
    static constexpr int    lowest_octave       = -24;
    static constexpr int    octaves             = 48;
    static constexpr size_t histogram_size      = 1 + (size_t{octaves} << octave_buckets_bits);

    std::vector<float>                 values;    // the first values as they came
    std::vector<std::atomic<uint64_t>> histogram; // empty until `reserve`
    std::atomic<uint64_t>              count{0};
    std::atomic<double>                sum{0.0};
    std::atomic<float>                 minimum{0.0f}, maximum{0.0f};

    // room for `exact` values as they came (capped at max_exact_values) and
    // the histogram; 0 leaves no room at all, and values are then dropped
    void reserve(size_t exact);
    void clear();

    // Records v when room was reserved. One writer; readers see whole
    // values (a report taken mid-run).
    void record(float v) {
        if (histogram.empty()) return;
        const uint64_t n = count.load(std::memory_order_relaxed);
        if (n < values.size()) values[n] = v;
        std::atomic<uint64_t>& bucket = histogram[histogram_bucket(v)];
        bucket.store(bucket.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        sum.store(sum.load(std::memory_order_relaxed) + static_cast<double>(v), std::memory_order_relaxed);
        if (n == 0 || v < minimum.load(std::memory_order_relaxed)) minimum.store(v, std::memory_order_relaxed);
        if (n == 0 || v > maximum.load(std::memory_order_relaxed)) maximum.store(v, std::memory_order_relaxed);
        count.store(n + 1, std::memory_order_release);
    }

    // the bucket of v: 0 for zero, negatives, NaN and values below the range
    static size_t histogram_bucket(float v);
    // the middle of bucket b (0 for bucket 0)
    static double bucket_middle(size_t b);
};

struct UnderrunEvent {
    double  time  = 0.0; // seconds since start_time
    int32_t phase = 0;   // a BenchmarkPhase
};

// The nine stamps of one benchmarked frame (monotonic nanoseconds, 0 = not taken).
struct FrameStamps {
    uint64_t frame_start          = 0;
    uint64_t lock_acquired        = 0;
    uint64_t update_done          = 0;
    uint64_t scene_drawn          = 0;
    uint64_t scene_shown          = 0;
    uint64_t overlays_drawn       = 0;
    uint64_t second_window_drawn  = 0;
    uint64_t lock_released        = 0;
    uint64_t frame_end            = 0;
};

// audio_split's order, also the report's "split" keys
constexpr std::array<const char*, 5> audio_split_names{"transporters", "manipulators", "generators", "listeners",
                                                       "reverb"};

struct Benchmark {
    bool        enabled = false; // --benchmark or --render-offline with a project
    bool        offline = false; // --render-offline
    std::string project;
    std::string report; // empty: print only
    std::string out;    // the offline render's WAV
    float       seconds = 10.0f;

    std::atomic<uint64_t>      start_time{0}; // first recorded audio block; 0 = not started
    std::atomic<uint32_t>      phase{PHASE_STARTUP};
    uint32_t                   underruns_seen = 0;
    std::vector<UnderrunEvent> underrun_events;
    std::atomic<uint64_t>      underrun_event_count{0};
    uint64_t                   allocations_base = 0;
    std::atomic<uint64_t>      audio_allocations{0};
    bool                       allocations_base_taken = false;
    uint64_t                   last_frame_start       = 0;
    // the first frame's start, where the measured window opens, known from
    // the moment that frame starts: read by the audio thread; 0 = none yet
    std::atomic<uint64_t>      first_frame_start{0};
    // the start of a measured frame still being drawn (0: none), and the
    // end of the last measured frame: the measured time lasts until then
    std::atomic<uint64_t>      measured_frame_open{0};
    std::atomic<uint64_t>      measured_frames_end{0};

    SampleSeries                audio_lock_wait, audio_compute;
    std::array<SampleSeries, 5> audio_split;
    SampleSeries frame_interval, frame_draw, frame_lock_wait, frame_lock_held, frame_update, frame_scene, frame_blit,
        frame_osd, frame_second_window;

    int         window_width = 0, window_height = 0, window_density = 0, second_width = 0, second_height = 0;
    bool        fullscreen = false;
    std::string gpu;
    uint32_t    buffer_size = 0, sample_rate = 0;

    // back to the start values (series emptied), as before a run
    void reset();
    void set_audio_config(uint32_t buffer_frames, uint32_t rate);
    // every series keeps (seconds + 2) x 1500 values as they came, at most
    // SampleSeries::max_exact_values, the rest in its histogram; the
    // underrun events get 4096 slots
    void reserve();
    void set_window(int width, int height, int density, int second_w, int second_h, bool is_fullscreen,
                    const std::string& renderer);
    // The measured window: `seconds` long from the first frame's start (an
    // offline render measures every block). A machine that takes seconds to
    // show the first frame (shaders compiled under load) still measures
    // that frame and those that follow; the first frame's own interval is
    // not one.
    bool in_window(uint64_t now_ns) const;
    // The measured time, which the audio blocks are counted in: from the
    // first frame's start until `seconds` later, or until the last measured
    // frame ends when that is later (a frame is never cut, and the blocks
    // played while it was drawn are part of what it measured).
    bool in_measured_time(uint64_t now_ns) const;
    // one audio callback, counted when it started in the measured time;
    // times in nanoseconds, `stage_times` five values (or null)
    void record_audio_block(uint64_t start, uint64_t lock_wait, uint64_t compute, const uint64_t* stage_times,
                            uint32_t underruns);
    // A frame begins at `start_ns` (before record_frame of the same frame):
    // the first one opens the measured time at once, so the audio thread
    // counts the blocks played while it is drawn, and labels the underruns
    // PHASE_FIRST_FRAME until it is recorded. True for the first frame.
    bool frame_started(uint64_t start_ns);
    // A frame has ended: the underruns from now on are PHASE_STEADY.
    void record_frame(const FrameStamps& stamps);
    // the window has closed, a little while ago, and the device has run
    bool finished() const;
    bool finished_at(uint64_t now_ns) const;
    // No audio block has come in the `limit` seconds since the first frame:
    // the device does not run, and the run, which ends only once it has,
    // never would.
    bool audio_absent_at(uint64_t now_ns, double limit) const;

    // What a finished run's report would hold nothing of, so that the run
    // ends with a line naming it instead: "frame" when no frame was
    // measured, else "audio block" when no block was counted in the
    // measured time; null when there is a report to give.
    const char* nothing_measured() const;
    // the whole report text
    std::string report_text() const;
    // prints the report where console lines go; writes it to `report` when set
    // (through a file with no name until it is whole, velumo::write_output_file;
    // a folder or an unwritable path is a warning, a stop signal that
    // ends the wait for a FIFO's reader is left for the run to tell). False
    // only when a report file was asked for and not written.
    bool write_report() const;

private:
    std::array<SampleSeries*, 16> all_series();
};

// the one record of the process
extern Benchmark benchmark;

// the monotonic clock in nanoseconds
uint64_t monotonic_ns();

// {"p50": .., "p95": .., "p99": .., "max": .., "mean": .., "count": n} of the recorded values
std::string format_statistics(const SampleSeries& series);

// The text as a JSON string: quote and backslash escaped, bytes below 32
// dropped, valid UTF-8 copied, every byte of an invalid sequence written as \ufffd.
std::string json_quote(const std::string& text);

} // namespace tarnwick
