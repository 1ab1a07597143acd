// The end without exit handlers: see ProcessEnd.h. The flusher's thread
// and the wait for it take no lock and allocate nothing, so that the watch
// over untaken stops may ask and wait while the program it ends holds the
// allocator's lock; what the flusher itself may wait on, a stream's lock,
// is what the wait bounds.
#include "velumo/core/ProcessEnd.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "velumo/core/Logging.h"
#include "velumo/core/ThreadAccount.h"

#ifdef __GLIBC__
// The lock that keeps the C library's list of its open streams whole while
// it is walked (see `stream_list`).
extern "C" {
void _IO_list_lock();
void _IO_list_unlock();
}
#endif

namespace velumo {

namespace {

// A descriptor whose write may wait for a reader (a pipe, a FIFO, a
// terminal, a socket), open for writing and not already without waits.
bool write_may_wait(int fd) {
    struct stat entry{};
    if (::fstat(fd, &entry) != 0) return false;
    if (!S_ISFIFO(entry.st_mode) && !S_ISSOCK(entry.st_mode) && !(S_ISCHR(entry.st_mode) && ::isatty(fd) == 1))
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && (flags & O_NONBLOCK) == 0;
}

// glibc's mark of a stream in put mode (`_IO_CURRENTLY_PUTTING`, which
// __fwriting reads): set by its first write and kept through its flushes;
// only a read or a seek after the write takes it away. __fwriting itself
// says yes of every write-only stream, written or not.
constexpr int putting_mark = 0x0800;

// Whether the program wrote into the stream, and read nothing through it
// since: what it holds, or what it held and wrote out.
bool written_into(FILE* stream) { return (stream->_flags & putting_mark) != 0; }

// A pseudo-terminal's master: of the terminals, only a master answers
// with its pair's number. Its node is the multiplexer (ptmx), so opening it
// again, through /proc too, makes a new pair instead of reaching the same
// slave.
bool pty_master(int fd) {
    unsigned int pair = 0;
    return ::ioctl(fd, TIOCGPTN, &pair) == 0;
}

// Opened again through /proc, so that the description other processes
// share keeps its flags; a FIFO whose reader has gone cannot be opened so,
// and its write fails at once as it is. The descriptor keeps its
// close-on-exec as it was, which dup2 would drop: a program an exit
// handler starts must not hold open what the program meant to close (a
// FIFO's reader would wait for its end). A socket cannot be opened again,
// nor can a pseudo-terminal's master be as itself: their own description
// is all there is, and the process that handed it over shares it, so it
// stops waiting only when the program `wrote` into it; one it never wrote
// into (a standard input that is a socket, a stream opened on it and left
// unwritten) keeps its flags for that process, and a line written into it
// after the flush waits as any program's does.
void stop_waiting_for_its_reader(int fd, bool wrote) {
    struct stat entry{};
    const int   flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &entry) != 0 || flags < 0) return;
    if (S_ISSOCK(entry.st_mode) || (S_ISCHR(entry.st_mode) && pty_master(fd))) {
        if (wrote) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        return;
    }
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const int own = ::open(self, (flags & O_ACCMODE) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) return;
    const int closes_on_exec = ::fcntl(fd, F_GETFD) & FD_CLOEXEC;
    ::dup3(own, fd, closes_on_exec != 0 ? O_CLOEXEC : 0);
    ::close(own);
}

// Under its lock: what it holds written, and its descriptor, when it may
// wait for a reader, one that does not, whether it holds anything or not
// (a line a static object's destructor writes after the flush must not
// wait either), but a socket's only when the program wrote into it. A
// stream the program only reads (standard input) writes nothing: its
// descriptor stays as it is, whatever it was opened for.
void flush_locked(FILE* stream) {
    const int fd = ::fileno_unlocked(stream);
    if (fd >= 0 && __fwritable(stream) != 0 && write_may_wait(fd))
        stop_waiting_for_its_reader(fd, written_into(stream));
    if (__fpending(stream) > 0) ::fflush_unlocked(stream);
}

// The head of the C library's list of its open streams, newest first,
// chained through each stream's `_chain`: what fflush(NULL) walks (glibc's
// `_IO_list_all`). Looked up, not linked: a program's reference to it
// would get a copy of its own, which the C library never updates.
FILE** stream_list = nullptr;

// how many streams whose lock another thread holds wait for the others
constexpr int put_off_most = 64;

