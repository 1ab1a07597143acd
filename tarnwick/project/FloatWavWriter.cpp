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

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "velumo/core/Logging.h"

namespace fs = std::filesystem;

namespace tarnwick {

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

    std::error_code ec;
    if (path.empty()) {
        fail("no file name");
        return false;
    }
    if (fs::is_directory(path, ec)) {
        fail("it is a folder");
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

    const fs::path folder = fs::path(path).has_parent_path() ? fs::path(path).parent_path() : fs::path(".");
    std::string    temp   = (folder / ".wav-write-XXXXXX").string();
    fd_                   = mkstemp(temp.data());
    if (fd_ < 0) {
        fail(std::strerror(errno));
        return false;
    }
    temp_path_ = temp;
    ::fchmod(fd_, 0644); // mkstemp's 0600 would make the finished file private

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
    if (failed_ || file_ == nullptr) return false;
    if (frames <= 0) return frames == 0;
    if (interleaved == nullptr) {
        fail("no frames given");
        return false;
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
    if (file_ == nullptr) {
        fail("the file was not open");
        return false;
    }
    const int closed = sf_close(file_);
    file_            = nullptr;
    if (closed != 0) {
        fail(sf_error_number(closed));
        return false;
    }
    if (::fsync(fd_) != 0) {
        fail(std::strerror(errno));
        return false;
    }
    const int fd = fd_;
    fd_          = -1;
    if (::close(fd) != 0) {
        fail(std::strerror(errno));
        return false;
    }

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

    if (::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        fail(std::strerror(errno));
        return false;
    }
    temp_path_.clear();
    return true;
}

} // namespace tarnwick
