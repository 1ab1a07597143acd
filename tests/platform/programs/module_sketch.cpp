// A sketch whose module keeps its work in its shutdown: 20 records, 100 ms
// apart, then "END", each line on standard output at once. The first
// argument names the module: "library" (a library listener), "subsystem"
// (a subsystem the sketch registers) or "none". The second names the road
// to the end: "stop" says "ready" in the second frame, for a stop; "exit"
// calls exit() there. Then, in any order:
// - "window-stuck": the window's teardown (the graphics subsystem's
//   shutdown) says "window teardown" and never returns, so the run ends
//   through the way out's bound;
// - "log <file>": a C stream of the sketch's own, fully buffered and never
//   flushed nor closed, gets 100 lines in setup() and 32 in shutdown();
// - "fifo <path>": a C stream into that FIFO, opened after the log, gets a
//   line in setup() and one in shutdown(), never flushed nor closed; its
//   descriptor is said to close on exec, or to stay open, once it is
//   opened;
// - "fifo-closed-on-exec": the FIFO's stream is opened "we";
// - "at-exit": an exit handler says how the FIFO's descriptor closes on
//   exec, then "exit handlers" and, 300 ms later, writes a line into the
//   FIFO's stream and flushes it, which gets nothing before;
// - "socket": a C stream into a socket whose other end, the sketch's own,
//   is full and never read, opened after the log, with a line in setup()
//   and one in shutdown();
// - "slow-stream": a C stream opened after the log, with a line in setup()
//   and never flushed, whose write takes 700 ms of the writing thread's own
//   processor time, as a flush kept slow by a busy machine does;
// - "held-stream": a C stream opened after the log, with a line in setup()
//   and never flushed, whose lock a thread of the sketch takes in setup()
//   and holds for ever, as SDL's disk audio driver stuck in its write holds
//   its file's;
// - "stuck-stream": a C stream opened before the log, with a line in
//   setup() and never flushed, whose write never returns and sleeps, as a
//   write to a file on a mount that stopped answering does: the flush of
//   the streams opened after it comes first;
// - "pty <descriptor>": a C stream on that inherited descriptor, a
//   pseudo-terminal's master, fully buffered, with a line in setup() and
//   never flushed; an exit handler writes another line into it and
//   flushes it;
// - "input <how>": standard input is what the test hands over, with a line
//   waiting: a socket whose other end it keeps, or for "read" also a FIFO
//   open for reading and writing. "read" reads the line through standard
//   input; "console" has a thread of the sketch's read standard input (a
//   socket with nothing waiting, nothing ever coming) as a console thread
//   does, setup() returning once the thread holds its lock in the read;
//   "w" opens a stream on a duplicate of it and never writes; "r+" opens
//   one, reads the line through it and never writes; "written" opens
//   a "w" stream on a duplicate after the log, with a line in setup() and
//   one in shutdown(), never flushed (the test keeps the socket full);
//   "written-at-exit" opens a "w" stream on a duplicate and flushes a line
//   into it in setup(), fills the socket to its last byte through standard
//   input in shutdown(), and has an exit handler say "exit handlers", then
//   write another line into the stream and flush it. An exit handler says
//   "standard input waits" or "standard input does not wait";
// - "held <how>": a thread of the sketch's holds a stream's lock for ever
//   from setup() on: "writing-out" is blocked in printf() into standard
//   output, a pipe the test never reads, "writing-err" the same with
//   standard error, "locked-out" took standard output's lock with a line
//   pending in it and sleeps, "reading-socket" is blocked reading a stream
//   opened "r+" on a socket nothing comes from, and "reading-fifo <path>"
//   one opened "r+" on that FIFO. Where standard output is held, the
//   sketch's lines go as they are on the other standard stream that is
//   not;
// - "mark <path>": an exit handler makes that file.
// Each 100 ms wait goes on through a stop's interruption: only an end of the
// process cuts the records short.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "HeldStream.h"
#include "StandInSubsystems.h"
#include "support/ShutdownOnlyListener.h"
#include "velumo/Velumo.h"
#include "velumo/runtime/SubsystemLibraries.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace {

std::string module       = "none";
bool        exits        = false;
bool        window_stuck = false;
std::string log_path;
std::string fifo_path;
bool        slow_stream = false;
bool        held_stream = false;
bool        at_exit     = false;
bool        socket_stream = false;
bool        stuck_stream  = false;
bool        fifo_closed_on_exec = false;
int         pty_descriptor      = -1;
std::string input_use;
FILE*       sketch_log = nullptr;
FILE*       into_fifo  = nullptr;
FILE*       into_socket = nullptr;
FILE*       into_input  = nullptr;
FILE*       into_pty    = nullptr;
std::string held_how;
std::string held_fifo;
std::string mark_path;
int         said_on = -1; // where standard output is held: the lines' descriptor

