// Linear resampling over libsamplerate: see LinearResampler.h. The only file
// that names libsamplerate.
#include "velumo/audio/LinearResampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "velumo/core/StopSignals.h"

namespace velumo {

namespace {

struct StateDeleter {
    void operator()(SRC_STATE* state) const { src_delete(state); }
};

} // namespace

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

    int                                      failure = 0;
    std::unique_ptr<SRC_STATE, StateDeleter> state(src_new(SRC_LINEAR, 1, &failure));
    if (!state) return ResampleResult::INIT_FAILED;

    // room for n x ratio frames, rounded up, as for one pass over the whole
    // buffer (src_simple): the converter stops at the same frame either way.
    // It is reserved at once (the pages are touched only when written) and
    // filled a block at a time, so that a stop does not wait for a sample's
    // whole output to be filled first.
    const size_t room       = static_cast<size_t>(expected);
    const size_t block_room = static_cast<size_t>(std::ceil(static_cast<double>(resample_block_frames) * ratio)) + 16;
    out.reserve(room);
    size_t read    = 0;
    size_t written = 0;
    while (written < room) {
        if (stop_signal() != 0) {
            out.clear();
            out.shrink_to_fit();
            return ResampleResult::STOPPED;
        }
        const size_t block = std::min(n - read, resample_block_frames);
        out.resize(std::min(room, written + block_room));
        SRC_DATA job{};
        job.data_in       = in + read;
        job.input_frames  = static_cast<long>(block);
        job.data_out      = out.data() + written;
        job.output_frames = static_cast<long>(out.size() - written);
        job.end_of_input  = read + block == n ? 1 : 0;
        job.src_ratio     = ratio;
        if (src_process(state.get(), &job) != 0) {
            out.clear();
            return ResampleResult::PROCESS_FAILED;
        }
        read += static_cast<size_t>(job.input_frames_used);
        written += static_cast<size_t>(job.output_frames_gen);
        // the call with the end of the input is the last, as in one pass
        if (job.end_of_input != 0) break;
        if (job.input_frames_used == 0 && job.output_frames_gen == 0) break; // no way forward: keep what came
    }
    out.resize(written);
    return ResampleResult::OK;
}

} // namespace velumo
