// The end without exit handlers: see ProcessEnd.h.
#include "velumo/core/ProcessEnd.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "velumo/core/Logging.h"

namespace velumo {

namespace {

// A descriptor whose write may wait for a reader (a pipe, a FIFO, a
// terminal), open for writing and not already without waits.
bool write_may_wait(int fd) {
    struct stat entry{};
    if (::fstat(fd, &entry) != 0) return false;
    if (!S_ISFIFO(entry.st_mode) && !(S_ISCHR(entry.st_mode) && ::isatty(fd) == 1)) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && (flags & O_NONBLOCK) == 0;
}

// Opened again through /proc, so that the description other processes
// share keeps its flags; a FIFO whose reader has gone cannot be opened so,
// and its write fails at once as it is.
void stop_waiting_for_its_reader(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(self.c_str(), (flags & O_ACCMODE) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) return;
    ::dup2(own, fd);
    ::close(own);
}

// Standard input, output and error are Logging's (it keeps their routes).
void no_waits_for_readers() {
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) return;
    const int own = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        char*      end = nullptr;
        const long fd  = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= STDERR_FILENO || fd == own) continue;
        if (write_may_wait(static_cast<int>(fd))) stop_waiting_for_its_reader(static_cast<int>(fd));
    }
    ::closedir(listing);
}

std::atomic<bool> every_stream_flushed{false};

void* flush_every_stream(void*) {
    std::fflush(nullptr);
    every_stream_flushed.store(true);
    return nullptr;
}

void flush_every_stream_within_bound() {
    pthread_t flusher;
    if (::pthread_create(&flusher, nullptr, flush_every_stream, nullptr) != 0) return;
    ::pthread_detach(flusher);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(end_flush_bound_ms);
    while (!every_stream_flushed.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

void flush_c_streams_at_end() {
    flush_standard_streams_at_end();
    no_waits_for_readers();
    flush_every_stream_within_bound();
}

void end_process_now(int status) {
    flush_c_streams_at_end();
    std::_Exit(status);
}

} // namespace velumo
