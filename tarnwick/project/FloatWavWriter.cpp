// FloatWavWriter (see FloatWavWriter.h). libsndfile does not report every
// failure of the header rewrite in sf_close, so `finish` reads the closed
// file back: the sizes its own header gives and its frame count must be
// what was written, or a header or data cut short by a failing or full disk
// would pass for a whole file.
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
#include <optional>
#include <system_error>

#include "tarnwick/project/LeftoverTemporaries.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"
#include "velumo/core/StopSignals.h"
#include "velumo/core/TemporaryNames.h"
#include "velumo/core/UnnamedFile.h"
#include "velumo/core/WriteTarget.h"

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

static_assert(std::endian::native == std::endian::little, "the stream header and frames are written as they lie in memory");

constexpr size_t take_header_bytes = 80;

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

// A take's header, 80 bytes, for `data_bytes` of frames: a plain RIFF WAV
// while its sizes fit in 32 bits, else RF64, whose ds64 chunk takes the place
// the JUNK chunk kept for it (as libsndfile's downgraded RF64 does).
std::array<unsigned char, take_header_bytes> take_header(int channels, int sample_rate, uint64_t data_bytes) {
    std::array<unsigned char, take_header_bytes> h{};
    size_t                                       at   = 0;
    const auto                                   text = [&](const char* four) {
        for (int i = 0; i < 4; ++i) h[at++] = static_cast<unsigned char>(four[i]);
    };
    const auto bytes = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i) h[at++] = static_cast<unsigned char>(v >> (8 * i));
    };
    const uint64_t riff  = take_header_bytes - 8 + data_bytes;
    const bool     rf64  = riff > UINT32_MAX;
    const uint32_t frame = static_cast<uint32_t>(channels) * 4u;
    text(rf64 ? "RF64" : "RIFF");
    bytes(rf64 ? UINT32_MAX : riff, 4);
    text("WAVE");
    text(rf64 ? "ds64" : "JUNK");
    bytes(28, 4);
    bytes(rf64 ? riff : 0, 8);
    bytes(rf64 ? data_bytes : 0, 8);
    bytes(rf64 ? data_bytes / frame : 0, 8);
    bytes(0, 4); // no table
    text("fmt ");
    bytes(16, 4);
    bytes(3, 2); // IEEE float
    bytes(static_cast<uint32_t>(channels), 2);
    bytes(static_cast<uint32_t>(sample_rate), 4);
    bytes(static_cast<uint64_t>(sample_rate) * frame, 4);
    bytes(frame, 2);
    bytes(32, 2);
    text("data");
    bytes(rf64 ? UINT32_MAX : data_bytes, 4);
    return h;
}

uint32_t read_le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t read_le64(const unsigned char* p) { return read_le32(p) | static_cast<uint64_t>(read_le32(p + 4)) << 32; }

// What a WAV file's own header says of its sizes: the RIFF size, and the
// data chunk's size and start (an RF64 header's from its ds64 chunk).
struct HeaderSizes {
    uint64_t riff       = 0;
    uint64_t data       = 0;
    uint64_t data_start = 0;
};

std::optional<HeaderSizes> header_sizes(const unsigned char* header, size_t length) {
    if (length < 12 || std::memcmp(header + 8, "WAVE", 4) != 0) return std::nullopt;
    const bool rf64 = std::memcmp(header, "RF64", 4) == 0;
    if (!rf64 && std::memcmp(header, "RIFF", 4) != 0) return std::nullopt;
    HeaderSizes sizes;
    sizes.riff         = read_le32(header + 4);
    uint64_t ds64_data = 0;
    size_t   at        = 12;
    while (at + 8 <= length) {
        const uint32_t size = read_le32(header + at + 4);
        if (rf64 && std::memcmp(header + at, "ds64", 4) == 0 && at + 24 <= length) {
            sizes.riff = read_le64(header + at + 8);
            ds64_data  = read_le64(header + at + 16);
        }
        if (std::memcmp(header + at, "data", 4) == 0) {
            sizes.data       = rf64 && size == UINT32_MAX ? ds64_data : size;
            sizes.data_start = at + 8;
            return sizes;
        }
        at += 8 + static_cast<size_t>(size) + (size & 1u);
    }
    return std::nullopt;
}

// the hidden name of a render's file where it needs one: it carries this
// process's id, so that a later start can tell whether its writer is gone
std::string temporary_prefix() { return velumo::temporary_name_start(wav_temporary_prefix); }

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
    if (take_ && fd_ >= 0) drop_take();
    take_ = false;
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
    if (!failed_) velumo::error("cannot write '", velumo::one_line_name(path_), "': ", reason);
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

