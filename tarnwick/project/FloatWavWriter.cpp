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

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"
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

// Why a write failed: the system's reason once, though libsndfile's own
// words for a system error repeat it ("No space left on device.").
std::string write_failure(const std::string& library, int system) {
    if (system == 0) return library;
    const std::string reason = std::strerror(system);
    if (library.find(reason) != std::string::npos) return reason;
    return library + " (" + reason + ")";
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
    if (!temp_name_.empty() && folder_fd_ >= 0) ::unlinkat(folder_fd_, temp_name_.c_str(), 0);
    temp_name_.clear();
    if (folder_fd_ >= 0) {
        ::close(folder_fd_);
        folder_fd_ = -1;
    }
    write_failed_ = false;
}

void FloatWavWriter::fail(const std::string& reason) {
    if (!failed_) velumo::error("cannot write '", path_, "': ", reason);
    failed_ = true;
    release();
}

bool FloatWavWriter::ended_by_stop(int reason) {
    if (reason != EINTR || velumo::stop_signal() == 0) return false;
    failed_ = true; // no line: the work that owns the file says it was stopped
    release();
    return true;
}

void FloatWavWriter::discard() { release(); }

bool FloatWavWriter::open(const std::string& path, int channels, int sample_rate, velumo::FifoReader fifo) {
    release();
    path_           = path;
    channels_       = channels;
    sample_rate_    = sample_rate;
    frames_written_ = 0;
    failed_         = false;
    stream_         = false;
    unsynced_       = 0;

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
        fd_ = velumo::open_write_stream(target.path, fifo);
        if (fd_ < 0) {
            const int reason = errno;
            if (ended_by_stop(reason)) return false;
            fail(reason == ENXIO && S_ISFIFO(target.mode) ? std::string("no one reads the FIFO")
                                                          : std::string(std::strerror(reason)));
            return false;
        }
        stream_                                  = true;
        const std::array<unsigned char, 44> head = stream_header(channels, sample_rate);
        if (const int reason = velumo::write_fully(fd_, head.data(), head.size()); reason != 0) {
            if (!ended_by_stop(reason)) fail(std::strerror(reason));
            return false;
        }
        return true;
    }

    // a link is followed: the file it leads to is the one replaced
    const fs::path final  = target.path;
    const fs::path folder = final.has_parent_path() ? final.parent_path() : fs::path(".");
    folder_fd_            = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0) {
        fail(std::strerror(errno));
        return false;
    }
    target_name_     = final.filename().string();
    std::string temp = (folder / ".wav-write-XXXXXX").string();
    fd_              = mkstemp(temp.data());
    if (fd_ < 0) {
        fail(std::strerror(errno));
        return false;
    }
    temp_name_ = fs::path(temp).filename().string();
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
    if (failed_ || !is_open()) return false;
    if (frames <= 0) return frames == 0;
    if (interleaved == nullptr) {
        fail("no frames given");
        return false;
    }
    if (stream_) {
        const size_t size = static_cast<size_t>(frames) * static_cast<size_t>(channels_) * sizeof(float);
        if (const int reason = velumo::write_fully(fd_, interleaved, size); reason != 0) {
            if (!ended_by_stop(reason)) fail(std::strerror(reason));
            return false;
        }
        frames_written_ += frames;
        return true;
    }
    errno               = 0;
    const sf_count_t n  = sf_writef_float(file_, interleaved, frames);
    const int        er = errno;
    if (n != frames) {
        // the file stays open for finish_kept; finish and discard drop it
        velumo::error("cannot write '", path_, "': ", write_failure(sf_strerror(file_), er));
        failed_       = true;
        write_failed_ = true;
        return false;
    }
    frames_written_ += frames;
    return true;
}

bool FloatWavWriter::finish() {
    if (failed_) {
        release(); // a file kept open after a failed write is dropped here
        return false;
    }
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

    return holds_frames(frames_written_) && move_into_place();
}

bool FloatWavWriter::holds_frames(int64_t frames) {
    const int fd = ::openat(folder_fd_, temp_name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(std::string("the finished file cannot be read back: ") + std::strerror(errno));
        return false;
    }
    SF_INFO  check{};
    SNDFILE* back = sf_open_fd(fd, SFM_READ, &check, SF_TRUE);
    if (back == nullptr) {
        fail(std::string("the finished file cannot be read back: ") + sf_strerror(nullptr));
        return false;
    }
    sf_close(back);
    if (check.frames != frames || check.channels != channels_ || check.samplerate != sample_rate_) {
        fail("the finished file holds " + std::to_string(check.frames) + " of " + std::to_string(frames) + " frames");
        return false;
    }
    return true;
}

