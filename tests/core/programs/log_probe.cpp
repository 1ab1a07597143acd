// Writes one console, one warning and one error line with the framework's
// logger, so tests can check what reaches real streams and terminals.
//
// `log_probe --stopped COUNT APART_MS` is a program that a stop has reached
// and that then logs a few lines while COUNT more stops arrive, the first
// 20 ms in (inside the first line's wait for a stream that does not take
// it), the others APART_MS apart: it must end however its streams fare.
#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"

namespace {

int stopped_run(int count, int apart_ms) {
    velumo::install_stop_signal_handlers();
    std::raise(SIGINT);
    const pthread_t main_thread = pthread_self();
    std::thread     stops([=] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (int i = 0; i < count; ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(apart_ms));
            pthread_kill(main_thread, SIGINT);
        }
    });
    for (int i = 0; i < 3; ++i) {
        velumo::console("a line after the stop ", i);
        velumo::warning("a warning after the stop ", i);
    }
    stops.join();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--stopped") == 0) return stopped_run(std::atoi(argv[2]), std::atoi(argv[3]));
    const std::string message = argc > 1 ? argv[1] : "probe";
    velumo::console(message);
    velumo::warning(message);
    velumo::error(message);
    return 0;
}
