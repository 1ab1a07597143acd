// Line composition and output of the three log levels.
//
// The colour decision is made once per process and only looks at stdout:
// warning lines on stderr carry escapes whenever stdout is a terminal.
#include "velumo/core/Logging.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef __GLIBCXX__
#include <ext/stdio_sync_filebuf.h>
#endif

#include "velumo/core/StopSignals.h"

namespace velumo {

bool console_header_enabled = true;
bool warning_header_enabled = true;
bool error_header_enabled   = true;

namespace {

constexpr const char* TAG_CONSOLE = "VELUMO.CONSOLE : ";
constexpr const char* TAG_WARNING = "VELUMO.WARNING : ";
constexpr const char* TAG_ERROR   = "VELUMO.ERROR   : ";

bool decide_colors() {
    if (std::getenv("NO_COLOR") != nullptr) return false;
    if (isatty(fileno(stdout)) == 0) return false;
    const char* term = std::getenv("TERM");
    if (term == nullptr) return false;
    if (std::strcmp(term, "dumb") == 0 || std::strcmp(term, "unknown") == 0) return false;
    return true;
}

} // namespace

// Function-local statics: created on first use, safely under concurrent first
// calls, and alive until exit.
LogSink& console_sink() {
    static LogSink sink;
    return sink;
}
LogSink& warning_sink() {
    static LogSink sink;
    return sink;
}
LogSink& error_sink() {
    static LogSink sink;
    return sink;
}
void set_console_sink(LogSink sink) { console_sink() = std::move(sink); }
void set_warning_sink(LogSink sink) { warning_sink() = std::move(sink); }
void set_error_sink(LogSink sink) { error_sink() = std::move(sink); }

bool terminal_colors_enabled() {
    static const bool enabled = decide_colors();
    return enabled;
}

std::string console_color() { return terminal_colors_enabled() ? "\x1b[32m" : ""; }
std::string warning_color() { return terminal_colors_enabled() ? "\x1b[33m" : ""; }
std::string error_color() { return terminal_colors_enabled() ? "\x1b[31m" : ""; }
std::string reset_color() { return terminal_colors_enabled() ? "\x1b[0m" : ""; }

std::string timestamp() {
    const auto    now     = std::chrono::system_clock::now().time_since_epoch();
    const int64_t nanos   = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    const time_t  seconds = static_cast<time_t>(nanos / 1000000000);
    const int     millis  = static_cast<int>((nanos / 1000000) % 1000);
    std::tm       local{};
    localtime_r(&seconds, &local);
    char buffer[40];
    const size_t length = std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(buffer + length, sizeof(buffer) - length, ".%03d", millis);
    return buffer;
}

namespace log_detail {

void append_double(std::string& out, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%g", value);
    out += buffer;
}

namespace {

struct LevelInfo {
    const char* tag;
    bool*       header_enabled;
    LogSink& (*sink)();
    std::string (*color)();
    bool problem; // a warning or error, else a console line
};

// where console lines and problems go: a standard stream, or nowhere (-1)
std::atomic<int> console_route{STDOUT_FILENO};
std::atomic<int> problem_route{STDERR_FILENO};

int console_fd() { return console_route.load(std::memory_order_relaxed); }
int problem_fd() { return problem_route.load(std::memory_order_relaxed); }

LevelInfo info_for(Level level) {
    switch (level) {
        case Level::Warning: return {TAG_WARNING, &warning_header_enabled, &warning_sink, &warning_color, true};
        case Level::Error: return {TAG_ERROR, &error_header_enabled, &error_sink, &error_color, true};
        case Level::Console:
        default: return {TAG_CONSOLE, &console_header_enabled, &console_sink, &console_color, false};
    }
}

using Clock = std::chrono::steady_clock;

// What a line written after a stop may still wait for, in all: a stopped
// program must not hang on a reader that stopped reading (a paused pager
// or player).
constexpr auto stop_line_wait = std::chrono::milliseconds(stop_poll_ms);

// Waits until `fd` takes bytes or fails at once, up to `deadline`; a signal
// only shortens the wait to what is left, it never counts as ready. At the
// deadline (or past it) it only asks, without a wait.
bool writable_before(int fd, Clock::time_point deadline) {
    while (true) {
        const auto left = std::max<std::chrono::milliseconds::rep>(
            0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
        pollfd    ready{fd, POLLOUT, 0};
        const int n = ::poll(&ready, 1, static_cast<int>(left));
        if (n > 0) return (ready.revents & (POLLOUT | POLLERR | POLLHUP)) != 0; // a write then fails at once
        if (n == 0 || errno != EINTR) return false;
    }
}

constexpr int route_unknown = -2; // not decided yet
constexpr int route_direct  = -1; // a file: a write never waits for a reader
constexpr int route_guarded = -3; // no descriptor of its own: small writes after POLLOUT
constexpr int route_socket  = -4; // send() that never waits

// How lines reach `fd` (1 or 2) after a stop, decided at the first such
// line: a pipe, FIFO or terminal gets a non-blocking descriptor of its own
// (opened again through /proc, so the shared one, which other processes
// may use, keeps its flags), on which no write can wait.
int after_stop_route(int fd) {
    static std::atomic<int> routes[3] = {route_unknown, route_unknown, route_unknown};
    if (fd < 1 || fd > 2) return route_guarded;
    std::atomic<int>& route = routes[fd];
    int                known = route.load();
    if (known != route_unknown) return known;
    struct stat entry{};
    int         chosen = route_guarded;
    if (::fstat(fd, &entry) == 0 && (S_ISREG(entry.st_mode) || S_ISBLK(entry.st_mode))) {
        chosen = route_direct;
    } else if (S_ISSOCK(entry.st_mode)) {
        chosen = route_socket;
    } else {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const int         own  = ::open(self.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (own >= 0) chosen = own;
    }
    if (!route.compare_exchange_strong(known, chosen)) { // another thread decided first
        if (chosen >= 0) ::close(chosen);
        return known;
    }
    return chosen;
}

enum class Taken { whole, late, failed };

// Writes what it can of `data` into `fd` within `wait`; the rest of a line
// that its reader does not take in time is dropped (late).
Taken write_after_stop(int fd, const char* data, size_t size, Clock::duration wait) {
    const Clock::time_point deadline = Clock::now() + wait;
    const int               route    = after_stop_route(fd);
    while (size > 0) {
        ssize_t written = 0;
        if (route >= 0) {
            written = ::write(route, data, size);
        } else if (route == route_socket) {
            written = ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else if (route == route_direct) {
            written = ::write(fd, data, size);
        } else {
            // a pipe with room for a page takes PIPE_BUF bytes without waiting
            if (!writable_before(fd, deadline)) return Taken::late;
            written = ::write(fd, data, std::min<size_t>(size, PIPE_BUF));
        }
        if (written > 0) {
            data += written;
            size -= static_cast<size_t>(written);
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (Clock::now() >= deadline || !writable_before(route >= 0 ? route : fd, deadline)) return Taken::late;
        } else if (written < 0 && errno == EINTR) {
            if (Clock::now() >= deadline) return Taken::late;
        } else {
            return Taken::failed; // the reader has gone, or the stream failed: the line goes nowhere
        }
    }
    return Taken::whole;
}

// A standard stream whose reader took a line after a stop too late: it
// has stopped reading (a pager left on a page), and a wait for each later
// line would add up past what a stopped program may spend (80 lines of a
// frame, 4 s) before it ends in order. Its later lines are only tried,
// without a wait; what it did not take is counted for the run's end.
struct StalledStream {
    std::atomic<bool>     gave_up{false};
    std::atomic<unsigned> dropped{0};
};
StalledStream stalled_streams[3]; // by descriptor: standard output (1) and error (2)

void say_dropped_lines();

// One line after a stop: it waits for its reader no longer than
// `stop_line_wait`, and not at all on a stream that has given up.
void write_line_after_stop(int fd, const char* data, size_t size) {
    if (fd != STDOUT_FILENO && fd != STDERR_FILENO) {
        write_after_stop(fd, data, size, stop_line_wait);
        return;
    }
    StalledStream& stream  = stalled_streams[fd];
    const bool     gave_up = stream.gave_up.load(std::memory_order_relaxed);
    if (write_after_stop(fd, data, size, gave_up ? Clock::duration::zero() : stop_line_wait) != Taken::late) return;
    stream.dropped.fetch_add(1, std::memory_order_relaxed);
    stream.gave_up.store(true);
    // the run's last line, where it ends through exit(); an end without
    // exit handlers says it on its own way out
    static std::atomic<bool> said_at_exit{false};
    if (!said_at_exit.exchange(true)) std::atexit(say_dropped_lines);
}

// Waits until `fd` takes bytes (or fails at once), or until a stop has
// arrived: its descriptor is readable from the stop on, so a stop that
// landed before this wait began ends it as surely as one that lands during
// it, on whatever thread the line is written. A signal ends the wait early;
// the caller asks for the stop again.
void wait_for_reader_or_stop(int fd) {
    pollfd ready[2] = {{fd, POLLOUT, 0}, {stop_descriptor(), POLLIN, 0}};
    ::poll(ready, 2, -1);
}

// How much of a line one write may carry without waiting once the stream
// takes bytes: a pipe with room for a page takes PIPE_BUF bytes at once,
// and a larger write may wait for its reader inside the call, where no
// stop's descriptor is heard; a file takes the whole line.
size_t piece_without_wait(int fd, size_t size) {
    struct stat entry{};
    if (::fstat(fd, &entry) == 0 && (S_ISREG(entry.st_mode) || S_ISBLK(entry.st_mode))) return size;
    return std::min<size_t>(size, PIPE_BUF);
}

// One write per line (of up to PIPE_BUF bytes, into a pipe) keeps concurrent
// lines from interleaving mid-line. Until a stop the line waits for its
// reader, as output does, and for a stop together; from a stop on (one
// arriving in the middle too) it waits no longer than `stop_line_wait`.
void write_text(int fd, const std::string& text) {
    if (fd < 0) return; // both standard streams carry data
    const char* data = text.data();
    size_t      size = text.size();
    while (size > 0) {
        if (stop_signal() != 0) {
            write_line_after_stop(fd, data, size);
            return;
        }
        wait_for_reader_or_stop(fd);
        if (stop_signal() != 0) continue;
        const ssize_t written = ::write(fd, data, piece_without_wait(fd, size));
        if (written > 0) {
            data += written;
            size -= static_cast<size_t>(written);
        } else if (!(written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))) {
            return; // the reader has gone, or the stream failed: the line goes nowhere
        }
    }
}

// Lines held until the run knows where its console goes (main thread,
// before any other thread logs). Warnings and errors wait with the console
// lines, so the lines come out in the order they were logged.
struct HeldLine {
    bool        problem; // a warning or error: where problems go, else where the console goes
    std::string text;
};
bool                  holding = false;
std::vector<HeldLine> held_lines;

void emit(const LevelInfo& info, std::string& line, bool line_end) {
    LogSink& sink = info.sink();
    if (sink) {
        sink(line);
        return;
    }
    if (line_end) line += '\n';
    if (holding) {
        held_lines.push_back({info.problem, std::move(line)});
        return;
    }
    write_text(info.problem ? problem_fd() : console_fd(), line);
}

// The length of the well-formed UTF-8 sequence at `at` (2 to 4), or 0.
size_t utf8_sequence_length(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t              length = 0;
    unsigned char       low = 0x80, high = 0xBF; // the second byte's range (no overlong form, no surrogate)
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

// Log lines carry file names, arguments and received addresses as they came:
// a control byte among them (an escape sequence above all) would act on the
// terminal, and a line feed would split the line, so that a reader of the
// log takes the rest for a line of its own. Every control byte but tab is
// shown as \xNN, as are the C1 controls' two-byte UTF-8 forms
// (U+0080..U+009F; U+009B starts a control sequence on some terminals) and
// every byte that is no part of well-formed UTF-8 (a lone 0x9B is that same
// control to a terminal that reads Latin-1); a line built of console pieces
// keeps its line feeds, with which its last piece ends it. Other UTF-8 text
// stays as it is.
void append_visible(std::string& line, const std::string& message, bool keep_line_feeds) {
    static const char digits[] = "0123456789ABCDEF";
    auto              escaped  = [&](unsigned char byte) {
        line += "\\x";
        line += digits[byte >> 4];
        line += digits[byte & 0xF];
    };
    for (size_t i = 0; i < message.size(); ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        if ((byte < 0x20 && byte != '\t' && !(keep_line_feeds && byte == '\n')) || byte == 0x7F) {
            escaped(byte);
        } else if (byte < 0x80) {
            line += message[i];
        } else if (const size_t length = utf8_sequence_length(message, i); length == 0) {
            escaped(byte);
        } else if (byte == 0xC2 && static_cast<unsigned char>(message[i + 1]) <= 0x9F) {
            escaped(byte);
            escaped(static_cast<unsigned char>(message[++i]));
        } else {
            line.append(message, i, length);
            i += length - 1;
        }
    }
}

std::string compose(const LevelInfo& info, const std::string& message, bool with_header, bool piece) {
    std::string line = info.color();
    if (with_header && *info.header_enabled) {
        line += timestamp();
        line += ' ';
        line += info.tag;
    }
    line += reset_color();
    append_visible(line, message, piece);
    return line;
}

// Where the line about `fd`'s dropped lines is read: on the other standard
// stream when lines go there and it has not given up, else on `fd` itself,
// as far as it takes the line at once.
int stream_for_dropped_lines(int fd) {
    const int other = fd == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
    const bool lines_go_there = console_fd() == other || problem_fd() == other;
    return lines_go_there && !stalled_streams[other].gave_up.load() ? other : fd;
}

// Once per process: a warning for each standard stream that dropped lines.
void say_dropped_lines() {
    static std::atomic<bool> said{false};
    if (said.exchange(true)) return;
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        const unsigned dropped = stalled_streams[fd].dropped.load();
        if (dropped == 0) continue;
        const char* const stream  = fd == STDOUT_FILENO ? "output" : "error";
        const std::string message = join(dropped, dropped == 1 ? " log line was" : " log lines were",
                                         " dropped after the stop: standard ", stream,
                                         " took no more; send it to a file to keep every line");
        const std::string line    = compose(info_for(Level::Warning), message, true, false) + '\n';
        write_line_after_stop(stream_for_dropped_lines(fd), line.data(), line.size());
    }
}

} // namespace

void write_line(Level level, const std::string& message) {
    const LevelInfo info = info_for(level);
    std::string     line = compose(info, message, true, false);
    emit(info, line, true);
}

void write_console_piece(const std::string& message, bool with_header) {
    const LevelInfo info = info_for(Level::Console);
    std::string     line = compose(info, message, with_header, true);
    emit(info, line, false);
}

} // namespace log_detail

void keep_lines_off_standard_streams(bool output_carries_data, bool error_carries_data) {
    const int out = output_carries_data ? -1 : STDOUT_FILENO;
    const int err = error_carries_data ? -1 : STDERR_FILENO;
    log_detail::console_route.store(out >= 0 ? out : err, std::memory_order_relaxed);
    log_detail::problem_route.store(err >= 0 ? err : out, std::memory_order_relaxed);
}

void console_text(const std::string& text) {
    if (log_detail::holding) {
        log_detail::held_lines.push_back({false, text});
        return;
    }
    log_detail::write_text(log_detail::console_fd(), text);
}

namespace {

// Takes from a standard C++ stream the buffer that writes through `stream`
// (the one it has while the C++ library keeps in step with the C one):
// exit()'s flush of it (the C++ runtime's own, at its end) would wait for
// the lock of `stream`, which another thread holds. The C++ stream then
// takes nothing, as one that failed; its buffer holds nothing of its own.
template <class Char>
void take_off(std::basic_ostream<Char>& out, FILE* stream) {
#ifdef __GLIBCXX__
    auto* through = dynamic_cast<__gnu_cxx::stdio_sync_filebuf<Char>*>(out.rdbuf());
    if (through != nullptr && through->file() == stream) out.rdbuf(nullptr);
#endif
}

} // namespace

// dup2 puts a descriptor of the stream's own, on which no write waits, in
// place of the shared one: the process ends right after, so nothing else
// writes through it to the reader's loss. A stream that another thread
// holds (blocked in a write into a pipe no one reads, or by flockfile) is
// not flushed here: exit() writes what it holds without its lock (the C
// library's cleanup), through that descriptor too, and the C++ streams
// writing through it are taken off it, whose flush would wait for the lock.
void flush_standard_streams_at_end() {
    for (FILE* stream : {stdout, stderr}) {
        const bool held = ftrylockfile(stream) != 0;
        const int  fd   = ::fileno_unlocked(stream);
        if (__fpending(stream) > 0 && (fd == STDOUT_FILENO || fd == STDERR_FILENO)) {
            const int route = log_detail::after_stop_route(fd);
            if (route >= 0) ::dup2(route, fd);
            // a socket has no description of the stream's own to put in place: its own stops waiting, as the
            // program wrote into it (what it holds), so that exit()'s flush gives up what its reader does not take
            if (route == log_detail::route_socket) {
                const int flags = ::fcntl(fd, F_GETFL);
                if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
            }
            if (!held && (route >= 0 || route == log_detail::route_direct)) fflush_unlocked(stream);
        }
        if (!held) {
            funlockfile(stream);
        } else if (stream == stdout) {
            take_off(std::cout, stdout);
            take_off(std::wcout, stdout);
        } else {
            for (std::ostream* out : {&std::cerr, &std::clog}) take_off(*out, stderr);
            for (std::wostream* out : {&std::wcerr, &std::wclog}) take_off(*out, stderr);
        }
    }
    log_detail::say_dropped_lines();
}

void hold_console_lines() { log_detail::holding = true; }

void release_console_lines() {
    log_detail::holding = false;
    std::vector<log_detail::HeldLine> lines;
    lines.swap(log_detail::held_lines);
    for (const log_detail::HeldLine& line : lines)
        log_detail::write_text(line.problem ? log_detail::problem_fd() : log_detail::console_fd(), line.text);
}
} // namespace velumo