void say(const std::string& line) {
    if (said_on >= 0) {
        const std::string text = line + "\n";
        [[maybe_unused]] const ssize_t written = ::write(said_on, text.data(), text.size());
        return;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void wait_100_ms() {
    timespec left{0, 100'000'000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void keep_the_records() {
    for (int record = 1; record <= 20; ++record) {
        if (record > 1) wait_100_ms();
        say("record " + std::to_string(record));
    }
    say("END");
}

class RecordKeeper final : public velumo_test::ShutdownOnlyListener {
public:
    void shutdown() override { keep_the_records(); }
};

RecordKeeper record_keeper;

velumo::Subsystem record_keeping_subsystem = [] {
    velumo::Subsystem subsystem;
    subsystem.shutdown = keep_the_records;
    return subsystem;
}();

// a teardown waiting for an answer the window server never sends
void stuck_window_teardown() {
    say("window teardown");
    for (;;) ::usleep(10000);
}

FILE* fully_buffered(const std::string& path, const char* mode = "w") {
    FILE* stream = std::fopen(path.c_str(), mode);
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
    return stream;
}

int64_t own_processor_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

ssize_t write_slowly(void*, const char*, size_t size) {
    const int64_t until = own_processor_ns() + 700'000'000;
    while (own_processor_ns() < until) {
    }
    return static_cast<ssize_t>(size);
}

ssize_t write_nowhere(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

ssize_t write_never_returns(void*, const char*, size_t) {
    for (;;) ::pause();
}

FILE* stream_writing_with(cookie_write_function_t* write) {
    cookie_io_functions_t calls{};
    calls.write = write;
    return fopencookie(nullptr, "w", calls);
}

// A stream into a socket full to its last byte, whose other end stays open
// and is never read.
FILE* into_full_socket() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 's');
    while (::write(ends[0], block.data(), block.size()) > 0) {
    }
    while (::write(ends[0], "s", 1) > 0) {
    }
    ::fcntl(ends[0], F_SETFL, 0);
    FILE* stream = ::fdopen(ends[0], "w");
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
    return stream;
}

// A stream opened with `mode` on a duplicate of standard input, fully
// buffered as a log is.
FILE* on_standard_input(const char* mode) {
    const int own = ::dup(STDIN_FILENO);
    if (own < 0) return nullptr;
    FILE* stream = ::fdopen(own, mode);
    if (stream == nullptr) {
        ::close(own);
        return nullptr;
    }
    std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
    return stream;
}

void read_a_line(FILE* stream) {
    char line[64] = "";
    if (stream == nullptr || std::fgets(line, sizeof line, stream) == nullptr) {
        say("read nothing");
        return;
    }
    say("read " + std::string(line, std::strcspn(line, "\n")));
}

void write_input_at_exit() {
    say("exit handlers");
    std::fprintf(into_input, "at exit\n");
    std::fflush(into_input);
}

void fill_input() {
    const std::string block(4096, 's');
    while (::send(STDIN_FILENO, block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
    }
    while (::send(STDIN_FILENO, "s", 1, MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
    }
}

void say_how_input_waits() {
    const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
    say(flags >= 0 && (flags & O_NONBLOCK) == 0 ? "standard input waits" : "standard input does not wait");
}

// Returns once the thread is in its read, holding the stream's lock. A
// stop the kernel hands to it cuts the read short (EINTR): it reads again.
void read_on_a_thread(FILE* stream) {
    std::thread([stream] {
        char line[64];
        for (;;) std::fgets(line, sizeof line, stream);
    }).detach();
    while (::ftrylockfile(stream) == 0) {
        ::funlockfile(stream);
        ::usleep(1000);
    }
}

// A log line after another into `stream`, until a write waits for ever.
void write_on_a_thread(FILE* stream) {
    std::thread([stream] {
        for (;;) std::fputs("a line a thread of the sketch's logs, and nobody reads\n", stream);
    }).detach();
}

FILE* read_write_on_a_socket() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    return ::fdopen(ends[0], "r+"); // its other end stays open, and silent
}

void make_mark() {
    const int made = ::open(mark_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (made >= 0) ::close(made);
}

void hold_a_stream() {
    if (held_how == "writing-out") write_on_a_thread(stdout);
    if (held_how == "writing-err") write_on_a_thread(stderr);
    if (held_how == "locked-out") {
        std::printf("pending\n");
        hold_stream_for_ever(stdout);
    }
    FILE* read = nullptr;
    if (held_how == "reading-socket") read = read_write_on_a_socket();
    if (held_how == "reading-fifo") read = std::fopen(held_fifo.c_str(), "r+");
    if (read != nullptr) read_on_a_thread(read);
}

void use_input() {
    if (!input_use.empty()) std::atexit(say_how_input_waits);
    if (input_use == "read") read_a_line(stdin);
    if (input_use == "console") read_on_a_thread(stdin);
    if (input_use == "w" || input_use == "written") into_input = on_standard_input("w");
    if (input_use == "r+") {
        into_input = on_standard_input("r+");
        read_a_line(into_input);
    }
    if (input_use == "written-at-exit" && (into_input = on_standard_input("w")) != nullptr) {
        std::fprintf(into_input, "set up\n");
        std::fflush(into_input);
        std::atexit(write_input_at_exit);
    }
}

void say_how_fifo_execs() {
    const int flags = ::fcntl(::fileno(into_fifo), F_GETFD);
    say(flags >= 0 && (flags & FD_CLOEXEC) != 0 ? "fifo closes on exec" : "fifo stays open on exec");
}

void on_exit_handlers() {
    if (into_fifo != nullptr) say_how_fifo_execs();
    say("exit handlers");
    if (into_fifo == nullptr) return;
    // a stop sent at the line above comes before the write, which then waits
    for (int piece = 0; piece < 3; ++piece) wait_100_ms();
    std::fprintf(into_fifo, "at exit\n");
    std::fflush(into_fifo);
}

void write_pty_at_exit() {
    std::fprintf(into_pty, "at exit\n");
    std::fflush(into_pty);
}

void log_lines(int from, int to) {
    if (sketch_log == nullptr) return;
    for (int line = from; line <= to; ++line) std::fprintf(sketch_log, "log line %d\n", line);
}

} // namespace

void arguments(const std::vector<std::string>& args) {
    if (!args.empty()) module = args[0];
    exits = args.size() > 1 && args[1] == "exit";
    for (size_t at = 2; at < args.size(); ++at) {
        if (args[at] == "window-stuck") window_stuck = true;
        if (args[at] == "log" && at + 1 < args.size()) log_path = args[++at];
        if (args[at] == "fifo" && at + 1 < args.size()) fifo_path = args[++at];
        if (args[at] == "slow-stream") slow_stream = true;
        if (args[at] == "held-stream") held_stream = true;
        if (args[at] == "at-exit") at_exit = true;
        if (args[at] == "socket") socket_stream = true;
        if (args[at] == "stuck-stream") stuck_stream = true;
        if (args[at] == "fifo-closed-on-exec") fifo_closed_on_exec = true;
        if (args[at] == "pty" && at + 1 < args.size()) pty_descriptor = std::atoi(args[++at].c_str());
        if (args[at] == "input" && at + 1 < args.size()) input_use = args[++at];
        if (args[at] == "held" && at + 1 < args.size()) {
            held_how = args[++at];
            if (held_how == "reading-fifo" && at + 1 < args.size()) held_fifo = args[++at];
        }
        if (args[at] == "mark" && at + 1 < args.size()) mark_path = args[++at];
    }
}

void settings() {
    stand_in::install();
    velumo::size(64, 64);
}

void setup() {
    if (module == "library") velumo::register_library_listener(&record_keeper);
    if (module == "subsystem") velumo::add_subsystem(&record_keeping_subsystem);
    if (window_stuck && velumo::subsystem_graphics != nullptr) velumo::subsystem_graphics->shutdown = stuck_window_teardown;
    if (stuck_stream) std::fprintf(stream_writing_with(write_never_returns), "set up\n");
    if (!log_path.empty()) sketch_log = fully_buffered(log_path);
    use_input();
    if (held_how == "writing-out") said_on = STDERR_FILENO;
    if (held_how == "locked-out") said_on = STDOUT_FILENO;
    if (!mark_path.empty()) std::atexit(make_mark);
    hold_a_stream();
    if (FILE* held = held_stream ? stream_writing_with(write_nowhere) : nullptr; held != nullptr) {
        std::fprintf(held, "set up\n");
        hold_stream_for_ever(held);
    }
    if (!fifo_path.empty()) into_fifo = fully_buffered(fifo_path, fifo_closed_on_exec ? "we" : "w");
    if (into_fifo != nullptr) say_how_fifo_execs();
    if (socket_stream) into_socket = into_full_socket();
    if (at_exit) std::atexit(on_exit_handlers);
    if (pty_descriptor >= 0 && (into_pty = ::fdopen(pty_descriptor, "w")) != nullptr) {
        std::setvbuf(into_pty, nullptr, _IOFBF, 1 << 16);
        std::fprintf(into_pty, "set up\n");
        std::atexit(write_pty_at_exit);
    }
    log_lines(1, 100);
    if (into_fifo != nullptr && !at_exit) std::fprintf(into_fifo, "set up\n");
    if (into_socket != nullptr) std::fprintf(into_socket, "set up\n");
    if (input_use == "written" && into_input != nullptr) std::fprintf(into_input, "set up\n");
    if (slow_stream) std::fprintf(stream_writing_with(write_slowly), "set up\n");
}

void draw() {
    if (velumo::frameCount != 1) return;
    if (exits) {
        velumo::exit();
    } else {
        say("ready");
    }
}

void shutdown() {
    log_lines(101, 132);
    if (into_fifo != nullptr && !at_exit) std::fprintf(into_fifo, "shut down\n");
    if (into_socket != nullptr) std::fprintf(into_socket, "shut down\n");
    if (input_use == "written" && into_input != nullptr) std::fprintf(into_input, "shut down\n");
    if (input_use == "written-at-exit") fill_input();
    say("sketch shutdown");
}
