// Whole-file reads: see LoadFile.h.
#include "velumo/core/LoadFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "velumo/core/DataURI.h"
#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"

namespace velumo {

namespace {

enum class OnStop { read_on, give_up };

// Room for a regular file's bytes before they are read, so that the read
// never moves what it read (a container's own growth copies all of it, for
// seconds with a sample of many minutes, and no stop is looked at
// meanwhile). The size is only a guess for the room: the read goes on to
// the end whatever it is, and a file too large for room at once grows it
// as it is read.
template <typename Container>
void reserve_for_file(Container& out, FILE* file) {
    struct stat about{};
    if (::fstat(::fileno(file), &about) != 0 || !S_ISREG(about.st_mode) || about.st_size <= 0) return;
    try {
        out.reserve(static_cast<size_t>(about.st_size));
    } catch (const std::exception&) {
    }
}

template <typename Container>
bool read_into(const std::string& path, Container& out, std::string& reason, OnStop on_stop = OnStop::read_on) {
    out.clear();
    errno = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    reserve_for_file(out, file.get());
    char   block[1 << 16];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof(block), file.get())) > 0) {
        if (on_stop == OnStop::give_up && stop_signal() != 0) {
            reason = std::strerror(EINTR);
            out.clear();
            return false;
        }
        out.insert(out.end(), block, block + n);
    }
    if (std::ferror(file.get()) != 0) {
        // a folder opens fine on Linux and fails here with EISDIR
        reason = errno != 0 ? std::strerror(errno) : "read error";
        out.clear();
        return false;
    }
    return true;
}

} // namespace

bool read_file(const std::string& path, std::string& out, std::string& reason) {
    return read_into(path, out, reason);
}

bool read_file(const std::string& path, std::vector<uint8_t>& out, std::string& reason) {
    return read_into(path, out, reason);
}

std::vector<uint8_t> load_file_unless_stopped(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string          reason;
    if (!read_into(path, bytes, reason, OnStop::give_up) && stop_signal() == 0) {
        warning("load_file: failed to read '", logged_name(path), "' (", reason, ")");
    }
    return bytes;
}

std::vector<uint8_t> load_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string          reason;
    if (!read_file(path, bytes, reason)) warning("load_file: failed to read '", logged_name(path), "' (", reason, ")");
    return bytes;
}

} // namespace velumo