// Every stream but standard output and error (Logging's: it keeps their
// routes), each under its own lock, which keeps its descriptor its own
// while it is given one that does not wait. A stream another thread holds
// (one writing into a full pipe, or stuck for good) waits until every
// other is flushed: only its own bytes and those of streams held after it
// can then be lost.
void flush_every_other_stream() {
#ifdef __GLIBC__
    if (stream_list != nullptr) {
        _IO_list_lock();
        FILE* put_off[put_off_most];
        int   held = 0;
        for (FILE* stream = *stream_list; stream != nullptr; stream = stream->_chain) {
            if (stream == stdout || stream == stderr) continue;
            // A stream the program only reads has nothing to write, and is
            // passed over before its lock, which a thread blocked in its
            // read (a console's fgets(stdin)) holds for ever. __fwritable
            // reads, without the lock, one mark of the stream's flags word,
            // the no-writes mark: the stream's mode sets it when it is
            // opened, and only a reopening (freopen(), under the lock)
            // changes it later, or a closing once the stream has left the
            // list, which this walk holds. The holder of the lock writes
            // other marks of that word (end of file, error, put mode), each
            // write of the whole word keeping this one as it was. Read while
            // the stream is being opened or reopened, it passes over a
            // stream that has written nothing yet, or takes its lock, under
            // which it is asked again (flush_locked).
            if (__fwritable(stream) == 0) continue;
            if (::ftrylockfile(stream) != 0) {
                // Nor does one that holds nothing and was written into by
                // no call since its last read, whatever its mode: a thread
                // blocked reading one opened "r+" holds it for ever. Both
                // marks are read without the lock, which a first write may
                // be taking: its bytes are then left to exit()'s flush.
                if (!written_into(stream) && __fpending(stream) == 0) continue;
                if (held < put_off_most) {
                    put_off[held++] = stream;
                    continue;
                }
                ::flockfile(stream);
            }
            flush_locked(stream);
            ::funlockfile(stream);
        }
        for (int i = 0; i < held; ++i) {
            ::flockfile(put_off[i]);
            flush_locked(put_off[i]);
            ::funlockfile(put_off[i]);
        }
        _IO_list_unlock();
        return;
    }
#endif
    std::fflush(nullptr); // the C library's own walk, which waits for every reader
}

constexpr int64_t nanoseconds_per_ms = 1'000'000;
constexpr int64_t bound_ns           = int64_t{end_flush_bound_ms} * nanoseconds_per_ms;
constexpr int64_t last_bound_ns      = int64_t{end_flush_last_bound_ms} * nanoseconds_per_ms;
// how often the wait reads the flusher
constexpr int64_t piece_ns = 5 * nanoseconds_per_ms;

pthread_once_t     flusher_made = PTHREAD_ONCE_INIT;
std::atomic<bool>  flusher_runs{false};
sem_t              flush_asked;
std::atomic<bool>  flush_begun{false};
std::atomic<bool>  flushed{false};
std::atomic<pid_t> flusher_id{0}; // once it runs

void* flush_when_asked(void*) {
    flusher_id.store(calling_thread_id());
    while (sem_wait(&flush_asked) != 0) {
    }
    flush_standard_streams_at_end();
    flush_every_other_stream();
    flushed.store(true);
    return nullptr;
}

// With every signal blocked: a stop handled on this thread would only be
// passed on to the main thread.
void make_flusher_once() {
#ifdef __GLIBC__
    stream_list = static_cast<FILE**>(dlsym(RTLD_DEFAULT, "_IO_list_all"));
#endif
    sem_init(&flush_asked, 0, 0);
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    pthread_t  flusher;
    const bool made = pthread_create(&flusher, nullptr, flush_when_asked, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!made) return;
    pthread_detach(flusher);
    flusher_runs.store(true);
}

int64_t monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// What one look at the flusher finds: whether the kernel said, whether it
// waits for another thread's lock, and what it had run by then.
struct FlusherLook {
    int64_t at;
    bool    known;
    bool    blocked;
    int64_t ran_ns;
};

FlusherLook look_at_flusher() {
    FlusherLook look{monotonic_now(), false, false, 0};
    const pid_t id = flusher_id.load();
    ThreadTimes times{};
    if (id == 0) return look; // not yet run: not blocked
    look.known   = read_thread_times(id, times);
    look.blocked = look.known && waits_for_another_thread(id);
    look.ran_ns  = times.ran_ns;
    return look;
}

// Waits until the flush is done (true) or cut short (false). A piece counts
// towards the bound when the flusher was blocked on another thread's lock
// at both its ends and ran not at all between them; where the kernel does
// not say, every piece counts.
bool wait_for_the_flush() {
    const int64_t began = monotonic_now();
    FlusherLook   last  = look_at_flusher();
    int64_t       held  = 0;
    while (!flushed.load()) {
        const timespec piece{0, piece_ns};
        nanosleep(&piece, nullptr);
        const FlusherLook now = look_at_flusher();
        if (!now.known && flusher_id.load() != 0) {
            held += now.at - last.at;
        } else if (now.blocked && last.blocked && now.ran_ns == last.ran_ns) {
            held += now.at - last.at;
        }
        last = now;
        if (flushed.load()) break;
        if (held >= bound_ns || now.at - began >= last_bound_ns) return false;
    }
    return true;
}

} // namespace

bool make_end_flusher() {
    pthread_once(&flusher_made, make_flusher_once);
    return flusher_runs.load();
}

// The first caller asks; any other (two roads to the end at once) waits
// for the same flush.
bool flush_c_streams_at_end() {
    if (!make_end_flusher()) return true; // nothing flushed, and nothing holds the list
    if (!flush_begun.exchange(true)) sem_post(&flush_asked);
    return wait_for_the_flush();
}

void end_process_now(int status) {
    flush_c_streams_at_end();
    std::_Exit(status);
}

} // namespace velumo
