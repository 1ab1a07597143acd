// A module's shutdown (a library listener's, a subsystem's the sketch
// registered) is its last chance to keep its work, and runs to its end
// after the sketch's shutdown under the same stop rules: one stop, or a
// stop that finds the end under way (exit()), lets it finish whatever its
// length; a second stop ends it, by the signal. Only the way out after it
// (the window's teardown here) is bounded; where that bound ends the
// process without exit handlers, where a second stop ends it by the
// signal, and where a run a stop ended goes out through exit(), the
// sketch's own C streams are flushed first, also when another of its
// streams goes into a FIFO or socket that no one reads, or its flush is
// slow: only a lock that another thread holds for ever cuts the flush
// short, once every other stream is flushed, and only its stream is lost,
// and a write that never returns is given up by the flush's last bound.
// The flush changes only what it writes: standard input that the sketch
// only reads keeps its descriptor as it was, and a socket handed over as
// standard input its flags, for the process that handed it, also when the
// sketch opens streams on it that it never writes; a socket it wrote into
// waits for no reader, then and later (an exit handler's line).
// A stream into a pseudo-terminal's master still reaches its slave, and a
// descriptor the flush gives its stream keeps close-on-exec as it was. A
// thread blocked reading standard input holds nothing of the flush up: the
// exit handlers run.
// An exit() that no stop asked for waits for a FIFO's reader as any
// program's does, and a stop then ends it.
// A thread of the sketch's that holds a stream for ever (blocked writing
// into a standard output or error no one reads, holding standard output's
// lock, blocked reading a stream opened "r+") holds up neither one stop's
// end nor its exit handlers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ChildMainThread.h"
#include "UntakenStopDeadlines.h"
#include "support/ChildSpawn.h"
#include "support/FullFifo.h"
#include "support/PrivatePty.h"
#include "support/TestPaths.h"
#include "support/TextCount.h"
#include "velumo/core/ProcessEnd.h"
#include "velumo/core/StopWatchdog.h"

// named: its batch neighbours' helpers (UnwatchedStopTest.cpp) share names
namespace module_shutdown {

// Far beyond any end that keeps to the rules: only a run that hangs reaches it.
constexpr auto GIVE_UP_AFTER = std::chrono::seconds(30);

enum class Ends { with_status, by_the_signal };

// A C stream of the sketch's besides its log, or its standard input (module_sketch.cpp).
enum class Other {
    none,
    fifo,         // into a FIFO full to its last byte, opened after the log
    fifo_at_exit, // that FIFO's, written only by an exit handler, which says "exit handlers" first
    fifo_at_exit_closed_on_exec, // the same, the stream opened "we"
    pty_master,   // on a pseudo-terminal's master (a private devpts), a line pending, one written at exit
    socket,       // into a socket full to its last byte, opened after the log
    slow,         // whose flush takes 700 ms of the flushing thread's own, opened after the log
    held,         // whose lock another thread holds for ever, opened after the log
    stuck,        // whose write never returns, opened before the log
    // standard input a socket the test keeps, with a line waiting:
    input_read,    // read through standard input
    input_w,       // a "w" stream on it, never written
    input_r_plus,  // an "r+" stream on it, which reads the line and is never written
    input_written, // a "w" stream on it, written, the socket full to its last byte, opened after the log
    // a "w" stream on it, written and flushed; then the sketch fills the
    // socket to its last byte, and an exit handler writes into the stream
    input_written_at_exit,
    // standard input a FIFO opened for reading and writing (a shell's `<>`),
    // with a line waiting, read through standard input
    input_fifo_read,
    // standard input a socket the test keeps and never writes into, a
    // thread of the sketch's blocked reading it
    input_console,
};

bool input_handed(Other other) {
    return other == Other::input_read || other == Other::input_w || other == Other::input_r_plus ||
           other == Other::input_written || other == Other::input_written_at_exit ||
           other == Other::input_fifo_read || other == Other::input_console;
}

bool fifo_handed(Other other) {
    return other == Other::fifo || other == Other::fifo_at_exit || other == Other::fifo_at_exit_closed_on_exec;
}

// The sketch writes nothing into its standard input.
bool input_unwritten(Other other) {
    return input_handed(other) && other != Other::input_written && other != Other::input_written_at_exit;
}

// What the sketch does with its standard input (module_sketch.cpp).
const char* input_use(Other other) {
    switch (other) {
    case Other::input_w: return "w";
    case Other::input_r_plus: return "r+";
    case Other::input_written: return "written";
    case Other::input_written_at_exit: return "written-at-exit";
    case Other::input_console: return "console";
    default: return "read";
    }
}

// What the test hands over as the child's standard input: `handed`, whose
// description the child shares, and for a socket `kept`, its other end. A
// line waits for the child's read, unless `silent`.
struct HandedInput {
    int handed = -1;
    int kept   = -1;

