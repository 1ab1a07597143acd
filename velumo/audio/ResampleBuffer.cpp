// resample_buffer: see ResampleBuffer.h.
#include "velumo/audio/ResampleBuffer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "velumo/audio/LinearResampler.h"
#include "velumo/core/Logging.h"

namespace velumo {

namespace {

// lround(value x ratio), kept inside the 32-bit range
int64_t scaled(int32_t value, double ratio) {
    // The clamp comes before the rounding because std::lround gives an unspecified result when the
    // value does not fit a long, which is 32 bits wide on some platforms.
    const double product = std::clamp(static_cast<double>(value) * ratio, -2147483648.0, 2147483647.0);
    return std::lround(product);
}

int32_t to_int32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

} // namespace

ResampleResult resample_buffer(SamplerT<float>& sample, uint32_t from_rate, uint32_t to_rate) {
    // The old length is kept here because frame_count is overwritten below, while the end tests
    // still compare against the old last frame.
    const int32_t n = std::max(sample.frame_count, 0);
    // the resampler only reads the sample, which keeps its own frames until the output is whole
    std::vector<float>   output;
    const ResampleResult result = resample_linear(sample.data, static_cast<size_t>(n), from_rate, to_rate, output);
    switch (result) {
    case ResampleResult::OK: break;
    case ResampleResult::INIT_FAILED: error("resample_buffer: failed to init resampler"); return result;
    case ResampleResult::ESTIMATE_FAILED: error("resample_buffer: failed to estimate output frame count"); return result;
    case ResampleResult::PROCESS_FAILED: error("resample_buffer: resampling failed"); return result;
    case ResampleResult::STOPPED: return result; // the run that ends says what it left
    }

    const auto m        = static_cast<int32_t>(output.size());
    // The new array is allocated and filled before the old one goes, so a throwing allocation
    // leaves the sample intact.
    auto*      new_data = new float[static_cast<size_t>(m)];
    std::copy(output.begin(), output.end(), new_data);
    if (sample.owns_data) delete[] sample.data;
    sample.data        = new_data;
    sample.owns_data   = true;
    sample.frame_count = m;
    sample.sample_rate = static_cast<float>(to_rate);

    const double  r    = static_cast<double>(to_rate) / static_cast<double>(from_rate);
    const int32_t last = std::max(m - 1, 0);

    // Scaling alone would miss the new last frame: with 100 frames doubled to 200, end 99 gives
    // 198, not 199.
    if (sample.section_end >= n - 1) {
        sample.section_end = last;
    } else {
        const int64_t e    = scaled(sample.section_end, r);
        sample.section_end = e <= m - 1 ? to_int32(std::max<int64_t>(e, 0)) : m - 1;
    }
    // This needs the section_end already rescaled above, as it keeps the start from passing it.
    sample.section_start = to_int32(std::min<int64_t>(scaled(sample.section_start, r), sample.section_end));

    const int32_t old_loop_start = sample.loop_start;
    const int32_t old_loop_end   = sample.loop_end;
    sample.loop_start            = -1;
    sample.loop_end              = -1;
    // The -1 marker must not be scaled: at a ratio of 0.25 it would round to 0, a real loop point.
    if (old_loop_start != -1) {
        sample.loop_start = to_int32(std::clamp<int64_t>(scaled(old_loop_start, r), -1, m - 1));
    }
    if (old_loop_end != -1) {
        const int64_t end = old_loop_end < n - 1 ? scaled(old_loop_end, r) : m - 1;
        sample.loop_end   = to_int32(std::clamp<int64_t>(end, -1, m - 1));
    }

    // Fades are lengths, not positions, so they get no frame limit here; sampleAt shortens a
    // crossfade longer than its room.
    sample.crossfade = to_int32(scaled(sample.crossfade, r));
    sample.edge_fade = to_int32(scaled(sample.edge_fade, r));
    // Playback is put back to where play() would begin, using the rescaled section.
    sample.position  = sample.forward ? sample.section_start : sample.section_end;
    return ResampleResult::OK;
}

} // namespace velumo
