/*
 * Runs an X server, a program on it and short-lived xdotool clients as child processes, and
 * follows the program through the files its output goes to. The display comes first, since its
 * number is passed to every later child; then the program is launched, its window taken, and keys
 * sent. A pid of 0 means that there is no such child, and each path that reaps one resets it. With
 * a piped launch, a thread copies the pipe into the same log file until the output is stalled or
 * the session ends.
 */
#include "support/WindowedSession.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/ChildSpawn.h"
#include "support/FullFifo.h"
#include "support/TestPaths.h"

// last: Xlib's macros (None, Status, Bool) would rename what follows
#include <X11/Xlib.h>

extern char** environ;

namespace velumo_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Moves on by one character, so overlapping matches count: "aa" stands twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void end_child(pid_t& pid) {
    // kill() takes 0 as the caller's own process group and -1 as nearly every process, so neither
    // may reach it.
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    wait_ending(pid, 30s);
    pid = 0;
}

} // namespace

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string dirs = path;
    // `<=` lets the loop visit an empty last entry. An empty entry gives a candidate without a
    // parent folder, which is passed over below: "/usr/bin:" tests "/usr/bin/name" and then
    // nothing in the current folder.
    for (size_t begin = 0; begin <= dirs.size();) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos) end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(begin, end - begin)) / name;
        if (!candidate.parent_path().empty() && ::access(candidate.c_str(), X_OK) == 0) return true;
        begin = end + 1;
    }
    return false;
}

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry    = *e;
        bool              replaced = false;
        for (const std::string& c : changes) {
            // The comparison takes in the '=': a change "HOME=/x" compares 5 characters, so it
            // replaces HOME but leaves an entry such as HOMEPAGE alone.
            if (entry.compare(0, c.find('=') + 1, c, 0, c.find('=') + 1) == 0) replaced = true;
        }
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), changes.begin(), changes.end());
    return env;
}