    // `full`: the way from the child to `kept`, which is never read, full to its last byte
    bool open_socket(bool full, bool silent) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
        handed = ends[0];
        kept   = ends[1];
        if (!silent && ::send(kept, "hello\n", 6, MSG_NOSIGNAL) != 6) return false;
        if (!full) return true;
        const std::string block(4096, 's');
        while (::send(handed, block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
        }
        while (::send(handed, "s", 1, MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
        }
        return true;
    }
    bool open_fifo(const std::filesystem::path& path) {
        if (::mkfifo(path.c_str(), 0600) != 0) return false;
        handed = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        return handed >= 0 && ::write(handed, "hello\n", 6) == 6;
    }
    ~HandedInput() {
        for (const int end : {handed, kept})
            if (end >= 0) ::close(end);
    }
};

struct ModuleCase {
    const char*              module;   // "library", "subsystem" or "none" (module_sketch.cpp)
    const char*              road;     // "stop" or "exit"
    std::vector<std::string> stops_at; // each stop is sent once this line has come
    int                      signal;
    bool                     window_stuck; // the window's teardown never returns
    bool                     log;          // the sketch keeps a C stream log of its own
    Other                    other;        // and this stream
    Ends                     ends;
    int                      status;       // the exit status, with Ends::with_status
    bool                     all_records;  // the module's 20 records and its END
    int                      ends_within_ms = 0; // of the last stop, by the clock (0: any time)
};

void PrintTo(const ModuleCase& c, std::ostream* out) { *out << c.module << " " << c.road << " " << strsignal(c.signal); }

using velumo_test::count_of;

// Whether `line` came on the child's output before it ended or the deadline passed.
bool line_came(pid_t child, const std::filesystem::path& output, const std::string& line,
               std::chrono::steady_clock::time_point until) {
    while (velumo_test::read_file(output).find(line + "\n") == std::string::npos) {
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child)
            return false;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string log_lines(int count) {
    std::string lines;
    for (int line = 1; line <= count; ++line) lines += "log line " + std::to_string(line) + "\n";
    return lines;
}

class ModuleShutdown : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleShutdown, KeepsItsWorkUnderTheSketchsStopRules) {
    const ModuleCase        c = GetParam();
    velumo_test::TempDir    folder;
    velumo_test::ChildSetup setup;
    setup.stdout_file = folder.path() / "out.txt";
    setup.stderr_file = folder.path() / "err.txt";
    std::vector<std::string> args = {VELUMO_MODULE_SKETCH, c.module, c.road};
    if (c.window_stuck) args.push_back("window-stuck");
    const std::filesystem::path log = folder.path() / "sketch.log", fifo = folder.path() / "fifo";
    if (c.log) args.insert(args.end(), {"log", log.string()});
    int reader = -1; // holds the FIFO full: a reader that never reads
    if (c.other == Other::slow) args.push_back("slow-stream");
    if (c.other == Other::held) args.push_back("held-stream");
    if (c.other == Other::socket) args.push_back("socket");
    if (c.other == Other::fifo_at_exit || c.other == Other::fifo_at_exit_closed_on_exec) args.push_back("at-exit");
    if (c.other == Other::fifo_at_exit_closed_on_exec) args.push_back("fifo-closed-on-exec");
    if (c.other == Other::stuck) args.push_back("stuck-stream");
    HandedInput input;
    if (input_handed(c.other)) {
        ASSERT_TRUE(c.other == Other::input_fifo_read ? input.open_fifo(folder.path() / "input")
                                                      : input.open_socket(c.other == Other::input_written,
                                                                          c.other == Other::input_console))
            << std::strerror(errno);
        setup.stdin_descriptor = input.handed;
        args.insert(args.end(), {"input", input_use(c.other)});
    }
    if (fifo_handed(c.other)) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
        reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0) << std::strerror(errno);
        ASSERT_TRUE(velumo_test::fill_fifo(fifo));
        args.insert(args.end(), {"fifo", fifo.string()});
    }
    // the test keeps the master open, so that the child's end hangs nothing up
    std::optional<velumo_test::PrivatePty> pty;
    int                                    inherited_master = -1;
    if (c.other == Other::pty_master) {
        pty.emplace(folder.path() / "pts");
        if (!pty->opened()) GTEST_SKIP() << "no pseudo-terminal of the test's own: " << pty->reason();
        inherited_master = ::fcntl(pty->master(), F_DUPFD, 3);
        ASSERT_GE(inherited_master, 0) << std::strerror(errno);
        args.insert(args.end(), {"pty", std::to_string(inherited_master)});
    }
    const pid_t child = velumo_test::spawn_child(args, velumo_test::headless_environment(folder.path()), setup);
    if (inherited_master >= 0) ::close(inherited_master);
    ASSERT_GT(child, 0);

