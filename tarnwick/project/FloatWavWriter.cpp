// FloatWavWriter (see FloatWavWriter.h). libsndfile does not report every
// failure of the header rewrite in sf_close, so `finish` reads the closed
// file back and compares its frame count with what was written: a header
// or data cut short by a full disk shows up there.
#include "tarnwick/project/FloatWavWriter.h"

#include <fcntl.h>
#include <sndfile.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "velumo/core/Logging.h"
#include "velumo/core/WriteTarget.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

static_assert(std::endian::native == std::endian::little, "the stream header and frames are written as they lie in memory");

// A float WAV header for a stream, which cannot be sought back to: its RIFF
// and data sizes say "unknown" (0xFFFFFFFF), as streamed WAV does; libsndfile
// writes no WAV to a pipe at all.
std::array<unsigned char, 44> stream_header(int channels, int sample_rate) {
    std::array<unsigned char, 44> h{};
    size_t                        at   = 0;
    const auto                    text = [&](const char* four) {
        for (int i = 0; i < 4; ++i) h[at++] = static_cast<unsigned char>(four[i]);
    };
    const auto bytes = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) h[at++] = static_cast<unsigned char>(v >> (8 * i));
    };
    const uint32_t frame = static_cast<uint32_t>(channels) * 4u;
    text("RIFF");
    bytes(0xFFFFFFFFu, 4);
    text("WAVE");
    text("fmt ");
    bytes(16, 4);
    bytes(3, 2); // IEEE float
    bytes(static_cast<uint32_t>(channels), 2);
    bytes(static_cast<uint32_t>(sample_rate), 4);
    bytes(static_cast<uint32_t>(sample_rate) * frame, 4);
    bytes(frame, 2);
    bytes(32, 2);
    text("data");
    bytes(0xFFFFFFFFu, 4);
    return h;
}

} // namespace

FloatWavWriter::~FloatWavWriter() { discard(); }

void FloatWavWriter::release() {
    if (file_ != nullptr) {
        sf_close(file_);
        file_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
    }
}

void FloatWavWriter::fail(const std::string& reason) {
    if (!failed_) velumo::error("cannot write '", path_, "': ", reason);
    failed_ = true;
    release();
}

void FloatWavWriter::discard() { release(); }

bool FloatWavWriter::open(const std::string& path, int channels, int sample_rate) {
    release();
    path_           = path;
    channels_       = channels;
    sample_rate_    = sample_rate;
    frames_written_ = 0;
    failed_         = false;
    stream_         = false;
    target_path_.clear();

    if (path.empty()) {
        fail("no file name");
        return false;
    }
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels   = channels;
    info.format     = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
    if (channels < 1 || sample_rate < 1 || !sf_format_check(&info)) {
        fail("unsupported format (" + std::to_string(channels) + " channels, " + std::to_string(sample_rate) + " Hz)");
        return false;
    }

    const velumo::WriteTarget target = velumo::classify_write_target(path);
    if (target.kind == velumo::WriteTargetKind::refuse) {
        fail(target.reason);
        return false;
    }
    if (target.kind == velumo::WriteTargetKind::stream) {
        // a FIFO or device the user named: written directly, never replaced
        fd_ = velumo::open_write_stream(target.path);
        if (fd_ < 0) {
            fail(errno == ENXIO && S_ISFIFO(target.mode) ? std::string("no one reads the FIFO") : std::strerror(errno));
            return false;
        }
        stream_                                  = true;
        const std::array<unsigned char, 44> head = stream_header(channels, sample_rate);
        if (const int reason = velumo::write_fully(fd_, head.data(), head.size()); reason != 0) {
            fail(std::strerror(reason));
            return false;
        }
        return true;
    } else {
        target_path_          = target.path;
        const fs::path folder = fs::path(target.path).has_parent_path() ? fs::path(target.path).parent_path()
                                                                         : fs::path(".");
        std::string    temp   = (folder / ".wav-write-XXXXXX").string();
        fd_                   = mkstemp(temp.data());
        if (fd_ < 0) {
            fail(std::strerror(errno));
            return false;
        }
        temp_path_ = temp;
        ::fchmod(fd_, 0644); // mkstemp's 0600 would make the finished file private
    }

    // the descriptor stays ours, so that finish can sync it after the close
    file_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        fail(sf_strerror(nullptr));
        return false;
    }
    sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    return true;
}

bool FloatWavWriter::write(const float* interleaved, int64_t frames) {
    if (failed_ || !is_open()) return false;
    if (frames <= 0) return frames == 0;
    if (interleaved == nullptr) {
        fail("no frames given");
        return false;
    }
    if (stream_) {
        const size_t size = static_cast<size_t>(frames) * static_cast<size_t>(channels_) * sizeof(float);
        if (const int reason = velumo::write_fully(fd_, interleaved, size); reason != 0) {
            fail(std::strerror(reason));
            return false;
        }
        frames_written_ += frames;
        return true;
    }
    errno               = 0;
    const sf_count_t n  = sf_writef_float(file_, interleaved, frames);
    const int        er = errno;
    if (n != frames) {
        fail(std::string(sf_strerror(file_)) + (er != 0 ? std::string(" (") + std::strerror(er) + ")" : ""));
        return false;
    }
    frames_written_ += frames;
    return true;
}

bool FloatWavWriter::finish() {
    if (failed_) return false;
    if (!is_open()) {
        fail("the file was not open");
        return false;
    }
    if (file_ != nullptr) {
        const int closed = sf_close(file_);
        file_            = nullptr;
        if (closed != 0) {
            fail(sf_error_number(closed));
            return false;
        }
    }
    // a FIFO or device cannot be synced (EINVAL): its writes were checked
    if (::fsync(fd_) != 0 && !(stream_ && errno == EINVAL)) {
        fail(std::strerror(errno));
        return false;
    }
    const int fd = fd_;
    fd_          = -1;
    if (::close(fd) != 0) {
        fail(std::strerror(errno));
        return false;
    }
    if (stream_) return true; // nothing to read back or rename

    SF_INFO  check{};
    SNDFILE* back = sf_open(temp_path_.c_str(), SFM_READ, &check);
    if (back == nullptr) {
        fail(std::string("the finished file cannot be read back: ") + sf_strerror(nullptr));
        return false;
    }
    sf_close(back);
    if (check.frames != frames_written_ || check.channels != channels_ || check.samplerate != sample_rate_) {
        fail("the finished file holds " + std::to_string(check.frames) + " of " + std::to_string(frames_written_) + " frames");
        return false;
    }

    if (!velumo::may_replace(target_path_)) {
        fail("it is no longer a file");
        return false;
    }
    if (::rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
        fail(std::strerror(errno));
        return false;
    }
    temp_path_.clear();
    return true;
}

} // namespace tarnwick
