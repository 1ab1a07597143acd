#pragma once
// Three-level logging for the framework and the application.
//
// console/warning/error join their arguments with no separator into one
// message, put a header (local time stamp with milliseconds and a level tag)
// in front, and hand the line to the level's sink or, without one, to stdout
// (console) or stderr (warning, error), written at once. Any thread may log:
// nothing here takes a lock, lines are composed in local strings and written
// with one call each. Control bytes in a message, line feeds included (tab
// alone is let through), are written as \xNN, so logged outside text cannot
// drive the terminal and one call is one line; a line of console pieces
// (console_begin, console_append) keeps the line feeds that end it.
//
// A null `const char*` argument ends the message (what came before is kept),
// like a stream that has gone bad.
//
// Once a stop signal has arrived (StopSignals.h), a line that its stream
// does not take within `stop_poll_ms` (a pipe into a paused pager) is
// dropped rather than waited for, so that the stopped program can end: from
// then on no line is written with a call that could wait longer, whatever
// number of signals arrives and whenever, also one that arrives in the
// middle of a line. After such a line the stream's later lines of the run
// do not wait at all (each goes out as far as the stream takes it at once),
// since a wait for each would add up past the watch over untaken stops
// (StopWatchdog.h) in a frame that logs many; the other stream, when read,
// keeps its lines, and the run's last line says there how many were
// dropped. Before a stop a line waits for its reader and for a
// stop together (the stop's descriptor), on any thread: a stop that lands
// while a line waits, or just before its wait began, ends that wait too.
//
// A run whose standard output or error carries data (`--out /dev/stdout |
// player`) sends its lines to the other stream instead, or nowhere; it
// decides so before its first line, holding the lines of its start-up until
// it knows.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace velumo {

using LogSink = std::function<void(const std::string&)>;

extern bool console_header_enabled;
extern bool warning_header_enabled;
extern bool error_header_enabled;

LogSink& console_sink();
LogSink& warning_sink();
LogSink& error_sink();
void     set_console_sink(LogSink sink);
void     set_warning_sink(LogSink sink);
void     set_error_sink(LogSink sink);

// From now on no line goes into a standard stream that carries data (`--out
// /dev/stdout | player`, `--out /dev/stderr`): console lines go to standard
// output, else to standard error, else nowhere; warnings and errors to
// standard error, else to standard output, else nowhere. Before any other
// thread logs.
void keep_lines_off_standard_streams(bool output_carries_data, bool error_carries_data);

// Lines are held, unwritten, from `hold_console_lines` until
// `release_console_lines`, which writes them in the order they were logged,
// each where its kind (console line or problem) goes by then.
// Main thread, before any other thread logs.
void hold_console_lines();
void release_console_lines();

// `text` as it is (no header, no line end added) where console lines go,
// with their wait.
void console_text(const std::string& text);

// The last write of a process that ends without exit handlers (std::_Exit)
// after a stop: what the C library holds for standard output and error (a
// sketch's printf), each as far as its stream takes it at once, and the
// line that says how many log lines a stream that stopped taking them
// dropped (an end through exit() says it in an exit handler). A stream
// that another thread holds (blocked writing into a pipe no one reads, or
// by flockfile) is left to exit()'s own flush, which takes no lock of it
// and, into a pipe, FIFO, terminal or socket, waits for no reader;
// std::cout (or std::cerr and std::clog), whose flush there would wait for
// its lock, then take nothing more. The flush of every other stream at that end:
// ProcessEnd.h.
void flush_standard_streams_at_end();

std::string timestamp();
bool        terminal_colors_enabled();
std::string console_color();
std::string warning_color();
std::string error_color();
std::string reset_color();

namespace log_detail {

enum class Level { Console, Warning, Error };

// How one argument reads in a message. Floating-point values use the general
// notation with six significant digits ("%g").
void append_double(std::string& out, double value);

struct MessageBuilder {
    std::string text;
    bool        failed = false;

    void add(const char* value) {
        if (failed) return;
        if (value == nullptr) {
            failed = true;
            return;
        }
        text += value;
    }
    void add(char* value) { add(static_cast<const char*>(value)); }
    void add(const std::string& value) {
        if (!failed) text += value;
    }
    void add(std::string_view value) {
        if (!failed) text.append(value.data(), value.size());
    }
    void add(char value) {
        if (!failed) text += value;
    }
    void add(bool value) {
        if (!failed) text += value ? "1" : "0";
    }
    template <typename T>
        requires std::is_floating_point_v<T>
    void add(T value) {
        if (!failed) append_double(text, static_cast<double>(value));
    }
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>)
    void add(T value) {
        if (!failed) text += std::to_string(value);
    }
    template <typename T>
        requires std::is_enum_v<T>
    void add(T value) {
        add(static_cast<std::underlying_type_t<T>>(value));
    }
    // pointers other than text print as addresses, as a stream would
    void add(const void* value) {
        if (failed) return;
        std::ostringstream out;
        out << value;
        text += out.str();
    }
};

template <typename... Args>
std::string join(const Args&... args) {
    MessageBuilder builder;
    (builder.add(args), ...);
    return std::move(builder.text);
}

void write_line(Level level, const std::string& message);
void write_console_piece(const std::string& message, bool with_header);

} // namespace log_detail

template <typename... Args>
void console(const Args&... args) {
    log_detail::write_line(log_detail::Level::Console, log_detail::join(args...));
}

template <typename... Args>
void warning(const Args&... args) {
    log_detail::write_line(log_detail::Level::Warning, log_detail::join(args...));
}

template <typename... Args>
void error(const Args&... args) {
    log_detail::write_line(log_detail::Level::Error, log_detail::join(args...));
}

// Starts a console line that console_append continues; no line end.
template <typename... Args>
void console_begin(const Args&... args) {
    log_detail::write_console_piece(log_detail::join(args...), true);
}

// Continues the current console line: no header, no line end.
template <typename... Args>
void console_append(const Args&... args) {
    log_detail::write_console_piece(log_detail::join(args...), false);
}

} // namespace velumo