    const auto until = std::chrono::steady_clock::now() + GIVE_UP_AFTER;
    auto       last_stop = until;
    for (const std::string& line : c.stops_at) {
        if (!line_came(child, setup.stdout_file, line, until)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            if (reader >= 0) ::close(reader);
            FAIL() << "no \"" << line << "\" to stop at:\n"
                   << velumo_test::read_file(setup.stdout_file) << velumo_test::read_file(setup.stderr_file);
        }
        last_stop = std::chrono::steady_clock::now();
        ::kill(child, c.signal);
    }
    const velumo_test::ChildEnding ending = velumo_test::ending_by(child, until);
    const int                      status = ending.status;
    if (reader >= 0) ::close(reader);

    const std::string out       = velumo_test::read_file(setup.stdout_file);
    const std::string err       = velumo_test::read_file(setup.stderr_file);
    const std::string cut_short = std::string("stopped ( ") + (c.signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                                  " ): nothing took the stop";
    ASSERT_NE(status, -1) << "still running " << GIVE_UP_AFTER.count() << " s after its start\n" << out << err;
    if (c.ends_within_ms > 0)
        velumo_test::expect_ended_by_the_deadline(velumo_test::clock_ms_since(last_stop, ending), c.ends_within_ms,
                                                  out + err);
    if (c.ends == Ends::with_status) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status)
            << (WIFSIGNALED(status) ? "ended by signal " : "exit status ")
            << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status)) << "\n" << out << err;
        EXPECT_EQ(count_of(err, cut_short), 0u) << err;
    } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
            << "exit status " << WEXITSTATUS(status) << "\n" << out << err;
        EXPECT_EQ(count_of(err, cut_short), 1u) << err;
    }
    // the sketch's shutdown ran first, whole
    const size_t sketch_done = out.find("sketch shutdown\n");
    EXPECT_NE(sketch_done, std::string::npos) << out;
    if (std::string(c.module) != "none") {
        const size_t records = count_of(out, "record ");
        EXPECT_LT(sketch_done, out.find("record 1\n")) << out;
        if (c.all_records) {
            EXPECT_EQ(records, 20u) << out;
            EXPECT_EQ(count_of(out, "END\n"), 1u) << out;
        } else if (c.other != Other::slow) { // a slow flush holds the signal back while the records go on
            EXPECT_LT(records, 20u) << "the second stop did not end it:\n" << out;
            EXPECT_EQ(count_of(out, "END\n"), 0u) << out;
        }
    }
    if (c.window_stuck) {
        EXPECT_EQ(count_of(out, "window teardown\n"), 1u) << "it ended before its way out:\n" << out;
    }
    if (c.log) {
        EXPECT_EQ(velumo_test::read_file(log), log_lines(132)) << out << err;
    }
    if (c.other == Other::input_read || c.other == Other::input_r_plus || c.other == Other::input_fifo_read) {
        EXPECT_EQ(count_of(out, "read hello\n"), 1u) << out << err;
    }
    if (c.other == Other::input_written_at_exit) {
        EXPECT_EQ(count_of(out, "exit handlers\n"), 1u) << out << err;
    }
    // after its opening and in the exit handler, after the flush gave it a descriptor of its own
    if (c.other == Other::fifo_at_exit || c.other == Other::fifo_at_exit_closed_on_exec) {
        const bool closes = c.other == Other::fifo_at_exit_closed_on_exec;
        EXPECT_EQ(count_of(out, "fifo closes on exec\n"), closes ? 2u : 0u) << out << err;
        EXPECT_EQ(count_of(out, "fifo stays open on exec\n"), closes ? 0u : 2u) << out << err;
    }
    // the line pending at the stop and the exit handler's, into the same pair
    if (c.other == Other::pty_master) {
        const std::string both = "set up\nat exit\n";
        std::string       came = pty->read_slave();
        // the terminal's own hand-over from master to slave takes its moment
        for (int piece = 0; piece < 200 && came.size() < both.size(); ++piece) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            came += pty->read_slave();
        }
        EXPECT_EQ(came, both) << out << err;
    }
    // the sketch wrote nothing into it: its descriptor, which an exit
    // handler looks at, and the description the test shares keep their flags
    if (input_unwritten(c.other)) {
        EXPECT_EQ(count_of(out, "standard input waits\n"), 1u) << out << err;
        const int flags = ::fcntl(input.handed, F_GETFL);
        EXPECT_EQ(flags & O_NONBLOCK, 0) << "standard input handed over was left non-blocking\n" << out << err;
    }
}