// Nothing means either that the time ran out or that waitpid failed, as it does for a child
// already reaped. The child is asked before the clock is, so even a limit of zero notices one that
// has ended. An exit with 3 gives {true, 3}, a SIGKILL {false, 9}.
std::optional<Ending> wait_ending(pid_t pid, Clock::duration limit) {
    const Clock::time_point until = Clock::now() + limit;
    while (true) {
        int         status = 0;
        const pid_t r      = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return Ending{true, WEXITSTATUS(status)};
            return Ending{false, WIFSIGNALED(status) ? WTERMSIG(status) : -1};
        }
        if (r < 0 || Clock::now() > until) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

std::string WindowedSession::missing_tool() {
    if (!on_path("Xvfb")) return "Xvfb is not installed: no display to drive the program on";
    if (!on_path("xdotool")) return "xdotool is not installed: nothing to press keys with";
    return "";
}

WindowedSession::WindowedSession(fs::path home) : home_(std::move(home)) {}

WindowedSession::~WindowedSession() {
    // The program goes before its display, so that it does not see the server vanish first. The
    // relay thread must be joined before the descriptor is closed, because it polls and reads that
    // number until it sees the flag.
    end_child(program_);
    end_child(xserver_);
    relaying_.store(false);
    if (relay_.joinable()) relay_.join();
    if (output_reader_ >= 0) ::close(output_reader_);
}

pid_t WindowedSession::spawn(std::vector<std::string> args, std::vector<std::string> env, const std::string& name,
                             rlim_t file_size_limit) const {
    const fs::path no_input = home_ / "stdin.empty";
    std::ofstream(no_input).close();
    ChildSetup setup;
    setup.stdin_file      = no_input;
    setup.stdout_file     = home_ / (name + ".out");
    // Each child's files are named after it, so log(), display_log() and run_client() know where
    // to read.
    setup.stderr_file     = home_ / (name + ".err");
    setup.search_path     = true;
    setup.file_size_limit = file_size_limit;
    return spawn_child(std::move(args), std::move(env), setup);
}

bool WindowedSession::start_display(const std::string& screen) {
    int fds[2];
    // Close-on-exec keeps both ends out of children started by other threads; a stray copy of the
    // write end would hide the end of file that the loop below relies on.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    ::fcntl(fds[1], F_SETFD, 0); // Xvfb writes its display number here
    xserver_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset", "-screen", "0", screen},
                     environment_with({}), "xvfb");
    ::close(fds[1]);
    std::string number;
    pollfd      p{fds[0], POLLIN, 0};
    const auto  until = Clock::now() + last_resort_wait;
    while (Clock::now() < until && number.find('\n') == std::string::npos) {
        // Wakes at least twice a second to look at the deadline again, even when Xvfb writes
        // nothing.
        if (::poll(&p, 1, 500) <= 0) continue;
        char       buffer[16];
        const auto n = ::read(fds[0], buffer, sizeof buffer);
        // With the parent's write end closed, a server that dies before answering gives end of
        // file here, and the wait ends at once.
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    // The newline proves the number complete: a read could have brought "9" of "99". A server that
    // did start stays in xserver_ for the destructor to end.
    if (xserver_ == 0 || number.find('\n') == std::string::npos) return false;
    // appended, not `":" + substr(...)` nor assigned: GCC 12's optimiser
    // reports an overlapping memcpy inside the string's replace (-Wrestrict,
    // a false report)
    display_.clear();
    display_.push_back(':');
    display_.append(number, 0, number.find('\n'));
    return true;
}

std::string WindowedSession::display_log() const { return read_file(home_ / "xvfb.err"); }

bool WindowedSession::launch(std::vector<std::string> args, std::vector<std::string> env, rlim_t file_size_limit) {
    // Put in front because environment_with keeps the order of the changes and getenv answers with
    // the first match: a DISPLAY in `env` comes later and loses.
    env.insert(env.begin(), {"DISPLAY=" + display_, "HOME=" + home_.string()});
    program_ = spawn(std::move(args), environment_with(env), "program", file_size_limit);
    return program_ != 0;
}

bool WindowedSession::launch_into_a_pipe(std::vector<std::string> args, std::vector<std::string> env) {
    const fs::path pipe = home_ / "program.pipe";
    // Fails when the name exists already, so this can succeed once for each home folder.
    if (::mkfifo(pipe.c_str(), 0600) != 0) return false;
    // Opened before the program starts, since opening a FIFO for writing waits for a reader.
    // O_NONBLOCK lets this open return although there is no writer yet.
    output_reader_ = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (output_reader_ < 0) return false;
    // Leaves an empty file for log() from the start; the relay only appends to it.
    std::ofstream(home_ / "program.out").close();
    relaying_.store(true);
    relay_ = std::thread([this] {
        std::ofstream out(home_ / "program.out", std::ios::binary | std::ios::app);
        char          block[4096];
        while (relaying_.load()) {
            // The short limit bounds how long a join waits for the thread to notice `relaying_`.
            pollfd ready{output_reader_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            const ssize_t got = ::read(output_reader_, block, sizeof block);
            // Flushed block by block, so that a wait on log() sees a line soon after the program
            // wrote it.
            if (got > 0) out.write(block, got).flush();
            else std::this_thread::sleep_for(20ms); // no writer yet, or none any more
        }
    });
    env.insert(env.begin(), {"DISPLAY=" + display_, "HOME=" + home_.string()});
    const fs::path no_input = home_ / "stdin.empty";
    std::ofstream(no_input).close();
    ChildSetup setup;
    setup.stdin_file  = no_input;
    setup.stdout_file = pipe;
    setup.stderr_file = home_ / "program.err";
    setup.search_path = true;
    program_          = spawn_child(std::move(args), environment_with(env), setup);
    return program_ != 0;
}

bool WindowedSession::stall_output() {
    if (output_reader_ < 0) return false;
    relaying_.store(false);
    // The relay must have stopped before the pipe is filled, or it would drain it again. The read
    // end stays open: without a reader, the program's write would fail with SIGPIPE or EPIPE
    // instead of waiting.
    if (relay_.joinable()) relay_.join();
    return fill_fifo(home_ / "program.pipe");
}

// A write into the pipe shows as pipe_write; the framework's log line waits
// before its write, in a poll of two descriptors (its stream and the stop's)
// with no limit, which no other wait of the main thread makes.
bool WindowedSession::waits_in_a_pipe() const {
    if (program_ <= 0) return false;
    // The entry under the process's own number describes its main thread.
    const std::string main = "/proc/" + std::to_string(program_);
    if (read_file(main + "/wchan").find("pipe_write") != std::string::npos) return true;
    std::istringstream call(read_file(main + "/syscall"));
    long               number = -1;
    unsigned long      fds = 0, count = 0, limit = 0;
    // The line holds the call's number in decimal and then its arguments in hex, as in "7 0x7ffc10
    // 0x2 0xffffffff". A thread that is not blocked reads "running", which fails to parse and
    // answers false.
    if (!(call >> number >> std::hex >> fds >> count >> limit) || count != 2) return false;
#ifdef SYS_poll
    // poll takes its limit as an int, so only the low 32 bits count, and there -1 means no limit.
    if (number == SYS_poll) return (limit & 0xffffffffUL) == 0xffffffffUL;
#endif
    // ppoll takes a pointer to its limit instead, and a null one means none.
    return number == SYS_ppoll && limit == 0;
}

std::string WindowedSession::log() const {
    return read_file(home_ / "program.out") + read_file(home_ / "program.err");
}

testing::AssertionResult WindowedSession::wait_for(const std::string& what, const std::function<bool()>& done,
                                                   Clock::duration poll) {
    return wait_for_state(program_, what, done, std::chrono::duration_cast<std::chrono::milliseconds>(poll));
}

testing::AssertionResult WindowedSession::wait_for_log(const std::string& text, size_t times) {
    // appended piece by piece: GCC 12 at -O3 sees a false overlap (-Wrestrict)
    // in a literal joined to a temporary string
    std::string what = "the line '";
    what += text;
    what += "'";
    if (times > 1) {
        what += ' ';
        what += std::to_string(times);
        what += " times";
    }
    // Counts from the start of the log, not from this call: to wait for one more line, pass the
    // count so far plus one, as take_window does.
    return wait_for(what, [&] { return occurrences(log(), text) >= times; });
}

std::optional<Ending> WindowedSession::wait_end(Clock::duration limit) {
    if (program_ <= 0) return std::nullopt;
    const std::optional<Ending> ending = wait_ending(program_, limit);
    // Once reaped, the number may be given to another process, so signal() and the destructor must
    // not use it again.
    if (ending) program_ = 0;
    return ending;
}

void WindowedSession::signal(int signal) const {
    if (program_ > 0) ::kill(program_, signal);
}

std::optional<std::string> WindowedSession::run_client(std::vector<std::string> args) {
    // Taken before `args` is moved from. A path such as "/usr/bin/xprop" gives "xprop", whose
    // output is read back from "xprop.out".
    const std::string name = fs::path(args.at(0)).filename().string();
    const pid_t       pid  = spawn(std::move(args), environment_with({"DISPLAY=" + display_}), name);
    if (pid == 0) return std::nullopt;
    const std::optional<Ending> ending = wait_ending(pid, last_resort_wait);
    if (!ending) {
        ::kill(pid, SIGKILL);
        // Reaps the killed client, which would otherwise stay a zombie until the tests end.
        wait_ending(pid, 10s);
        return std::nullopt;
    }
    if (!ending->exited || ending->status != 0) return std::nullopt;
    return read_file(home_ / (name + ".out"));
}

std::optional<std::string> WindowedSession::xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run_client(std::move(args));
}

bool WindowedSession::press(const std::string& keys) { return xdotool({"key", "--delay", "50", keys}).has_value(); }

testing::AssertionResult WindowedSession::take_window(const std::string& canvas, int x, int y,
                                                      const std::string& title) {
    if (testing::AssertionResult drawn = wait_for_log("VELUMO.CONSOLE : scene canvas: " + canvas); !drawn) return drawn;
    // The wait below ends once window_ is filled, so an id left from an earlier call would end it
    // at once.
    window_.clear();
    const testing::AssertionResult shown = wait_for("a visible window named '" + title + "'", [&] {
        const std::optional<std::string> found = xdotool({"search", "--onlyvisible", "--name", title});
        // The search prints one id to a line, and the first is taken.
        if (found && !found->empty()) window_ = found->substr(0, found->find('\n'));
        return !window_.empty();
    }, 200ms);
    if (!shown) return shown;
    xdotool({"windowfocus", "--sync", window_});
    if (!xdotool({"mousemove", "--window", window_, std::to_string(x), std::to_string(y)}))
        return testing::AssertionFailure() << "xdotool could not move the pointer into the window";
    // No --sync: it waits for a motion that never comes when the pointer is
    // already there. The scene's mouse point is worked out once per frame,
    // so this waits for the program rather than for time: the answer to a
    // first key (CTRL+i, the info overlay on or off) shows the motion before
    // it was delivered, and a second key, sent only after that answer, is
    // read in a later frame, after a frame has worked out the point under
    // the pointer. Two presses leave the overlay as it was.
    const std::string answer = "VELUMO.CONSOLE : INFO o";
    // Earlier answers stay in the log, so the waits count on from here: with 4 there already, they
    // ask for 5 and then 6.
    const size_t      before = occurrences(log(), answer);
    for (size_t press_number = 1; press_number <= 2; ++press_number) {
        if (!press("ctrl+i")) return testing::AssertionFailure() << "xdotool could not press CTRL+i";
        if (testing::AssertionResult answered = wait_for_log(answer, before + press_number); !answered) return answered;
    }
    return testing::AssertionSuccess();
}

std::string WindowedSession::other_window(const std::string& title) {
    std::string found;
    const testing::AssertionResult shown = wait_for("a visible window named '" + title + "' besides the taken one", [&] {
        const std::optional<std::string> ids = xdotool({"search", "--onlyvisible", "--name", title});
        if (!ids.has_value()) return false;
        std::istringstream lines(*ids);
        for (std::string id; std::getline(lines, id);) {
            if (!id.empty() && id != window_) found = id;
        }
        return !found.empty();
    });
    if (!shown) ADD_FAILURE() << shown.message();
    return found;
}

namespace {

// An X error on the test's own connection (the window already gone) is
// that call's failure, not the end of the test program, as Xlib's default
// handler would make it. Errors come on the thread that made the call.
thread_local bool x_call_failed = false;

int note_x_error(Display*, XErrorEvent*) {
    x_call_failed = true;
    // Xlib ignores this value; returning at all is what lets the test program go on.
    return 0;
}

} // namespace

bool WindowedSession::request_close() const {
    if (window_.empty()) return false;
    // The handler is one for the whole process, and a static local is initialised once even when
    // sessions on several threads arrive together.
    static const bool handler_set = (XSetErrorHandler(&note_x_error), true);
    (void)handler_set;
    Display* display = XOpenDisplay(display_.c_str());
    if (display == nullptr) return false;
    // An error from an earlier call on this thread would otherwise count against this one.
    x_call_failed = false;
    // xdotool prints window ids in decimal.
    const ::Window window = std::strtoul(window_.c_str(), nullptr, 10);
    XEvent         event{};
    event.xclient.type         = ClientMessage;
    event.xclient.window       = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format       = 32;
    event.xclient.data.l[0]    = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1]    = CurrentTime;
    // With an empty event mask, X delivers the event to the client that created the window.
    // Success here says no more than that the request was encoded.
    const bool sent            = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    // Sends the queued request and waits until the server has handled it, so an error for a window
    // already gone has reached the handler before the flag is read.
    XSync(display, False);
    XCloseDisplay(display);
    return sent && !x_call_failed;
}

// Also resets xserver_, so the destructor does not signal that number again.
void WindowedSession::end_display() { end_child(xserver_); }

} // namespace velumo_test