std::string FloatWavWriter::current_path() const {
    if (folder_fd_ < 0) return path_;
    char link[64];
    char where[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder_fd_);
    const ssize_t n = ::readlink(link, where, sizeof where - 1);
    if (n <= 0 || where[0] != '/') return path_;
    const fs::path  now = fs::path(std::string(where, static_cast<size_t>(n))) / target_name_;
    std::error_code ec;
    // the folder still where it was keeps the caller's spelling of it
    return fs::equivalent(fs::path(path_).parent_path(), now.parent_path(), ec) ? path_ : now.string();
}

bool FloatWavWriter::move_into_place() {
    // only a regular file is replaced, also if something else took its place since `open`
    struct stat there{};
    if (::fstatat(folder_fd_, target_name_.c_str(), &there, 0) == 0 && !S_ISREG(there.st_mode)) {
        fail("it is no longer a file");
        return false;
    }
    if (::renameat(folder_fd_, temp_name_.c_str(), folder_fd_, target_name_.c_str()) != 0) {
        fail(std::strerror(errno));
        return false;
    }
    temp_name_.clear();
    // until the folder is synced a power cut may lose the new name; the
    // folder descriptor is O_PATH (no read permission needed), so the sync
    // opens the folder again through it
    if (const int unsynced = velumo::sync_folder(folder_fd_, "."); unsynced != 0) {
        // the file is whole under its name already: say so, not that it was never written
        path_     = current_path();
        unsynced_ = unsynced;
        velumo::error("'", path_, "' is written, but its folder could not be synced: ", std::strerror(unsynced),
                      ". it may not last a power cut");
        failed_ = true;
        release();
        return false;
    }
    path_ = current_path(); // the folder may have been renamed while the file was written
    ::close(folder_fd_);
    folder_fd_ = -1;
    return true;
}

namespace {

uint32_t read_le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void write_le32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// the offset of the data chunk's size field in a RIFF or RF64 header, 0 when there is none;
// an RF64 header becomes a RIFF one (its ds64 chunk is left as padding)
size_t riff_data_size_field(unsigned char* header, size_t length) {
    if (length < 12 || std::memcmp(header + 8, "WAVE", 4) != 0) return 0;
    if (std::memcmp(header, "RF64", 4) == 0) {
        std::memcpy(header, "RIFF", 4);
    } else if (std::memcmp(header, "RIFF", 4) != 0) {
        return 0;
    }
    size_t at = 12;
    while (at + 8 <= length) {
        if (std::memcmp(header + at, "data", 4) == 0) return at + 4;
        if (std::memcmp(header + at, "ds64", 4) == 0) std::memcpy(header + at, "JUNK", 4);
        const uint32_t size = read_le32(header + at + 4);
        at += 8 + static_cast<size_t>(size) + (size & 1u);
    }
    return 0;
}

} // namespace

int64_t FloatWavWriter::finish_kept() {
    if (!write_failed_ || fd_ < 0) return 0;
    sf_close(file_); // its own header update may fail on the full disk; the header is rewritten below
    file_ = nullptr;

    // the header lies at the start of the file, in blocks that are already allocated
    unsigned char header[4096];
    const ssize_t header_length = ::pread(fd_, header, sizeof header, 0);
    struct stat   info{};
    const size_t  size_field = header_length > 0 ? riff_data_size_field(header, static_cast<size_t>(header_length)) : 0;
    if (size_field == 0 || ::fstat(fd_, &info) != 0) {
        failed_ = false; // so that fail reports this last reason
        fail("the header of the shortened file cannot be completed");
        return 0;
    }
    const uint64_t data_start  = size_field + 4;
    const uint64_t frame_bytes = static_cast<uint64_t>(channels_) * 4;
    const uint64_t file_size   = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    const uint64_t on_disk     = file_size > data_start ? file_size - data_start : 0;
    const uint64_t most        = (UINT32_MAX - data_start) / frame_bytes; // a RIFF size must hold it
    const uint64_t kept        = std::min(on_disk / frame_bytes, most);
    const uint64_t data_bytes  = kept * frame_bytes;
    write_le32(header + 4, static_cast<uint32_t>(data_start + data_bytes - 8));
    write_le32(header + size_field, static_cast<uint32_t>(data_bytes));
    const size_t header_bytes = static_cast<size_t>(data_start);
    failed_                   = false;
    if (kept == 0) {
        fail("no whole frame reached the disk");
        return 0;
    }
    if (::ftruncate(fd_, static_cast<off_t>(data_start + data_bytes)) != 0 ||
        ::pwrite(fd_, header, header_bytes, 0) != static_cast<ssize_t>(header_bytes) || ::fsync(fd_) != 0) {
        fail(std::strerror(errno));
        return 0;
    }
    const int fd = fd_;
    fd_          = -1;
    if (::close(fd) != 0) {
        fail(std::strerror(errno));
        return 0;
    }
    if (!holds_frames(static_cast<int64_t>(kept))) return 0;
    // what the file in place holds, also when only its folder's sync fails next
    frames_written_ = static_cast<int64_t>(kept);
    if (!move_into_place()) return 0;
    write_failed_ = false;
    return frames_written_;
}

} // namespace tarnwick