std::string module_case_name(const ::testing::TestParamInfo<ModuleCase>& info) {
    const ModuleCase& c    = info.param;
    std::string       name = std::string(c.module) + "_" + c.road + "_" + std::to_string(c.stops_at.size()) +
                       (c.signal == SIGTERM ? "_SIGTERM" : "_SIGINT");
    if (c.window_stuck) name += "_window_stuck";
    if (c.log) name += "_log";
    if (c.other == Other::fifo) name += "_fifo";
    if (c.other == Other::fifo_at_exit) name += "_fifo_at_exit";
    if (c.other == Other::fifo_at_exit_closed_on_exec) name += "_fifo_at_exit_closed_on_exec";
    if (c.other == Other::pty_master) name += "_pty_master";
    if (c.other == Other::input_console) name += "_input_console";
    if (c.other == Other::socket) name += "_socket";
    if (c.other == Other::slow) name += "_slow_stream";
    if (c.other == Other::held) name += "_held_stream";
    if (c.other == Other::stuck) name += "_stuck_stream";
    if (c.other == Other::input_read) name += "_input_read";
    if (c.other == Other::input_w) name += "_input_w";
    if (c.other == Other::input_r_plus) name += "_input_r_plus";
    if (c.other == Other::input_written) name += "_input_written";
    if (c.other == Other::input_fifo_read) name += "_input_fifo_read";
    if (c.other == Other::input_written_at_exit) name += "_input_written_at_exit";
    return name;
}