void FloatWavWriter::drop_take() {
    // only while the name is still this take's: something else may have taken it meanwhile
    struct stat mine{};
    struct stat there{};
    if (::fstat(fd_, &mine) == 0 && ::fstatat(folder_fd_, target_name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        mine.st_dev == there.st_dev && mine.st_ino == there.st_ino) {
        ::unlinkat(folder_fd_, target_name_.c_str(), 0);
    }
}

bool FloatWavWriter::start(const std::string& path, int channels, int sample_rate) {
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
    return true;
}

bool FloatWavWriter::open_take(const std::string& path, int channels, int sample_rate) {
    if (!start(path, channels, sample_rate)) return false;
    const fs::path file   = path;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    folder_fd_            = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0) {
        fail(std::strerror(errno));
        return false;
    }
    target_name_ = file.filename().string();
    fd_          = ::openat(folder_fd_, target_name_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        fail(std::strerror(errno));
        return false;
    }
    struct stat info{};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0) {
        ::close(fd_); // not ours to drop
        fd_ = -1;
        fail("a take replaces nothing, and it is not an empty file");
        return false;
    }
    take_ = true;
    const std::array<unsigned char, take_header_bytes> head = take_header(channels, sample_rate, 0);
    if (const int reason = velumo::write_fully(fd_, head.data(), head.size()); reason != 0) {
        fail(std::strerror(reason));
        return false;
    }
    return true;
}

bool FloatWavWriter::open(const std::string& path, int channels, int sample_rate, velumo::FifoReader fifo) {
    if (!start(path, channels, sample_rate)) return false;
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels   = channels;
    info.format     = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;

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
    target_name_ = final.filename().string();
    // a render killed where the file system makes no file without a name left its hidden one here
    remove_leftover_temporaries_of_kind(folder.string(), wav_temporary_prefix);
    fd_ = velumo::open_unnamed_file(folder_fd_, 0600);
    if (fd_ < 0 && velumo::cannot_be_unnamed(errno)) {
        // a file system without unnamed files: a hidden name until it is whole
        std::string temp;
        fd_ = velumo::open_named_temporary(folder_fd_, temporary_prefix(), temp);
        if (fd_ >= 0) temp_name_ = temp;
    }
    if (fd_ < 0) {
        fail(std::strerror(errno));
        return false;
    }
    ::fchmod(fd_, 0644); // 0600 would make the finished file private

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
    if (take_) return write_take(interleaved, frames);
    errno               = 0;
    const sf_count_t n  = sf_writef_float(file_, interleaved, frames);
    const int        er = errno;
    if (n != frames) {
        // the file stays open for finish_kept; finish and discard drop it
        velumo::error("cannot write '", velumo::one_line_name(path_), "': ", write_failure(sf_strerror(file_), er));
        failed_       = true;
        write_failed_ = true;
        return false;
    }
    frames_written_ += frames;
    return true;
}

