// Line composition and output of the three log levels.
//
// The colour decision is made once per process and only looks at stdout:
// warning lines on stderr carry escapes whenever stdout is a terminal.
#include "velumo/core/Logging.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <poll.h>
#include <unistd.h>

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
    FILE* stream;
};

LevelInfo info_for(Level level) {
    switch (level) {
        case Level::Warning: return {TAG_WARNING, &warning_header_enabled, &warning_sink, &warning_color, stderr};
        case Level::Error: return {TAG_ERROR, &error_header_enabled, &error_sink, &error_color, stderr};
        case Level::Console:
        default: return {TAG_CONSOLE, &console_header_enabled, &console_sink, &console_color, stdout};
    }
}

// Whether `fd` takes a line now or soon; a pipe that is full is not waited
// for: a stopped program must not hang on a reader that stopped reading.
bool takes_a_line(int fd) {
    pollfd ready{fd, POLLOUT, 0};
    const int n = ::poll(&ready, 1, stop_poll_ms);
    return n != 0; // an error is for the write to meet
}

void emit(const LevelInfo& info, std::string& line, bool line_end) {
    LogSink& sink = info.sink();
    if (sink) {
        sink(line);
        return;
    }
    if (line_end) line += '\n';
    if (stop_signal() != 0 && !takes_a_line(fileno(info.stream))) return;
    // one write per line keeps concurrent lines from interleaving mid-line
    std::fwrite(line.data(), 1, line.size(), info.stream);
    std::fflush(info.stream);
}

// Log lines carry file names, arguments and received addresses as they came:
// a control byte among them (an escape sequence above all) would act on the
// terminal, so every one but line feed and tab is shown as \xNN, as are the
// C1 controls' two-byte UTF-8 forms (U+0080..U+009F; U+009B starts a control
// sequence on some terminals). Other UTF-8 text stays as it is.
void append_visible(std::string& line, const std::string& message) {
    static const char digits[] = "0123456789ABCDEF";
    auto              escaped  = [&](unsigned char byte) {
        line += "\\x";
        line += digits[byte >> 4];
        line += digits[byte & 0xF];
    };
    for (size_t i = 0; i < message.size(); ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
            escaped(byte);
        } else if (byte == 0xC2 && i + 1 < message.size() && static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(message[i + 1]) <= 0x9F) {
            escaped(byte);
            escaped(static_cast<unsigned char>(message[++i]));
        } else {
            line += message[i];
        }
    }
}

std::string compose(const LevelInfo& info, const std::string& message, bool with_header) {
    std::string line = info.color();
    if (with_header && *info.header_enabled) {
        line += timestamp();
        line += ' ';
        line += info.tag;
    }
    line += reset_color();
    append_visible(line, message);
    return line;
}

} // namespace

void write_line(Level level, const std::string& message) {
    const LevelInfo info = info_for(level);
    std::string     line = compose(info, message, true);
    emit(info, line, true);
}

void write_console_piece(const std::string& message, bool with_header) {
    const LevelInfo info = info_for(Level::Console);
    std::string     line = compose(info, message, with_header);
    emit(info, line, false);
}

} // namespace log_detail
} // namespace velumo
