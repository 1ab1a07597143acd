#pragma once
// One run of a windowed program driven as a user drives it: an X server of
// its own, the program on it, xdotool to move the pointer and press keys,
// and the program's log to wait on. Every wait waits for the program's own
// line or for a condition, never for a fixed time, and as long as the
// program runs (support/StateWait.h): the sanitizer build on a software
// renderer draws slowly, and slower still on a loaded machine.
//
// The X server is an Xvfb started as scripts/xvfb-display.sh starts one, with
// -noreset: a server that resets when its last client leaves refuses the
// connections that arrive during the reset, and SDL then falls back to a
// video driver without cursors or OpenGL windows. Each session has a server
// of its own (Xvfb picks a free number through -displayfd) rather than the
// test run's DISPLAY, so that sessions running side by side, in threads or
// in other test programs, never share the pointer or the keyboard focus.
//
// Use:
//   if (const std::string missing = WindowedSession::missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
//   WindowedSession s(home);                       // a scratch folder: the logs, and the program's HOME
//   ASSERT_TRUE(s.start_display()) << s.display_log();
//   ASSERT_TRUE(s.launch({program, "--window-size=640x360", ...}, {"SDL_AUDIODRIVER=dummy"}));
//   ASSERT_TRUE(s.take_window("640x360", 450, 100)) << s.log();
//   s.press("ctrl+s");
//   ASSERT_TRUE(s.wait_for_log("saved project")) << s.log();
//   s.press("ctrl+q");
//   const auto ending = s.wait_end(); // nothing: still running
//
// One session is used from one thread; sessions on different threads are
// independent. The destructor kills the program and the X server.
#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/StateWait.h"

namespace velumo_test {

// How a child ended: its exit status, or the signal that ended it.
struct Ending {
    bool exited = false;
    int  status = -1; // the exit status, or the signal's number
};

// Whether an executable `name` lies in a folder of PATH.
bool on_path(const std::string& name);

// This process's environment with each "NAME=value" of `changes` in place of
// its name's entry.
std::vector<std::string> environment_with(const std::vector<std::string>& changes);

// Waits for the child `pid` to end, for at most `limit`, and reaps it.
std::optional<Ending> wait_ending(pid_t pid, std::chrono::steady_clock::duration limit);

class WindowedSession {
public:
    using Clock = std::chrono::steady_clock;

    // Why no session can run here ("Xvfb is not installed: ..."), or "".
    static std::string missing_tool();

    // `home` (an existing folder) receives the logs of every child and is the program's HOME.
    explicit WindowedSession(std::filesystem::path home);
    ~WindowedSession();
    WindowedSession(const WindowedSession&)            = delete;
    WindowedSession& operator=(const WindowedSession&) = delete;

    // Starts the X server with one screen of `screen` ("WIDTHxHEIGHTxDEPTH");
    // false when it ended or gave no display within the last-resort bound
    // (display_log() says why).
    bool        start_display(const std::string& screen = "1280x720x24");
    std::string display() const { return display_; } // ":N", once started
    std::string display_log() const;                 // what Xvfb wrote

    // Starts `args` (args[0] a path, or a name looked up on PATH) on the
    // display, in this process's environment with `env` ("NAME=value") on
    // top; DISPLAY is the session's and HOME its home folder, whatever `env`
    // says. Standard input is empty, standard output and error go to files
    // that log() reads. `file_size_limit` (bytes) becomes its RLIMIT_FSIZE.
    // False when it could not start.
    bool  launch(std::vector<std::string> args, std::vector<std::string> env = {},
                 rlim_t file_size_limit = RLIM_INFINITY);
    // The same, with standard output a pipe that the session reads into the
    // file log() reads, until `stall_output`.
    bool  launch_into_a_pipe(std::vector<std::string> args, std::vector<std::string> env = {});
    // Stops reading that pipe and fills it: the program's next line into its
    // standard output waits for a reader that never reads, as into a pager
    // left on a page (`tarnwick | less`). The pipe stays full to the
    // session's end. False without such a pipe.
    bool  stall_output();
    // Whether the program's main thread waits for the reader of a pipe: in
    // a write into it, or in a console line's wait for it.
    bool  waits_in_a_pipe() const;
    pid_t program() const { return program_; } // 0 before the launch and once reaped
    std::string log() const;                    // standard output, then standard error, so far

    // Success once `done` says yes; a failure naming `what` once the program
    // has ended (it stays to be reaped by wait_end) or the last-resort bound
    // has passed. Asks every `poll`.
    testing::AssertionResult wait_for(const std::string& what, const std::function<bool()>& done,
                                      Clock::duration poll = std::chrono::milliseconds(50));
    // Success once log() holds `text` `times` times.
    testing::AssertionResult wait_for_log(const std::string& text, size_t times = 1);
    // The program's end within `limit`, reaped (program() is 0 afterwards);
    // nothing while it still runs.
    std::optional<Ending> wait_end(Clock::duration limit = last_resort_wait);
    // Sends `signal` to the program, when one runs.
    void signal(int signal) const;

    // Runs an X client (xdotool, xprop, ...) on the display and waits for it
    // (the last-resort bound at most): its standard output when it exited 0, else nothing.
    std::optional<std::string> run_client(std::vector<std::string> args);
    std::optional<std::string> xdotool(std::vector<std::string> args);
    // Presses `keys` ("ctrl+s", "g", ...) with xdotool; false when xdotool failed.
    bool press(const std::string& keys);

    // Waits for Tarnwick's "scene canvas: `canvas`" line and its visible
    // window named `title`, gives that window the keyboard and puts the
    // pointer at (x, y) inside it, then waits until a frame has seen the
    // pointer there (CTRL+i twice: the info overlay's answers, the overlay
    // left as it was). A failure naming the step that failed (with the
    // program still running, or not). Without a window manager X sends keys
    // to the window under the pointer as well.
    testing::AssertionResult take_window(const std::string& canvas, int x, int y, const std::string& title = "Tarnwick");
    std::string window() const { return window_; } // xdotool's id of the window, once taken
    // Waits for a visible window whose name matches `title` (as xdotool's
    // search takes it, ignoring case) other than the taken one: its id, or a
    // test failure and "" when none shows while the program runs.
    std::string other_window(const std::string& title);

    // Asks the taken window to close as a window manager's close button does
    // (the WM_DELETE_WINDOW message of WM_PROTOCOLS); false when the message
    // could not be sent.
    bool request_close() const;
    // Ends the X server at once (SIGKILL), as a crash of the display server
    // does, and reaps it; the program stays to be reaped by wait_end.
    void end_display();

private:
    pid_t spawn(std::vector<std::string> args, std::vector<std::string> env, const std::string& name,
                rlim_t file_size_limit = RLIM_INFINITY) const;

    std::filesystem::path home_;
    std::string           display_;
    std::string           window_;
    pid_t                 xserver_ = 0;
    pid_t                 program_ = 0;
    int                   output_reader_ = -1; // launch_into_a_pipe's read end, held open to the end
    std::atomic<bool>     relaying_{false};
    std::thread           relay_;
};

} // namespace velumo_test