bool FloatWavWriter::write_take(const float* interleaved, int64_t frames) {
    const size_t size = static_cast<size_t>(frames) * static_cast<size_t>(channels_) * sizeof(float);
    int          reason = velumo::write_fully(fd_, interleaved, size);
    if (reason == 0) {
        // the header follows every write, so that the take plays to here whatever ends the program
        const uint64_t data = static_cast<uint64_t>(frames_written_ + frames) * static_cast<uint64_t>(channels_) * 4;
        const std::array<unsigned char, take_header_bytes> head = take_header(channels_, sample_rate_, data);
        errno = 0;
        if (::pwrite(fd_, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) reason = errno ? errno : EIO;
    }
    if (reason != 0) {
        // the file stays open for finish_kept; finish and discard drop it
        velumo::error("cannot write '", velumo::one_line_name(path_), "': ", std::strerror(reason));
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
    if (take_) return complete_take();
    // a FIFO or device cannot be synced (EINVAL): its writes were checked
    if (::fsync(fd_) != 0 && !(stream_ && errno == EINVAL)) {
        fail(std::strerror(errno));
        return false;
    }
    if (stream_) {
        // nothing to read back or rename
        const int fd = fd_;
        fd_          = -1;
        if (::close(fd) != 0) {
            fail(std::strerror(errno));
            return false;
        }
        return true;
    }
    return holds_frames(frames_written_) && move_into_place();
}

bool FloatWavWriter::complete_take() {
    const uint64_t data = static_cast<uint64_t>(frames_written_) * static_cast<uint64_t>(channels_) * 4;
    const std::array<unsigned char, take_header_bytes> head = take_header(channels_, sample_rate_, data);
    errno = 0;
    if (::pwrite(fd_, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()) || ::fsync(fd_) != 0) {
        fail(std::strerror(errno ? errno : EIO));
        return false;
    }
    if (!holds_frames(frames_written_)) return false;
    const int fd = fd_;
    fd_          = -1;
    if (::close(fd) != 0) {
        fail(std::strerror(errno));
        return false;
    }
    take_ = false;
    return settle_in_folder();
}

bool FloatWavWriter::holds_frames(int64_t frames) {
    // a description of its own, which the read may move: by its name, or
    // through /proc while it has none
    const std::string& name = take_ ? target_name_ : temp_name_;
    const int fd = name.empty() ? ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_RDONLY | O_CLOEXEC)
                                : ::openat(folder_fd_, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(std::string("the finished file cannot be read back: ") + std::strerror(errno));
        return false;
    }
    // the sizes in its own header first: a player goes by them, and
    // libsndfile reads a data chunk whose size says 0 to the end of the file
    unsigned char                    header[4096];
    struct stat                      info{};
    const ssize_t                    length = ::pread(fd, header, sizeof header, 0);
    const std::optional<HeaderSizes> sizes  = length > 0 ? header_sizes(header, static_cast<size_t>(length)) : std::nullopt;
    const uint64_t data = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels_) * 4;
    if (::fstat(fd, &info) != 0 || !sizes || sizes->riff + 8 != static_cast<uint64_t>(info.st_size) ||
        sizes->data != data || sizes->data_start + data > static_cast<uint64_t>(info.st_size)) {
        ::close(fd);
        // the line names what disagrees: the header with the frames written, or the file with its header
        const std::string size = std::to_string(info.st_size);
        if (!sizes) {
            fail("the finished file (" + size + " bytes) has no header that gives its sizes");
        } else if (sizes->data != data) {
            fail("the finished file's header gives " + std::to_string(sizes->data) + " of " + std::to_string(data) +
                 " bytes of sound");
        } else {
            fail("the finished file is " + size + " bytes long where its header gives " +
                 std::to_string(sizes->riff + 8 != static_cast<uint64_t>(info.st_size) ? sizes->riff + 8
                                                                                        : sizes->data_start + data));
        }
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
    const int failure = temp_name_.empty()
                            ? velumo::give_name(fd_, folder_fd_, target_name_, temporary_prefix())
                            : (::renameat(folder_fd_, temp_name_.c_str(), folder_fd_, target_name_.c_str()) == 0 ? 0 : errno);
    if (failure != 0) {
        fail(std::strerror(failure));
        return false;
    }
    temp_name_.clear();
    // synced and read back already: its close loses nothing
    ::close(fd_);
    fd_ = -1;
    return settle_in_folder();
}

bool FloatWavWriter::settle_in_folder() {
    // until the folder is synced a power cut may lose the new name; the
    // folder descriptor is O_PATH (no read permission needed), so the sync
    // opens the folder again through it
    if (const int unsynced = velumo::sync_folder(folder_fd_, "."); unsynced != 0) {
        // the file is whole under its name already: say so, not that it was never written
        path_     = current_path();
        unsynced_ = unsynced;
        velumo::error("'", velumo::one_line_name(path_), "' is written, but its folder could not be synced: ",
                      std::strerror(unsynced), ". it may not last a power cut");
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
    if (take_) return keep_whole_take_frames();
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
    if (!holds_frames(static_cast<int64_t>(kept))) return 0;
    // what the file in place holds, also when only its folder's sync fails next
    frames_written_ = static_cast<int64_t>(kept);
    if (!move_into_place()) return 0;
    write_failed_ = false;
    return frames_written_;
}

int64_t FloatWavWriter::keep_whole_take_frames() {
    struct stat    info{};
    const uint64_t frame_bytes = static_cast<uint64_t>(channels_) * 4;
    const uint64_t size        = ::fstat(fd_, &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    const uint64_t kept        = size > take_header_bytes ? (size - take_header_bytes) / frame_bytes : 0;
    failed_                    = false; // so that fail reports this last reason
    if (kept == 0) {
        fail("no whole frame reached the disk");
        return 0;
    }
    if (::ftruncate(fd_, static_cast<off_t>(take_header_bytes + kept * frame_bytes)) != 0) {
        fail(std::strerror(errno));
        return 0;
    }
    // what the file holds, also when only its folder's sync fails next
    frames_written_ = static_cast<int64_t>(kept);
    if (!complete_take()) return 0;
    write_failed_ = false;
    return frames_written_;
}

} // namespace tarnwick
