// Linear resampling over libsamplerate: see LinearResampler.h. The only file
// that names libsamplerate.
#include "velumo/audio/LinearResampler.h"

#include <samplerate.h>

#include <cmath>
#include <limits>

namespace velumo {

ResampleResult resample_linear(const float* in, size_t n, uint32_t from_rate, uint32_t to_rate,
                               std::vector<float>& out) {
    out.clear();
    if (from_rate == 0 || to_rate == 0) return ResampleResult::INIT_FAILED;
    const double ratio = static_cast<double>(to_rate) / static_cast<double>(from_rate);
    if (src_is_valid_ratio(ratio) == 0) return ResampleResult::INIT_FAILED;

    const double expected = std::ceil(static_cast<double>(n) * ratio);
    if (n > static_cast<size_t>(std::numeric_limits<long>::max()) ||
        expected > static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return ResampleResult::ESTIMATE_FAILED;
    }
    if (n == 0) return ResampleResult::OK;

    out.assign(static_cast<size_t>(expected), 0.0f);
    SRC_DATA job{};
    job.data_in       = in;
    job.input_frames  = static_cast<long>(n);
    job.data_out      = out.data();
    job.output_frames = static_cast<long>(out.size());
    job.end_of_input  = 1;
    job.src_ratio     = ratio;
    if (src_simple(&job, SRC_LINEAR, 1) != 0) {
        out.clear();
        return ResampleResult::PROCESS_FAILED;
    }
    out.resize(static_cast<size_t>(job.output_frames_gen));
    return ResampleResult::OK;
}

} // namespace velumo
