// loadAudioStream: see AudioStreamLoading.h.
#include "velumo/audio/AudioStreamLoading.h"

#include "velumo/core/DataURI.h"
#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"

namespace velumo {

AudioFileReader* loadAudioStream(const std::string& path) {
    std::vector<uint8_t> bytes = load_file(dataPath(path));
    // An empty result stands for every load failure, so an empty file is reported the same way as
    // a missing one.
    if (bytes.empty()) {
        error("loadAudioStream() failed: '", logged_name(path), "'");
        return nullptr;
    }
    auto* stream = new AudioFileReader();
    // The stream holds its own copy, so `bytes` may be freed on return.
    if (stream->open_memory(bytes.data(), bytes.size())) return stream;
    error("loadAudioStream(): open failed: '", logged_name(path), "'");
    // open_memory has already logged the reason; the caller gets null and owns nothing.
    delete stream;
    return nullptr;
}

} // namespace velumo