constexpr Ends with_status   = Ends::with_status;
constexpr Ends by_the_signal = Ends::by_the_signal;
constexpr Other none = Other::none, fifo = Other::fifo, slow = Other::slow, held = Other::held,
                socket = Other::socket, fifo_at_exit = Other::fifo_at_exit, stuck = Other::stuck,
                input_read = Other::input_read, input_w = Other::input_w, input_r_plus = Other::input_r_plus,
                input_written = Other::input_written, input_fifo_read = Other::input_fifo_read,
                input_written_at_exit = Other::input_written_at_exit,
                fifo_at_exit_closed_on_exec = Other::fifo_at_exit_closed_on_exec, pty_master = Other::pty_master,
                input_console = Other::input_console;

// after the second stop: the later stop's grace, then the flush's wait for the held stream
constexpr int cut_flush_ms = velumo::later_stop_grace_ms + velumo::end_flush_bound_ms;
// the flush's last bound, and as much again for the way to it on a loaded machine
constexpr int last_bound_ms = 2 * velumo::end_flush_last_bound_ms;

// A stop ends the run at its next frame ("ready"), or finds the end that
// exit() began under way, half a way through the module's records; a
// second stop comes there too. The window's teardown stuck after a stop
// ends the run by the way out's clock, after an exit() on a stop at once:
// either way through an end without exit handlers. A run a stop ended
// whose window goes as it should ends through exit(), within the bound of
// the watch, which took its stop and so no longer looks.
const ModuleCase modules[] = {
    {"library", "stop", {"ready"}, SIGTERM, false, false, none, with_status, 128 + SIGTERM, true},
    {"library", "exit", {"record 5"}, SIGTERM, false, false, none, with_status, 128 + SIGTERM, true},
    {"subsystem", "stop", {"ready"}, SIGINT, false, false, none, with_status, 128 + SIGINT, true},
    {"subsystem", "exit", {"record 5"}, SIGTERM, false, false, none, with_status, 128 + SIGTERM, true},
    {"library", "stop", {"ready", "record 5"}, SIGTERM, false, false, none, by_the_signal, 0, false},
    {"library", "stop", {"ready", "record 5"}, SIGTERM, false, true, none, by_the_signal, 0, false},
    {"library", "stop", {"ready", "record 5"}, SIGTERM, false, true, fifo, by_the_signal, 0, false},
    {"library", "stop", {"ready", "record 5"}, SIGTERM, false, true, slow, by_the_signal, 0, false},
    {"library", "stop", {"ready", "record 5"}, SIGTERM, false, true, held, by_the_signal, 0, false, cut_flush_ms},
    {"subsystem", "stop", {"ready", "record 5"}, SIGINT, false, false, none, by_the_signal, 0, false},
    {"library", "stop", {"ready"}, SIGTERM, true, true, none, with_status, 128 + SIGTERM, true},
    {"library", "stop", {"ready"}, SIGTERM, false, true, fifo, with_status, 128 + SIGTERM, true},
    {"none", "exit", {"window teardown"}, SIGTERM, true, true, none, with_status, 0, true},
    {"none", "stop", {"ready"}, SIGTERM, true, true, fifo, with_status, 128 + SIGTERM, true},
    {"none", "stop", {"ready"}, SIGTERM, false, true, fifo, with_status, 128 + SIGTERM, true,
     velumo::untaken_stop_bound_ms},
    {"none", "stop", {"ready"}, SIGTERM, false, true, held, with_status, 128 + SIGTERM, true,
     velumo::untaken_stop_bound_ms},
    {"none", "stop", {"ready"}, SIGTERM, false, true, socket, with_status, 128 + SIGTERM, true,
     velumo::untaken_stop_bound_ms},
    // a write that never returns, where no lock is waited for: only the
    // last bound ends the flush, after the streams opened after it
    {"none", "stop", {"ready"}, SIGTERM, false, true, stuck, with_status, 128 + SIGTERM, true, last_bound_ms},
    {"none", "stop", {"ready"}, SIGTERM, false, false, input_read, with_status, 128 + SIGTERM, true},
    {"none", "stop", {"ready"}, SIGTERM, false, false, input_w, with_status, 128 + SIGTERM, true},
    {"none", "stop", {"ready"}, SIGTERM, false, false, input_r_plus, with_status, 128 + SIGTERM, true},
    {"none", "stop", {"ready"}, SIGTERM, false, false, input_fifo_read, with_status, 128 + SIGTERM, true},
    // a thread blocked reading it holds its lock for ever: the flush, which
    // has nothing to write there, takes no lock of it, and the end goes on
    // through exit(), whose handlers run
    {"none", "stop", {"ready"}, SIGTERM, false, false, input_console, with_status, 128 + SIGTERM, true,
     velumo::untaken_stop_bound_ms},
    // what the sketch wrote into it still waits for no reader, then and
    // later, also when the flush found nothing in it
    {"none", "stop", {"ready"}, SIGTERM, false, true, input_written, with_status, 128 + SIGTERM, true,
     velumo::untaken_stop_bound_ms},
    {"none", "stop", {"ready"}, SIGTERM, false, false, input_written_at_exit, with_status, 128 + SIGTERM, true,
     velumo::untaken_stop_bound_ms},
    // a line an exit handler writes after the flush waits for no reader either
    {"none", "stop", {"ready"}, SIGTERM, false, true, fifo_at_exit, with_status, 128 + SIGTERM, true,
     velumo::untaken_stop_bound_ms},
    // the descriptor the flush gives it closes on exec as the one it was
    // opened with did: a program an exit handler starts does not hold the
    // FIFO open after the process ends
    {"none", "stop", {"ready"}, SIGTERM, false, true, fifo_at_exit_closed_on_exec, with_status, 128 + SIGTERM, true,
     velumo::untaken_stop_bound_ms},
    // a master cannot be opened again as itself: its node makes a new pair
    {"none", "stop", {"ready"}, SIGTERM, false, true, pty_master, with_status, 128 + SIGTERM, true,
     velumo::untaken_stop_bound_ms},
    // exit() with no stop waits for the FIFO's reader, as any program's does,
    // until a stop comes: nothing takes it there, and it ends the process
    {"none", "exit", {"exit handlers"}, SIGTERM, false, true, fifo_at_exit, by_the_signal, 0, true,
     velumo::untaken_stop_bound_ms + velumo::end_flush_bound_ms},
};

