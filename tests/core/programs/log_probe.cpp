// Writes one console, one warning and one error line with the framework's
// logger, so tests can check what reaches real streams and terminals.
//
// `log_probe --stopped COUNT APART_MS` is a program that a stop has reached
// and that then logs a few lines while COUNT more stops arrive, the first
// 20 ms in (inside the first line's wait for a stream that does not take
// it), the others APART_MS apart: it must end however its streams fare.
// `--stopped COUNT APART_MS no-descriptor` does the same with no descriptor
// left to open (as where /proc is not mounted), so the logger cannot open
// its streams again and must guard its writes on the shared descriptors.
// `--watched-stop WHERE` logs a line with no stop arrived, and once that
// line waits for its reader, another thread records a stop without a
// signal, as the watch over the display does when the display ends: it must
// end too. WHERE is "main" (the line on the main thread, which the stop's
// wake signal reaches), "wake-spent" (the same with that signal held
// blocked: a signal spent before the line's write began its wait never
// ends that wait either) or "worker" (the line on another thread, which no
// signal of the stop reaches). `--signalled-stop` writes its line on another
// thread too, and the stop is SIGTERM sent to the process.
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"

namespace {

// Lowers the descriptor limit to the lowest free one, so that every later
// open fails; returns the limit to put back (the sanitizers' leak check at
// the end reads files of its own).
rlimit use_up_descriptors() {
    rlimit before{};
    ::getrlimit(RLIMIT_NOFILE, &before);
    const int lowest = ::dup(0);
    if (lowest < 0) return before;
    ::close(lowest);
    const rlimit limit{static_cast<rlim_t>(lowest), before.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    return before;
}

// The stops: a plain thread, which the sanitizers check without files.
struct Stops {
    pthread_t main_thread;
    int       count;
    int       apart_ms;
};

void* send_stops(void* data) {
    const Stops& stops = *static_cast<const Stops*>(data);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < stops.count; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(stops.apart_ms));
        pthread_kill(stops.main_thread, SIGINT);
    }
    return nullptr;
}

int stopped_run(int count, int apart_ms, bool no_descriptor) {
    velumo::install_stop_signal_handlers();
    std::raise(SIGINT);
    Stops     stops{pthread_self(), count, apart_ms};
    pthread_t sender{};
    if (pthread_create(&sender, nullptr, send_stops, &stops) != 0) return 2;
    const rlimit before = no_descriptor ? use_up_descriptors() : rlimit{};
    for (int i = 0; i < 3; ++i) {
        velumo::console("a line after the stop ", i);
        velumo::warning("a warning after the stop ", i);
    }
    pthread_join(sender, nullptr);
    if (no_descriptor) ::setrlimit(RLIMIT_NOFILE, &before);
    return 0;
}

// Whether `thread` waits for the reader of its stream: inside a write into a
// pipe, or a poll for it.
bool waits_for_its_reader(pid_t thread) {
    std::ifstream     wchan("/proc/self/task/" + std::to_string(thread) + "/wchan");
    const std::string where{std::istreambuf_iterator<char>(wchan), std::istreambuf_iterator<char>()};
    return where.find("pipe_write") != std::string::npos || where.find("poll") != std::string::npos;
}

struct Stop {
    std::atomic<pid_t> line_thread{0}; // the thread whose line waits, once known
    bool               signalled = false;
};

void* record_stop(void* data) {
    Stop& stop = *static_cast<Stop*>(data);
    // a line that has not begun its wait yet sees the stop before it waits
    for (int i = 0; i < 200 && (stop.line_thread.load() == 0 || !waits_for_its_reader(stop.line_thread.load())); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (stop.signalled) {
        ::kill(::getpid(), SIGTERM);
    } else {
        velumo::stop_without_signal(SIGHUP, "the display was lost");
    }
    return nullptr;
}

void* write_the_line(void* data) {
    static_cast<Stop*>(data)->line_thread.store(static_cast<pid_t>(::syscall(SYS_gettid)));
    velumo::console("a line before the stop");
    return nullptr;
}

int stop_during_a_line(const std::string& where, bool signalled) {
    velumo::install_stop_signal_handlers();
    if (where == "wake-spent") {
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, SIGURG);
        pthread_sigmask(SIG_BLOCK, &wake, nullptr);
    }
    Stop stop;
    stop.signalled = signalled;
    pthread_t recorder{};
    if (pthread_create(&recorder, nullptr, record_stop, &stop) != 0) return 2;
    if (where == "worker") {
        pthread_t worker{};
        if (pthread_create(&worker, nullptr, write_the_line, &stop) != 0) return 2;
        pthread_join(worker, nullptr);
    } else {
        write_the_line(&stop);
    }
    pthread_join(recorder, nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--watched-stop") == 0) return stop_during_a_line(argv[2], false);
    if (argc == 2 && std::strcmp(argv[1], "--signalled-stop") == 0) return stop_during_a_line("worker", true);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--stopped") == 0)
        return stopped_run(std::atoi(argv[2]), std::atoi(argv[3]), argc == 5 && std::strcmp(argv[4], "no-descriptor") == 0);
    const std::string message = argc > 1 ? argv[1] : "probe";
    velumo::console(message);
    velumo::warning(message);
    velumo::error(message);
    return 0;
}
