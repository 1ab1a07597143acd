// A sketch that gets stuck in its own code and never asks whether a stop
// came, or one that does not get stuck at all. The first argument names
// where it sticks ("settings", "setup", "draw", "mousePressed", "shutdown",
// "module": the shutdown of a subsystem it registers, "library": a library
// listener's shutdown, "teardown": the window's teardown) or "nowhere"; "exit" ends the run itself with exit() in its second frame
// and sticks nowhere, "exit-shutdown" does the same and then sticks in its
// shutdown; "slow-frame" spends 200 ms in the frame that first sees the
// stop (of its own sleeps, or of processor time: its own when it spins, a
// thread's it joins ("worker") or a child process's it waits for
// ("child")), so that a look comes only after them; "late-look" looks at
// the stop only once the watch over untaken stops has said on standard
// error (a file) that nothing took it, while the watch's flush of the C
// streams waits on one whose lock a thread of the sketch holds for ever:
// its look comes as the watch ends the run; "fork" makes a
// child (fork, no exec) that loops for ever, says "child <pid>", and reports
// each frame how that child ended once it did ("child ended by signal <n>").
// The second argument says how it sticks ("sleep": a loop of short sleeps,
// "spin": a busy loop; "child": a wait for a child process that never ends).
// A third, a number, starts that many busy threads of its own in setup(),
// which share its processors with the main thread for good.
// It writes
// "ready" on its standard output each time a stop may be sent: just before it sticks, and in its second frame (where
// the one that sticks in mousePressed presses the mouse itself), or, for
// the ones that exit, at the start of their shutdown. Its shutdown says
// "shutdown begins" first, then takes
// longer than a stop may wait for a look (as a sketch that saves its work
// does) and then says "shutdown ( <the stop> )", so a run that ended in
// order shows it only when nothing cut its shutdown short.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "HeldStream.h"
#include "StandInSubsystems.h"
#include "support/ShutdownOnlyListener.h"
#include "velumo/Velumo.h"
#include "velumo/core/StopSignals.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SubsystemLibraries.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace {

std::string       stuck_in = "nowhere";
bool              exits    = false; // ends the run itself with exit()
bool              sleeps   = true;
bool              worker   = false; // the slow frame spins on a thread it joins
bool              in_child = false; // the slow frame spins in a child process, the stuck one waits for one
int               busy_threads = 0; // started in setup(), never ended
volatile bool     spinning = true; // read each turn: no optimiser may drop the busy loop
pid_t             child    = 0;    // the "fork" one's child, until it is reaped

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void say_ready() { say("ready"); }

// Only what a child of a threaded process may do: no allocation. It ends
// with the sketch, whichever way that ends.
[[noreturn]] void be_a_child_that_never_ends(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    for (;;) ::pause();
}

// A wait that no stop ends: the stop's EINTR only starts it again.
void wait_for(pid_t process) {
    while (::waitpid(process, nullptr, 0) != process) {
    }
}

[[noreturn]] void wait_for_a_child_that_never_ends() {
    const pid_t parent = ::getpid();
    const pid_t made   = ::fork();
    if (made == 0) be_a_child_that_never_ends(parent);
    wait_for(made);
    for (;;) ::pause();
}

void stick_if(const char* place) {
    if (stuck_in != place) return;
    say_ready();
    if (in_child) wait_for_a_child_that_never_ends();
    if (sleeps) {
        for (;;) ::usleep(10000);
    }
    while (spinning) {
    }
}

void press_the_mouse() {
    SDL_Event press{};
    press.type            = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = SDL_GetWindowID(velumo::get_sdl_window());
    press.button.button   = SDL_BUTTON_LEFT;
    press.button.state    = SDL_PRESSED;
    press.button.clicks   = 1;
    SDL_PushEvent(&press);
}

long long thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Counted in sleeps or in what this thread ran, not by the clock: time the
// process spent stopped (SIGSTOP) or waiting for a processor on a busy
// machine does not shorten it.
void look_late_at_the_stop() {
    say_ready();
    while (velumo::stop_signal() == 0) ::usleep(10000);
    say("stop seen");
    if (sleeps) {
        for (int piece = 0; piece < 20; ++piece) ::usleep(10000);
        return;
    }
    const auto spin = [] {
        const long long until = thread_cpu_ms() + 200;
        while (spinning && thread_cpu_ms() < until) {
        }
    };
    if (in_child) {
        const pid_t made = ::fork();
        if (made == 0) {
            spin();
            ::_exit(0);
        }
        return wait_for(made);
    }
    if (!worker) return spin();
    std::thread spinner(spin);
    spinner.join();
}