INSTANTIATE_TEST_SUITE_P(StopSignals, ModuleShutdown, ::testing::ValuesIn(modules), module_case_name);

// What a thread of the sketch's holds for ever from setup() on (module_sketch.cpp: "held").
struct HeldCase {
    const char* how; // "writing-out", "writing-err", "locked-out", "reading-socket" or "reading-fifo"
    int         signal;
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.how << " " << strsignal(c.signal); }

// Whether the FIFO `reader` holds is full to within a page: its writer waits, or is about to.
bool fifo_full(int reader) {
    int       held = 0;
    const int size = ::fcntl(reader, F_GETPIPE_SZ);
    return size > 0 && ::ioctl(reader, FIONREAD, &held) == 0 && held > size - 4096;
}

class HeldByAThread : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldByAThread, OneStopEndsTheRunAfterItsExitHandlers) {
    const HeldCase          c   = GetParam();
    const std::string       how = c.how;
    velumo_test::TempDir    folder;
    velumo_test::ChildSetup setup;
    setup.stdout_file = folder.path() / "out.txt";
    setup.stderr_file = folder.path() / "err.txt";
    const std::filesystem::path unread = folder.path() / "unread", mark = folder.path() / "mark";
    int reader = -1; // the standard stream's, which never reads
    int writer = -1; // a socket standard output's end, the child's own: full once it takes no more
    if (how == "writing-out-socket") {
        int ends[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0) << std::strerror(errno);
        reader = ends[0];
        writer = ends[1];
        setup.stdout_file.clear();
        setup.stdout_descriptor = writer;
    } else if (how == "writing-out" || how == "writing-err") {
        ASSERT_EQ(::mkfifo(unread.c_str(), 0600), 0) << std::strerror(errno);
        reader = ::open(unread.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0) << std::strerror(errno);
        (how == "writing-out" ? setup.stdout_file : setup.stderr_file) = unread;
    }
    // the sketch's lines: on standard error where a thread holds standard output's pipe
    const bool                  on_out = how == "writing-out" || how == "writing-out-socket";
    const std::filesystem::path lines  = on_out ? setup.stderr_file : setup.stdout_file;
    std::vector<std::string>    args   = {VELUMO_MODULE_SKETCH, "none", "stop", "held",
                                          how == "writing-out-socket" ? "writing-out" : how};
    if (how == "reading-fifo") {
        const std::filesystem::path read = folder.path() / "read";
        ASSERT_EQ(::mkfifo(read.c_str(), 0600), 0) << std::strerror(errno);
        args.push_back(read.string());
    }
    args.insert(args.end(), {"mark", mark.string()});
    const pid_t child = velumo_test::spawn_child(args, velumo_test::headless_environment(folder.path()), setup);
    ASSERT_GT(child, 0);

