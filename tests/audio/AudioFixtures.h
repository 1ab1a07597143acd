#pragma once
// Audio files made at test time with sox and lame (Debian packages that
// scripts/install-deps installs), and sox's own decoding of them as the
// reference: the framework's decoder must give the samples sox gives.
//
// Commands are built only from fixed options and the test's own temporary
// paths. A missing tool fails the test that needs it, with the reason.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velumo_test {

enum class WavEncoding { U8, S16, S24, S32, F32 };

struct WavRequest {
    WavEncoding encoding = WavEncoding::S16;
    int         channels = 1;
    int         rate     = 44100;
    double      seconds  = 0.1;
};

// True when the named program is on PATH.
bool tool_available(const std::string& program);

// A WAV of a sine per channel (440 Hz, then 660, 880, ...) at half level,
// written by sox whatever the file's name says; false when sox failed.
bool make_wav(const std::filesystem::path& path, const WavRequest& request);

// An MP3 (128 kbit/s) of a mono or stereo sine, encoded by lame from a
// 16-bit WAV made by sox. `tag`: "info" (lame's default length tag, the file
// begins with a frame), "id3" (an ID3v2 tag in front as well) or "none" (no
// length tag: the file begins with a plain frame).
bool make_mp3(const std::filesystem::path& path, int channels, int rate, double seconds, const std::string& tag);

// sox's decoding of any file it reads, as interleaved 32-bit floats in the
// file's channel count; empty when sox failed.
std::vector<float> sox_decode(const std::filesystem::path& path);

// MP3 decoders differ in how much of the encoder's delay and padding they
// cut (sox's decoder keeps the delay, and may then stop short by the same
// amount): the largest difference between `ours` and `reference` (both
// interleaved with `channels`) at the frame offset where they agree best,
// over offsets within +-3000 frames that overlap at least three quarters of
// the shorter. Infinity when no offset qualifies.
float difference_at_best_offset(const std::vector<float>& ours, const std::vector<float>& reference, int channels);

// Sends standard error to an anonymous temporary file (gone when closed)
// while it lives: the MP3 library writes notes about damaged frames there,
// which the tests of damaged files would otherwise print. The framework's
// log goes through its sinks, not this.
class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&)            = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

// One LSB of the encoding as a float in -1..1.
float quantisation_step(WavEncoding encoding);

std::vector<uint8_t> read_bytes(const std::filesystem::path& path);
void                 write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// A sine of `frequency` Hz at `level`, `frames` long, at `rate` Hz.
std::vector<float> sine(double frequency, double rate, double level, size_t frames);

} // namespace velumo_test
