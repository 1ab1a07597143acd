// The offline render (see OfflineRender.h). The loop does per block what the
// live audio hook does per device buffer (effect targets and block start,
// then `render_audio_block`), but in whole blocks rather than 64-frame
// chunks and without the scene mutex: no other thread exists yet.
#include "tarnwick/engine/AudioDeviceSettings.h"
#include "tarnwick/project/OfflineRender.h"

#include <cmath>
#include <filesystem>
#include <vector>

#include "tarnwick/engine/AllocationCounting.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/engine/ReverbEffect.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/FloatWavWriter.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "velumo/audio/AudioBuffers.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"
#include "velumo/core/StopSignals.h"

namespace tarnwick {

namespace {

constexpr int default_offline_rate  = 44100;
constexpr int default_offline_block = 1024;

// Puts back what the render installed, so the process (or the next test)
// finds no scene, samples or reverb of the rendered project.
class RenderSession {
public:
    explicit RenderSession(float rate) : saved_rate_(sample_library_context.offline_render_rate) {
        sample_library_context.offline_render_rate = [rate] { return rate; };
        audio_loop_state().master_reverb            = &reverb_;
    }
    ~RenderSession() {
        AudioLoopState& s = audio_loop_state();
        if (s.root_scene != nullptr) s.root_scene->clear();
        s.master_reverb = nullptr;
        free_samples(sample_list);
        sample_library_context.offline_render_rate = saved_rate_;
    }
    RenderSession(const RenderSession&)            = delete;
    RenderSession& operator=(const RenderSession&) = delete;

private:
    std::function<float()> saved_rate_;
    ReverbEffect           reverb_; // zero-initialised delay lines, as a fresh reverb
};

// The one line of a render that a stop signal ended, and its exit status;
// the caller has dropped (or never made) every file it had not finished.
int stopped(const std::string& left = "nothing was written") {
    velumo::warning("the render was stopped ( ", velumo::stop_signal_name(velumo::settle_stop_signal()), " ): ", left);
    return velumo::stopped_exit_status();
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

} // namespace

uint64_t offline_block_count(uint32_t rate, float seconds, uint32_t block) {
    if (block == 0 || !(seconds > 0.0f) || !std::isfinite(seconds)) return 0;
    const float blocks = std::ceil(static_cast<float>(rate) * seconds / static_cast<float>(block));
    return blocks < 1.8e19f ? static_cast<uint64_t>(blocks) : 0;
}

int render_offline(int& sample_rate, int& buffer_size, const ProjectOpener& open) {
    if (sample_rate < 1) sample_rate = default_offline_rate;
    if (buffer_size < 1) buffer_size = default_offline_block;
    const uint32_t rate  = static_cast<uint32_t>(sample_rate);
    const uint32_t block = static_cast<uint32_t>(buffer_size);

    benchmark.set_audio_config(block, rate);
    benchmark.reserve();

    // the render is pointless when its report cannot be written at all
    if (is_folder(benchmark.report)) {
        velumo::error("cannot write report '", velumo::one_line_name(benchmark.report), "': it is a folder");
        return 1;
    }

    benchmark.enabled = true;
    benchmark.offline = true;
    RenderSession session(static_cast<float>(rate));
    if (!open || !open(benchmark.project)) {
        if (velumo::stop_signal() != 0) return stopped();
        const bool no_project = resolve_project_folder(benchmark.project).empty();
        velumo::error("cannot open '", velumo::one_line_name(benchmark.project), "' for the offline render",
                      no_project ? std::string(": ") + not_a_project_reason : std::string());
        return 1;
    }
    if (velumo::stop_signal() != 0) return stopped();

    FloatWavWriter wav; // its temporary file goes with it on every return before `finish`
    const bool     writing = !benchmark.out.empty();
    // a FIFO the user named waits for its reader, as shell tools do; the writer says why it fails
    if (writing && !wav.open(benchmark.out, 2, sample_rate, velumo::FifoReader::wait)) {
        return velumo::stop_signal() != 0 ? stopped() : 1;
    }

    // a stream's reader has what reached it; a file is dropped whole
    const std::string  cut_short = wav.is_stream() ? "what went to '" + benchmark.out + "' is cut short"
                                                   : std::string("nothing was written");
    std::vector<float> left(block, 0.0f), right(block, 0.0f), stereo(2 * static_cast<size_t>(block), 0.0f);
    const uint64_t     blocks = offline_block_count(rate, benchmark.seconds, block);

    const uint64_t t0 = monotonic_ns();
    for (uint64_t b = 0; b < blocks; ++b) {
        if (velumo::stop_signal() != 0) {
            wav.discard();
            return stopped(cut_short);
        }
        uint64_t stages[5] = {0, 0, 0, 0, 0};
        const uint64_t t = monotonic_ns();
        {
            CountAllocations counting;
            begin_audio_buffer();
            render_audio_block(left.data(), right.data(), block, rate, stages);
            for (uint64_t& s : stages) s *= 16;
        }
        const uint64_t t2 = monotonic_ns();
        benchmark.record_audio_block(t, 0, t2 - t, stages, 0);
        if (writing) {
            velumo::interleave_stereo(left.data(), right.data(), stereo.data(), block);
            if (!wav.write(stereo.data(), block)) return velumo::stop_signal() != 0 ? stopped(cut_short) : 1;
        }
    }
    const double elapsed = static_cast<double>(monotonic_ns() - t0) * 1e-9;

    if (velumo::stop_signal() != 0) {
        wav.discard();
        return stopped(cut_short);
    }
    if (writing) {
        if (!wav.finish()) return 1;
        velumo::console("wrote '", velumo::one_line_name(benchmark.out), "'");
    }
    velumo::console("rendered ", benchmark.seconds, " s in ", elapsed, " s ( ",
                    static_cast<double>(benchmark.seconds) / elapsed, "x realtime )");
    if (benchmark.write_report()) return 0;
    // a report FIFO whose reader never came: the WAV stays, as it is whole
    return velumo::stop_signal() != 0 ? stopped("the report was not written") : 1;
}

int run_offline_render() { return render_offline(audio_sample_rate, audio_buffer_size, open_project); }

} // namespace tarnwick