    const auto until = std::chrono::steady_clock::now() + GIVE_UP_AFTER;
    bool       ready = line_came(child, lines, "ready", until);
    const auto full = [&] {
        if (writer < 0) return fifo_full(reader);
        pollfd room{writer, POLLOUT, 0};
        return ::poll(&room, 1, 0) == 0;
    };
    while (ready && reader >= 0 && !full() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto stop = std::chrono::steady_clock::now();
    if (ready) ::kill(child, c.signal);
    // far beyond the bound: only an end that waits for the thread reaches it
    velumo_test::ChildEnding ending = velumo_test::ending_by(child, stop + std::chrono::seconds(15));
    if (ending.status == -1) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    if (reader >= 0) ::close(reader); // only now: the writer's wait would end with it
    if (writer >= 0) ::close(writer);
    const std::string out  = velumo_test::read_file(lines);
    const std::string said = out + (setup.stderr_file == unread || lines == setup.stderr_file
                                        ? ""
                                        : velumo_test::read_file(setup.stderr_file));
    ASSERT_TRUE(ready) << "no \"ready\" to stop at\n" << said;
    ASSERT_NE(ending.status, -1) << "still running 15 s after one stop\n" << said;
    velumo_test::expect_ended_by_the_deadline(velumo_test::clock_ms_since(stop, ending),
                                              velumo::untaken_stop_bound_ms, said);
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 128 + c.signal)
        << (WIFSIGNALED(ending.status) ? "ended by signal " : "exit status ")
        << (WIFSIGNALED(ending.status) ? WTERMSIG(ending.status) : WEXITSTATUS(ending.status)) << "\n" << said;
    EXPECT_EQ(count_of(out, "sketch shutdown\n"), 1u) << said;
    EXPECT_TRUE(std::filesystem::exists(mark)) << "the exit handlers did not run\n" << said;
    // what it held, a file's, is written without its lock on the way out
    if (how == "locked-out") {
        EXPECT_EQ(count_of(out, "pending\n"), 1u) << said;
    }
}

std::string held_case_name(const ::testing::TestParamInfo<HeldCase>& info) {
    std::string name = info.param.how;
    for (char& letter : name)
        if (letter == '-') letter = '_';
    return name + (info.param.signal == SIGTERM ? "_SIGTERM" : "_SIGINT");
}

const HeldCase held_by_a_thread[] = {
    {"writing-out", SIGTERM},    {"writing-out", SIGINT},    {"writing-err", SIGTERM},
    {"writing-err", SIGINT},     {"locked-out", SIGTERM},    {"locked-out", SIGINT},
    {"reading-socket", SIGTERM}, {"reading-socket", SIGINT}, {"reading-fifo", SIGTERM},
    {"reading-fifo", SIGINT},    {"writing-out-socket", SIGTERM}, {"writing-out-socket", SIGINT},
};

INSTANTIATE_TEST_SUITE_P(StopSignals, HeldByAThread, ::testing::ValuesIn(held_by_a_thread), held_case_name);

} // namespace module_shutdown