// A C stream whose lock a thread of the sketch's holds for ever.
void hold_a_stream_for_ever() {
    FILE* const stream = std::fopen("/proc/self/stat", "r");
    if (stream != nullptr) hold_stream_for_ever(stream);
}

// Whether standard error, a file, holds the watch's line.
bool the_watch_has_spoken() {
    const int err = ::open("/proc/self/fd/2", O_RDONLY | O_CLOEXEC);
    if (err < 0) return false;
    std::string text;
    char        piece[4096];
    for (ssize_t got = 0; (got = ::read(err, piece, sizeof piece)) > 0;) text.append(piece, static_cast<size_t>(got));
    ::close(err);
    return text.find("nothing took the stop in time") != std::string::npos;
}

void look_once_the_watch_has_spoken() {
    say_ready();
    while (!the_watch_has_spoken()) ::usleep(10000);
    say("late look");
}

// a module whose shutdown never returns
velumo::Subsystem stuck_module = [] {
    velumo::Subsystem subsystem;
    subsystem.shutdown = [] { stick_if("module"); };
    return subsystem;
}();

class StuckLibrary final : public velumo_test::ShutdownOnlyListener {
public:
    void shutdown() override { stick_if("library"); }
};

StuckLibrary stuck_library;

// the window's teardown waiting for an answer the window server never sends
void stuck_window_teardown() { stick_if("teardown"); }

void start_busy_threads() {
    for (int started = 0; started < busy_threads; ++started) {
        std::thread([] {
            while (spinning) {
            }
        }).detach();
    }
}

void make_a_looping_child() {
    child = ::fork();
    if (child == 0) {
        // only what a child of a threaded process may do: no allocation
        char line[32];
        const int length = std::snprintf(line, sizeof line, "child %d\n", static_cast<int>(::getpid()));
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, static_cast<size_t>(length));
        for (;;) ::usleep(10000);
    }
    say_ready();
}

void report_the_child_once_ended() {
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, WNOHANG) != child) return;
    child = 0;
    if (WIFSIGNALED(status)) {
        say("child ended by signal " + std::to_string(WTERMSIG(status)));
    } else {
        say("child exited " + std::to_string(WEXITSTATUS(status)));
    }
}

} // namespace

void arguments(const std::vector<std::string>& args) {
    if (!args.empty()) stuck_in = args[0];
    if (stuck_in.rfind("exit", 0) == 0) {
        exits    = true;
        stuck_in = stuck_in == "exit" ? "nowhere" : stuck_in.substr(5);
    }
    if (args.size() > 1) {
        worker   = args[1] == "worker";
        in_child = args[1] == "child";
        sleeps   = args[1] == "sleep";
    }
    if (args.size() > 2) busy_threads = std::stoi(args[2]);
}

void settings() {
    stand_in::install();
    velumo::size(64, 64);
    stick_if("settings");
}

void setup() {
    start_busy_threads();
    if (stuck_in == "module") velumo::add_subsystem(&stuck_module);
    if (stuck_in == "library") velumo::register_library_listener(&stuck_library);
    if (stuck_in == "teardown" && velumo::subsystem_graphics != nullptr)
        velumo::subsystem_graphics->shutdown = stuck_window_teardown;
    if (stuck_in == "late-look") hold_a_stream_for_ever();
    stick_if("setup");
}

void draw() {
    stick_if("draw");
    report_the_child_once_ended();
    if (velumo::frameCount != 1) return;
    if (exits) {
        velumo::exit();
    } else if (stuck_in == "mousePressed") {
        press_the_mouse();
    } else if (stuck_in == "slow-frame") {
        look_late_at_the_stop();
    } else if (stuck_in == "late-look") {
        look_once_the_watch_has_spoken();
    } else if (stuck_in == "fork") {
        make_a_looping_child();
    } else {
        say_ready();
    }
}

void mousePressed() { stick_if("mousePressed"); }

void shutdown() {
    say("shutdown begins");
    if (exits) say_ready();
    // in pieces: a stop that arrives meanwhile cuts one sleep short, not the work
    for (int piece = 0; piece < 150; ++piece) ::usleep(10000);
    std::printf("shutdown ( %s )\n", velumo::stop_signal_name(velumo::stop_signal()));
    std::fflush(stdout);
    stick_if("shutdown");
}
