// load_sample: see SampleLoading.h.
#include "velumo/audio/SampleLoading.h"

#include <algorithm>
#include <limits>

#include "velumo/audio/ResampleBuffer.h"
#include "velumo/audio/SoundFileDecoder.h"
#include "velumo/core/DataURI.h"
#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/StopSignals.h"

namespace velumo {

namespace {

// the frames whose first channel is taken between two looks at the stop
constexpr size_t MONO_BLOCK_FRAMES = size_t(1) << 18;

// What follows the last '.' of the whole path, lower-cased byte by byte.
std::string extension_of(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

} // namespace

SamplerT<float>* load_sample(const std::string& path, bool resample, uint32_t device_rate) {
    const std::string    resolved = dataPath(path);
    // a sample of many minutes takes seconds to read, and a stop does not wait for it
    std::vector<uint8_t> bytes = load_file_unless_stopped(resolved);
    if (bytes.empty() && stop_signal() != 0) return nullptr; // the run that ends says what it left
    if (bytes.empty()) {
        error("loadSample() failed: '", logged_name(path), "'");
        return nullptr;
    }

    const std::string extension = extension_of(resolved);
    SoundFileKind     kind;
    if (extension == "wav") {
        kind = SoundFileKind::WAV;
    } else if (extension == "mp3") {
        kind = SoundFileKind::MP3;
    } else {
        error("loadSample(): unsupported format '", logged_name(extension), "': '", logged_name(path), "'");
        return nullptr;
    }

    DecodedAudio decoded;
    const bool   whole = decode_whole(bytes.data(), bytes.size(), kind, decoded);
    if (!whole && stop_signal() != 0) return nullptr; // cut short by a stop: the run that ends says what it left
    if (!whole || decoded.frame_count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        error("loadSample(): decode failed: '", logged_name(path), "'");
        return nullptr;
    }
    bytes.clear();
    bytes.shrink_to_fit();
    // from here on a stop that has arrived ends the load with nothing more said
    if (stop_signal() != 0) return nullptr;

    if (decoded.channels > 1) warning("only mono samples are supported for sampler. using first channel only.");
    const auto frames   = static_cast<size_t>(decoded.frame_count);
    const auto channels = static_cast<size_t>(decoded.channels);
    auto*      mono     = new float[frames];
    // a sample of many minutes takes seconds to pick its channel out of
    for (size_t start = 0; start < frames; start += MONO_BLOCK_FRAMES) {
        if (stop_signal() != 0) {
            delete[] mono;
            return nullptr;
        }
        const size_t end = std::min(frames, start + MONO_BLOCK_FRAMES);
        for (size_t i = start; i < end; ++i) mono[i] = decoded.frames[i * channels];
    }
    decoded.frames = {};
    if (stop_signal() != 0) {
        delete[] mono;
        return nullptr;
    }

    const uint32_t file_rate = decoded.sample_rate;
    uint32_t       target    = device_rate;
    if (device_rate == 0) {
        warning("'", "loadSample", "' :: ", "no audio device available. using sample rate of the sample: ", file_rate,
                " Hz.");
        target = file_rate;
    }

    auto* sample = new SamplerT<float>(mono, static_cast<int32_t>(frames), static_cast<float>(file_rate), true);
    if (resample && target != file_rate) {
        console("'", "loadSample", "' :: ", "resampling sample from ", file_rate, " Hz to ", target, " Hz.");
        if (resample_buffer(*sample, file_rate, target) == ResampleResult::STOPPED) {
            delete sample;
            return nullptr;
        }
    }
    return sample;
}

} // namespace velumo
