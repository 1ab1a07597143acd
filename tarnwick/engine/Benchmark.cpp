// The benchmark record and its report (see Benchmark.h).
//
// The report is built by hand rather than through the JSON writer: its
// layout (one series per line, statistics with four decimals) is part of what
// scripts compare between runs, and building it allocates only at the end of
// a run, never while measuring.
#include "tarnwick/engine/Benchmark.h"

#include <sys/utsname.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tarnwick/engine/AllocationCounting.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"
#include "velumo/core/StopSignals.h"

#ifndef TARNWICK_BUILD_TYPE
// Gathers timings from the audio path and the frame loop during a run and writes them out as JSON.
// After reserve has made the room, frame_started stamps the first frame, which opens a window of
// `seconds`; record_audio_block and record_frame drop timings outside the measured time, except
// offline, where the window is always open. The two paths meet in atomics that carry the frame
// stamps, with release stores paired to acquire loads. finished_at and audio_absent_at read those
// stamps to tell when to stop, and write_report formats the collected series.
#define TARNWICK_BUILD_TYPE ""
#endif

namespace tarnwick {

Benchmark benchmark;

namespace {

constexpr double startup_seconds  = 0.5; // underruns this soon after the first audio block are start-up's
constexpr double finish_margin    = 0.2; // the run ends this long after the window closes
// Fixed room for underrun events; once it is full, record_audio_block stores no further ones.
constexpr size_t underrun_slots   = 4096;
constexpr float  values_per_second = 1500.0f;

// d(a, b) of the frame series: milliseconds, 0 when a stamp is missing or out of order
float stamp_ms(uint64_t a, uint64_t b) {
    // The stamps are unsigned, so subtracting a later one would wrap to a huge duration.
    if (a == 0 || b == 0 || b < a) return 0.0f;
    return static_cast<float>(b - a) * 1e-6f;
}

float ns_to_ms(uint64_t ns) { return static_cast<float>(ns) * 1e-6f; }


// the length of the valid UTF-8 sequence at text[i], or 0 when it is not one
size_t utf8_sequence_length(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t              length;
    uint32_t            code;
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so they are refused here and the
    // overlong test below needs only lengths 3 and 4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code   = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code   = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code   = lead & 0x07u;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to length - 1 bytes past the lead.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    const bool overlong  = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // The lead F4 still allows codes past the Unicode range: F4 90 80 80 decodes to 0x110000 and
    // is refused here.
    if (overlong || surrogate || code > 0x10FFFF) return 0;
    return length;
}

std::string build_type() {
    const std::string type = TARNWICK_BUILD_TYPE;
    return type.empty() ? "None" : type;
}

} // namespace

// Any non-zero size gets the whole histogram, while the exact values stop at max_exact_values.
// Both vectors are replaced without synchronisation, so no thread may be recording into the series
// meanwhile.
void SampleSeries::reserve(size_t exact) {
    values.assign(std::min(exact, max_exact_values), 0.0f);
    histogram = std::vector<std::atomic<uint64_t>>(exact > 0 ? histogram_size : 0);
    count.store(0);
    sum.store(0.0);
    minimum.store(0.0f);
    maximum.store(0.0f);
}

// Leaves no room and a count of 0, for which format_statistics takes its exact path and prints
// zeros. The series needs reserve again before the next run.
void SampleSeries::clear() { reserve(0); }

size_t SampleSeries::histogram_bucket(float v) {
    // Written as a negation so that NaN, which fails every comparison, lands in bucket 0 along
    // with zero and negative values.
    if (!(v > 0.0f)) return 0;
    const uint32_t bits     = std::bit_cast<uint32_t>(v);
    // The sign bit is clear for a positive value, so the shift leaves just the exponent, whose
    // bias is 127.
    const int      exponent = static_cast<int>(bits >> 23) - 127;
    if (exponent < lowest_octave) return 0;
    // Everything above the top octave shares the last bucket, which keeps the index inside the
    // histogram.
    if (exponent >= lowest_octave + octaves) return histogram_size - 1;
    const size_t fraction = (bits >> (23 - octave_buckets_bits)) & ((1u << octave_buckets_bits) - 1);
    // The leading 1 skips bucket 0. The top mantissa bits then split each octave into equal steps:
    // 1.5 has exponent 0 and falls halfway through its octave's buckets.
    return 1 + (static_cast<size_t>(exponent - lowest_octave) << octave_buckets_bits) + fraction;
}

// The inverse of histogram_bucket; the two must change together, or percentiles come out at the
// wrong values.
double SampleSeries::bucket_middle(size_t b) {
    if (b == 0) return 0.0;
    const double per_octave = static_cast<double>(1u << octave_buckets_bits);
    const int    exponent   = static_cast<int>((b - 1) >> octave_buckets_bits) + lowest_octave;
    const double fraction   = static_cast<double>((b - 1) & ((1u << octave_buckets_bits) - 1));
    // Adding 0.5 picks the middle of the bucket. With 8 buckets to an octave, fraction 4 at
    // exponent 0 covers 1.5 to 1.625 and gives 1 + 4.5/8 = 1.5625.
    return std::ldexp(1.0 + (fraction + 0.5) / per_octave, exponent);
}

const char* benchmark_phase_name(uint32_t phase) {
    switch (phase) {
    case PHASE_FIRST_FRAME: return "first_frame";
    case PHASE_STEADY: return "steady";
    default: return "startup";
    }
}

// The steady clock does not jump when the system time is set, so stamps taken on different threads
// can be subtracted.
uint64_t monotonic_ns() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// reset and reserve walk this list, so a new series has to be added here to get room. The array
// size must match the entries: a spare slot would be a null pointer that both loops dereference.
std::array<SampleSeries*, 16> Benchmark::all_series() {
    return {&audio_lock_wait, &audio_compute,  &audio_split[0], &audio_split[1], &audio_split[2],  &audio_split[3],
            &audio_split[4],  &frame_interval, &frame_draw,     &frame_lock_wait, &frame_lock_held, &frame_update,
            &frame_scene,     &frame_blit,     &frame_osd,      &frame_second_window};
}

// Touches plain fields as well as atomics, so it must not run while frames or audio blocks are
// being recorded.
void Benchmark::reset() {
    enabled = offline = false;
    project.clear();
    report.clear();
    out.clear();
    seconds = 10.0f;
    start_time.store(0);
    phase.store(PHASE_STARTUP);
    underruns_seen = 0;
    underrun_events.clear();
    underrun_event_count.store(0);
    allocations_base = 0;
    audio_allocations.store(0);
    allocations_base_taken = false;
    last_frame_start       = 0;
    first_frame_start.store(0);
    measured_frame_open.store(0);
    measured_frames_end.store(0);
    for (SampleSeries* s : all_series()) s->clear();
    window_width = window_height = window_density = second_width = second_height = 0;
    fullscreen = false;
    gpu.clear();
    buffer_size = sample_rate = 0;
}

void Benchmark::set_audio_config(uint32_t buffer_frames, uint32_t rate) {
    buffer_size = buffer_frames;
    sample_rate = rate;
}

void Benchmark::reserve() {
    // The default 10 seconds give (10 + 2) x 1500 = 18000 exact values for each series.
    const float  wanted = (seconds + 2.0f) * values_per_second;
    // a NaN or negative length gives no room rather than undefined behaviour;
    // a long one keeps the first values and the histogram, never more
    const size_t n = wanted > 0.0f ? static_cast<size_t>(std::min(wanted, static_cast<float>(SampleSeries::max_exact_values)))
                                   : 0;
    for (SampleSeries* s : all_series()) s->reserve(n);
    // Filled to full length up front, so that record_audio_block can store by index without
    // allocating.
    underrun_events.assign(underrun_slots, UnderrunEvent{});
}

void Benchmark::set_window(int width, int height, int density, int second_w, int second_h, bool is_fullscreen,
                           const std::string& renderer) {
    window_width   = width;
    window_height  = height;
    window_density = density;
    second_width   = second_w;
    second_height  = second_h;
    fullscreen     = is_fullscreen;
    gpu            = renderer;
}

// The window includes its start and excludes its end. A stamp before the first frame is refused
// before the unsigned subtraction could wrap.
bool Benchmark::in_window(uint64_t now_ns) const {
    if (offline) return true;
    const uint64_t start = first_frame_start.load(std::memory_order_acquire);
    if (start == 0 || now_ns < start) return false;
    return static_cast<double>(now_ns - start) * 1e-9 < static_cast<double>(seconds);
}

// Extends the window to the end of the last frame that began inside it. With a 10 second window
// and a frame running from 9.99 s to 10.01 s, audio blocks up to 10.01 s still count.
bool Benchmark::in_measured_time(uint64_t now_ns) const {
    if (in_window(now_ns)) return true;
    const uint64_t start = first_frame_start.load(std::memory_order_acquire);
    if (offline || start == 0 || now_ns < start) return false;
    // the end is stored before the open frame is cleared: a block never
    // falls between the two
    return measured_frame_open.load(std::memory_order_acquire) != 0 ||
           now_ns <= measured_frames_end.load(std::memory_order_acquire);
}

void Benchmark::record_audio_block(uint64_t start, uint64_t lock_wait, uint64_t compute, const uint64_t* stage_times,
                                   uint32_t underruns) {
    // The first block sets time zero for the underrun events; 0 means that no audio has arrived
    // yet.
    if (start_time.load(std::memory_order_relaxed) == 0) start_time.store(start, std::memory_order_release);
    // `underruns` is a running total, so a rise from 3 to 5 between two blocks makes one event.
    // This stands before the measured-time test so that start-up underruns are listed too.
    if (underruns > underruns_seen) {
        underruns_seen   = underruns;
        const uint64_t n = underrun_event_count.load(std::memory_order_relaxed);
        if (n < underrun_events.size()) {
            const uint64_t t0 = start_time.load(std::memory_order_relaxed);
            underrun_events[n] = {start >= t0 ? static_cast<double>(start - t0) * 1e-9 : 0.0,
                                  static_cast<int32_t>(phase.load(std::memory_order_relaxed))};
            // Published only after the slot is filled, so that a reader who acquires the count
            // finds complete events below it.
            underrun_event_count.store(n + 1, std::memory_order_release);
        }
    }
    if (!in_measured_time(start)) return;
    const uint64_t counted = allocation_count.load(std::memory_order_relaxed);
    // The base is taken at the first measured block, so allocations up to then are left out. With
    // a base of 120, a later count of 123 reports 3.
    if (!allocations_base_taken) {
        allocations_base       = counted;
        allocations_base_taken = true;
    }
    audio_allocations.store(counted - allocations_base, std::memory_order_relaxed);
    audio_lock_wait.record(ns_to_ms(lock_wait));
    audio_compute.record(ns_to_ms(compute));
    // Without stage times a zero is recorded, which keeps every split series as long as
    // audio_compute.
    for (size_t i = 0; i < audio_split.size(); ++i)
        audio_split[i].record(stage_times != nullptr ? ns_to_ms(stage_times[i]) : 0.0f);
}

// Returns true for the run's first frame only. Its stamp is stored before in_window is asked, so
// the first frame falls inside its own window whenever `seconds` is positive.
bool Benchmark::frame_started(uint64_t start_ns) {
    const bool first = first_frame_start.load(std::memory_order_relaxed) == 0;
    if (first) {
        first_frame_start.store(start_ns, std::memory_order_release);
        phase.store(PHASE_FIRST_FRAME, std::memory_order_relaxed);
    }
    // A frame that starts after the window does not set this, so it cannot prolong the measured
    // time.
    if (in_window(start_ns)) measured_frame_open.store(start_ns, std::memory_order_release);
    return first;
}

// Takes the stamps of a completed frame. The start alone decides whether it counts, so a frame
// that begins inside the window is recorded whole even when it ends later.
void Benchmark::record_frame(const FrameStamps& s) {
    phase.store(PHASE_STEADY, std::memory_order_relaxed);
    const uint64_t previous = last_frame_start;
    last_frame_start        = s.frame_start;
    // Opens the window here when frame_started was not called first.
    if (first_frame_start.load(std::memory_order_relaxed) == 0)
        first_frame_start.store(s.frame_start, std::memory_order_release);
    if (!in_window(s.frame_start)) return;
    if (s.frame_end > measured_frames_end.load(std::memory_order_relaxed))
        measured_frames_end.store(s.frame_end, std::memory_order_release);
    measured_frame_open.store(0, std::memory_order_release);
    // The first frame has no predecessor and therefore adds no interval.
    if (previous != 0) frame_interval.record(stamp_ms(previous, s.frame_start));
    frame_draw.record(stamp_ms(s.frame_start, s.frame_end));
    // From here the spans share their stamps, so a stamp left at 0 makes the spans on both sides
    // of it 0. The lock_held span overlaps the others instead of adding to them.
    frame_lock_wait.record(stamp_ms(s.frame_start, s.lock_acquired));
    frame_lock_held.record(stamp_ms(s.lock_acquired, s.lock_released));
    frame_update.record(stamp_ms(s.lock_acquired, s.update_done));
    frame_scene.record(stamp_ms(s.update_done, s.scene_drawn));
    frame_blit.record(stamp_ms(s.scene_drawn, s.scene_shown));
    frame_osd.record(stamp_ms(s.scene_shown, s.overlays_drawn));
    frame_second_window.record(stamp_ms(s.overlays_drawn, s.second_window_drawn));
}

// Needs both a first frame and a first audio block; a run without audio never finishes here, which
// is the case audio_absent_at detects. With 10 seconds the run ends once 10.2 s have passed.
bool Benchmark::finished_at(uint64_t now_ns) const {
    const uint64_t start = first_frame_start.load(std::memory_order_acquire);
    if (start == 0 || now_ns < start || start_time.load(std::memory_order_acquire) == 0) return false;
    return static_cast<double>(now_ns - start) * 1e-9 > static_cast<double>(seconds) + finish_margin;
}

bool Benchmark::finished() const { return finished_at(monotonic_ns()); }

// Turns false for good once an audio block has arrived, until reset clears start_time.
bool Benchmark::audio_absent_at(uint64_t now_ns, double limit) const {
    const uint64_t first_frame = first_frame_start.load(std::memory_order_relaxed);
    if (start_time.load(std::memory_order_acquire) != 0 || first_frame == 0 || now_ns < first_frame) return false;
    return static_cast<double>(now_ns - first_frame) * 1e-9 > limit;
}

namespace {

// the value at `fraction` of the histogram's values, by the same rank as the
// exact path (index fraction x n, the last at most), kept within the
// recorded minimum and maximum
double histogram_percentile(const SampleSeries& series, uint64_t n, double fraction) {
    // n must be at least 1, or n - 1 would wrap. For n = 10 and fraction 0.5 the rank is 5, the
    // sixth smallest value.
    const uint64_t rank = std::min<uint64_t>(n - 1, static_cast<uint64_t>(fraction * static_cast<double>(n)));
    uint64_t       seen = 0;
    size_t         b    = 0;
    for (; b < series.histogram.size(); ++b) {
        seen += series.histogram[b].load(std::memory_order_relaxed);
        // Ranks count from 0, hence the strict comparison: with 4 values in the first filled
        // bucket and 3 in the next, rank 5 is found in the second, where `seen` reaches 7.
        if (seen > rank) break;
    }
    const double lowest  = series.minimum.load(std::memory_order_relaxed);
    const double highest = series.maximum.load(std::memory_order_relaxed);
    // std::clamp requires its lower bound not to exceed the upper one, which the inner min
    // guarantees even if the two loads do not match.
    return std::clamp(SampleSeries::bucket_middle(b), std::min(lowest, highest), highest);
}

} // namespace

// Uses the stored values as long as all of them fitted, and the histogram after that. Percentiles
// are then approximate, while the maximum still comes from its own running value.
std::string format_statistics(const SampleSeries& series) {
    const uint64_t recorded = series.count.load(std::memory_order_acquire);
    double         p50 = 0.0, p95 = 0.0, p99 = 0.0, max = 0.0, mean = 0.0;
    uint64_t       n   = 0;
    if (recorded <= series.values.size()) {
        // every value is at hand: exact
        std::vector<float> sorted(series.values.begin(), series.values.begin() + static_cast<std::ptrdiff_t>(recorded));
        std::sort(sorted.begin(), sorted.end());
        n = sorted.size();
        if (n > 0) {
            const auto at = [&](double fraction) {
                // For n = 4, p50 takes index 2, the upper of the two middle values, and p95
                // truncates 3.8 to index 3.
                const size_t index = static_cast<size_t>(fraction * static_cast<double>(n));
                return static_cast<double>(sorted[std::min<size_t>(n - 1, index)]);
            };
            p50 = at(0.5);
            p95 = at(0.95);
            p99 = at(0.99);
            max = sorted.back();
            double sum = 0.0;
            for (float v : sorted) sum += static_cast<double>(v);
            mean = sum / static_cast<double>(n);
        }
    } else {
        // the histogram's total, not `count`: mid-run the two may differ by one
        for (const std::atomic<uint64_t>& bucket : series.histogram) n += bucket.load(std::memory_order_relaxed);
        if (n > 0) {
            p50  = histogram_percentile(series, n, 0.5);
            p95  = histogram_percentile(series, n, 0.95);
            p99  = histogram_percentile(series, n, 0.99);
            max  = series.maximum.load(std::memory_order_relaxed);
            mean = series.sum.load(std::memory_order_relaxed) / static_cast<double>(recorded);
        }
    }
    char text[256];
    // Four decimals of a millisecond resolve steps of 100 ns.
    std::snprintf(text, sizeof text,
                  "{\"p50\": %.4f, \"p95\": %.4f, \"p99\": %.4f, \"max\": %.4f, \"mean\": %.4f, \"count\": %llu}", p50,
                  p95, p99, max, mean, static_cast<unsigned long long>(n));
    return text;
}

// Makes any byte string a valid JSON string, since project names and the renderer text may hold
// arbitrary bytes.
std::string json_quote(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') out += '\\';
            // Control characters are dropped, not escaped: a tab between a and b leaves ab.
            if (c >= 32) out += static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t length = utf8_sequence_length(text, i);
        if (length == 0) {
            // Skips a single byte and tries again at the next, so valid text after a broken
            // sequence survives. E2 82 at the end of the text gives two replacement characters.
            out += "\\ufffd";
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    out += '"';
    return out;
}

// Names what is missing, frames before audio, or returns null when both were recorded.
const char* Benchmark::nothing_measured() const {
    if (frame_draw.count.load(std::memory_order_acquire) == 0) return "frame";
    if (audio_compute.count.load(std::memory_order_acquire) == 0) return "audio block";
    return nullptr;
}

std::string Benchmark::report_text() const {
    std::string model, cpu, os;
    struct utsname host{};
    // If uname fails, the three strings stay empty and the report is still written.
    if (::uname(&host) == 0) {
        model = host.nodename;
        cpu   = host.machine;
        os    = std::string(host.sysname) + " " + host.release;
    }

    std::ostringstream t;
    t << "{\n";
    t << "  \"mode\": " << json_quote(offline ? "offline" : "benchmark") << ",\n";
    t << "  \"version\": " << json_quote("0.5.1") << ",\n";
    t << "  \"project\": " << json_quote(project) << ",\n";
    t << "  \"build\": " << json_quote(build_type()) << ",\n";
    t << "  \"seconds\": " << seconds << ",\n";
    t << "  \"machine\": {\"model\": " << json_quote(model) << ", \"cpu\": " << json_quote(cpu)
      << ", \"gpu\": " << json_quote(gpu) << ", \"os\": " << json_quote(os) << "},\n";
    t << "  \"window\": {\"width\": " << window_width << ", \"height\": " << window_height
      << ", \"density\": " << window_density << ", \"fullscreen\": " << (fullscreen ? "true" : "false")
      << ", \"second_width\": " << second_width << ", \"second_height\": " << second_height << "},\n";
    // 512 frames at 48000 Hz give about 10.667 ms; a rate still at 0 gives 0 instead of a division
    // by zero.
    const double block_ms =
        sample_rate == 0 ? 0.0 : static_cast<double>(buffer_size) * 1000.0 / static_cast<double>(sample_rate);
    t << "  \"audio_config\": {\"buffer_size\": " << buffer_size << ", \"sample_rate\": " << sample_rate
      << ", \"block_ms\": " << block_ms << "},\n";

    const std::array<std::pair<const char*, const SampleSeries*>, 9> frames{{
        {"interval", &frame_interval},
        {"draw", &frame_draw},
        {"lock_wait", &frame_lock_wait},
        {"lock_held", &frame_lock_held},
        {"update", &frame_update},
        {"scene", &frame_scene},
        {"blit", &frame_blit},
        {"osd", &frame_osd},
        {"second_window", &frame_second_window},
    }};
    t << "  \"frames\": {\n";
    for (size_t i = 0; i < frames.size(); ++i) {
        // JSON allows no comma after the last entry.
        t << "    \"" << frames[i].first << "\": " << format_statistics(*frames[i].second)
          << (i + 1 < frames.size() ? ",\n" : "\n");
    }
    t << "  },\n";

    t << "  \"audio\": {\n";
    t << "    \"lock_wait\": " << format_statistics(audio_lock_wait) << ",\n";
    t << "    \"compute\": " << format_statistics(audio_compute) << ",\n";
    t << "    \"split\": {\n";
    for (size_t i = 0; i < audio_split.size(); ++i) {
        t << "      " << json_quote(audio_split_names[i]) << ": " << format_statistics(audio_split[i])
          << (i + 1 < audio_split.size() ? ",\n" : "\n");
    }
    t << "    }\n";
    t << "  },\n";

    // The acquire pairs with the release in record_audio_block, so each event read below is
    // complete.
    const uint64_t events = std::min<uint64_t>(underrun_event_count.load(std::memory_order_acquire),
                                               underrun_events.size());
    uint64_t after_startup = 0;
    std::string list;
    for (uint64_t i = 0; i < events; ++i) {
        const UnderrunEvent& e = underrun_events[i];
        // An underrun at 0.3 s is listed and counted in the total, but not here.
        if (e.time >= startup_seconds) ++after_startup;
        char item[128];
        std::snprintf(item, sizeof item, "%s{\"time\": %.3f, \"phase\": \"%s\"}", i == 0 ? "" : ", ", e.time,
                      benchmark_phase_name(static_cast<uint32_t>(e.phase)));
        list += item;
    }
    t << "  \"underruns\": {\"total\": " << events << ", \"after_startup\": " << after_startup << ", \"events\": ["
      << list << "]},\n";
    t << "  \"allocations\": {\"audio_thread\": " << audio_allocations.load(std::memory_order_relaxed) << "}\n";
    t << "}\n";
    return t.str();
}

// The console gets the report first, so the numbers are shown even when the file cannot be
// written. An empty `report` means console only and counts as success.
bool Benchmark::write_report() const {
    const std::string text = report_text();
    velumo::console_text(text); // where the console goes: never into an output on standard output
    if (report.empty()) return true;
    // a FIFO the user named waits for its reader, as shell tools do; a file
    // has no name until it is whole, so that a killed run leaves nothing beside it
    // its one line says why, but for a stop that ended the wait for the
    // reader, which the run it ended tells
    if (!velumo::write_output_file(report, text, "write_report")) return false;
    velumo::console("benchmark report written to '", velumo::one_line_name(report), "'");
    return true;
}

} // namespace tarnwick
