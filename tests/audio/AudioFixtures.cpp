// Audio fixtures made with sox and lame: see AudioFixtures.h.
#include "AudioFixtures.h"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <limits>

namespace velumo_test {

namespace {

// Builds audio files by running sox and lame as shell commands, and reads their results back as
// bytes or float samples. Commands go through run(), which discards what the tool prints and
// reduces the outcome to success or failure. make_mp3() chains make_wav() and lame through an
// intermediate WAV, and sox_decode() goes through a raw float file; both are placed beside the
// given path and then removed. The other helpers compare or synthesise samples and redirect
// standard error.
std::string quoted(const std::filesystem::path& path) { return "'" + path.native() + "'"; }

// The shell reports a program it cannot find with a non-zero status, so a missing tool gives false
// like a failed one.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string sox_encoding(WavEncoding encoding) {
    switch (encoding) {
    case WavEncoding::U8: return "-e unsigned-integer -b 8";
    case WavEncoding::S16: return "-e signed-integer -b 16";
    case WavEncoding::S24: return "-e signed-integer -b 24";
    case WavEncoding::S32: return "-e signed-integer -b 32";
    case WavEncoding::F32: return "-e floating-point -b 32";
    }
    return "";
}

std::string sines(int channels) {
    std::string out;
    // Two channels give " sine 440 sine 660"; sox's synth effect hands the tones to the channels
    // in turn.
    for (int c = 0; c < channels; ++c) out += " sine " + std::to_string(440 + 220 * c);
    return out;
}

} // namespace

bool tool_available(const std::string& program) { return run("command -v " + program); }

bool make_wav(const std::filesystem::path& path, const WavRequest& request) {
    // The order matters to sox: format options apply to the file named after them, and effects
    // follow the output path.
    return run("sox -n " + sox_encoding(request.encoding) + " -r " + std::to_string(request.rate) + " -c " +
               std::to_string(request.channels) + " -t wav " + quoted(path) + " synth " + std::to_string(request.seconds) +
               sines(request.channels) + " vol 0.5");
}

bool make_mp3(const std::filesystem::path& path, int channels, int rate, double seconds, const std::string& tag) {
    const std::filesystem::path source = path.string() + ".source.wav";
    if (!make_wav(source, {WavEncoding::S16, channels, rate, seconds})) return false;
    std::string options = "--quiet -b 128";
    if (tag == "id3") options += " --add-id3v2 --tt velumo";
    if (tag == "none") options += " -t";
    // The result is kept so that the intermediate WAV is removed whether lame succeeded or not.
    const bool made = run("lame " + options + " " + quoted(source) + " " + quoted(path));
    std::filesystem::remove(source);
    return made;
}

std::vector<float> sox_decode(const std::filesystem::path& path) {
    const std::filesystem::path raw = path.string() + ".reference.f32";
    if (!run("sox " + quoted(path) + " -t f32 " + quoted(raw))) return {};
    const std::vector<uint8_t> bytes = read_bytes(raw);
    std::filesystem::remove(raw);
    // The raw file has no header, so its size alone gives the sample count: 8820 bytes are 2205
    // floats.
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

QuietStandardError::QuietStandardError() {
    // Text still buffered belongs to the real standard error and must leave before the descriptor
    // is switched.
    std::fflush(stderr);
    saved_     = dup(2);
    std::FILE* sink    = std::tmpfile();
    // The duplicate keeps the temporary file open after fclose(). If no file could be made, the
    // descriptor stays -1 and standard error is left as it was.
    const int  sink_fd = sink != nullptr ? dup(fileno(sink)) : -1;
    if (sink != nullptr) std::fclose(sink);
    if (sink_fd >= 0) {
        dup2(sink_fd, 2);
        close(sink_fd);
    }
}

QuietStandardError::~QuietStandardError() {
    // Flushed while descriptor 2 still points at the sink, so that buffered notes do not appear
    // after the restore.
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
}

float quantisation_step(WavEncoding encoding) {
    switch (encoding) {
    // 256 levels over a range of 2 make a step of 2 / 256.
    case WavEncoding::U8: return 1.0f / 128.0f;
    case WavEncoding::S16: return 1.0f / 32768.0f;
    case WavEncoding::S24: return 1.0f / 8388608.0f;
    case WavEncoding::S32:
    case WavEncoding::F32: return 1e-7f; // below float's own precision near 1
    }
    return 0.0f;
}

float difference_at_best_offset(const std::vector<float>& ours, const std::vector<float>& reference, int channels) {
    const auto   c       = static_cast<long>(channels);
    const long   a       = static_cast<long>(ours.size()) / c;
    const long   b       = static_cast<long>(reference.size()) / c;
    const long   needed  = std::min(a, b) * 3 / 4;
    float        best    = std::numeric_limits<float>::infinity();
    for (long offset = -3000; offset <= 3000; ++offset) {
        // Keeps both i and i + offset inside their vectors. With a = 100, b = 90 and offset 20, i
        // runs from 0 to 69; these 70 frames meet the needed 67.
        const long first = std::max(0L, -offset);
        const long last  = std::min(a, b - offset);
        if (last - first < needed) continue;
        float worst = 0.0f;
        // Stops as soon as this offset cannot beat the best one; the minimum below is then
        // unchanged.
        for (long i = first; i < last && worst < best; ++i) {
            for (long k = 0; k < c; ++k) {
                worst = std::max(worst, std::abs(ours[static_cast<size_t>(i * c + k)] -
                                                 reference[static_cast<size_t>((i + offset) * c + k)]));
            }
        }
        best = std::min(best, worst);
    }
    return best;
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<float> sine(double frequency, double rate, double level, size_t frames) {
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        out[i] = static_cast<float>(level * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    }
    return out;
}

} // namespace velumo_test
